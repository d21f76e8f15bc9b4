#pragma once
// Test helpers for folders beyond the usual path length: paths in the system's long form, and
// removal of a whole tree through the vault's own lister.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/DirectoryLister.h"
#include "platform/Paths.h"
#include "platform/win32/LongPathWin32.h"

namespace FolderTree {

inline std::wstring wide(const std::string& path) {
    std::wstring out;
    EXPECT_TRUE(Win32Path::toSystem(path, out));
    return out;
}

inline void removeAll(const std::string& path) {
    std::vector<DirectoryItem> items;
    if (makeSystemDirectoryLister()->list(path, items)) {
        for (const DirectoryItem& item : items) {
            if (item.name == "." || item.name == "..") continue;
            const std::string inner = Paths::join(path, item.name);
            if (item.kind == ItemKind::Folder) {
                removeAll(inner);
            } else {
                ::DeleteFileW(wide(inner).c_str());
            }
        }
    }
    ::RemoveDirectoryW(wide(path).c_str());
}

}  // namespace FolderTree
