// The Windows private folder.
// Leaves out: modes and owners. The folder inherits the security of the vault's folder that holds
// it (under the user's own %LOCALAPPDATA% when installed).
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/PrivateFolder.h"
#include "platform/win32/DurableIoWin32.h"
#include "platform/win32/TextWin32.h"

namespace PrivateFolder {
namespace {

std::string reasonFor(DWORD code) { return std::strerror(Win32Durable::errnoFor(code)); }

}  // namespace

bool ensure(const std::string& folder, std::string& error) {
    std::wstring name;
    if (!Win32Text::toWide(folder, name)) {
        error = "cannot create " + folder + ": the name is not UTF-8";
        return false;
    }
    if (::CreateDirectoryW(name.c_str(), nullptr)) return true;
    const DWORD failure = ::GetLastError();
    if (failure != ERROR_ALREADY_EXISTS) {
        error = "cannot create " + folder + ": " + reasonFor(failure);
        return false;
    }
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = "cannot read " + folder + ": " + reasonFor(::GetLastError());
        return false;
    }
    // A junction or link in its place could lead the files anywhere.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        error = folder + " is not a folder";
        return false;
    }
    return true;
}

}  // namespace PrivateFolder
