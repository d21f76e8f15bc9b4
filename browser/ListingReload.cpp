#include "browser/ListingReload.h"

#include "browser/FileListPanel.h"

void ListingReload::request() const {
    browser.pathChanged = true;
    browser.reloadListing = true;
    browser.fileScroll = 0;
    browser.entryCount = 0;
    fileList.clear(browser.entryCount);
}

void ListingReload::requestInPlace() const {
    browser.pathChanged = true;
    browser.reloadListing = true;
    // The rows stay until the folder's new ones arrive, and these come back where they were,
    // without the appearing animation of a new folder.
    fileList.showNextListingAtOnce = true;
}
