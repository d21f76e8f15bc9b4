#pragma once
// Asks the file list to read the shown folder again, the way the browser's own navigation does;
// the App hands it what the panels asked (Requests::listing) after they changed the folder's files.
#include "browser/BrowserState.h"

class FileListPanel;

struct ListingReload {
    BrowserState& browser;
    FileListPanel& fileList;

    void request() const;
    // The same, keeping the rows shown until the new ones arrive and the list's scroll position
    // (after a save, the folder is the same one).
    void requestInPlace() const;
};
