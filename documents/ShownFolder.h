#pragma once
// What the document panels see of the browser: the folder it shows and whether any drive is
// listed, and what they ask of its listing after they change the folder's files. The App hands
// the requests to the browser once these panels have run, so documents/ needs nothing of it.
#include <string>

struct ShownFolder {
    const std::string& path;
    bool drivesListed = false;

    // Read the folder again from the top (a file was created, deleted or exported).
    bool reloadRequested = false;
    // Read it again keeping the rows shown and the scroll position (after a save).
    bool reloadInPlaceRequested = false;
};
