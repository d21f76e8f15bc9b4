#pragma once
// What the document panels see of the browser: the folder it shows and whether any drive is
// listed. What they ask of its listing after they change the folder's files goes in Requests,
// which the App hands to the browser, so documents/ needs nothing of it.
#include <string>

struct ShownFolder {
    const std::string& path;
    bool drivesListed = false;
};
