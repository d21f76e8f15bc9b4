// The machine's logical drives: roots from GetLogicalDriveStringsW ("C:\"), labels from
// GetVolumeInformationW, sizes from GetDiskFreeSpaceExW. Drives without a medium (an empty card
// reader) are listed; asking them for a label or size fails quietly: the process's error mode,
// set once at start-up (hardenProcess), keeps the system's "insert a disk" dialog away.
// Leaves out: volumes mounted on folders rather than drive letters (they are reached through
// the drive they are mounted on).
#include <windows.h>

#include <cwchar>

#include "platform/DriveSource.h"
#include "platform/win32/TextWin32.h"

namespace {

class Win32DriveSource final : public DriveSource {
public:
    bool roots(std::vector<std::string>& out) override {
        out.clear();
        // A drive can appear between the two calls; the second one then asks for more room.
        std::wstring buffer;
        DWORD needed = ::GetLogicalDriveStringsW(0, nullptr);
        for (int attempt = 0; attempt < 3 && needed != 0; ++attempt) {
            buffer.assign(needed + 1, L'\0');
            const DWORD length = ::GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), &buffer[0]);
            if (length == 0) return false;
            if (length < buffer.size()) {
                buffer.resize(length);
                for (std::size_t start = 0; start < buffer.size();) {
                    const std::size_t end = buffer.find(L'\0', start);
                    const std::size_t stop = end == std::wstring::npos ? buffer.size() : end;
                    if (stop > start) out.push_back(Win32Text::toUtf8(buffer.data() + start, stop - start));
                    start = stop + 1;
                }
                return true;
            }
            needed = length;
        }
        return false;
    }

    // label and space keep no state, so they may run on the scan's helper threads at any time:
    // a mapped drive whose server is gone blocks both for as long as the network waits.
    bool label(const std::string& root, std::string& out) override {
        out.clear();
        std::wstring path;
        if (!Win32Text::toWide(root, path)) return false;
        wchar_t name[MAX_PATH + 1] = {};
        if (!::GetVolumeInformationW(path.c_str(), name, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0))
            return false;
        out = Win32Text::toUtf8(name, std::wcslen(name));
        return true;
    }

    bool space(const std::string& root, std::uint64_t& totalBytes, std::uint64_t& freeBytes) override {
        std::wstring path;
        if (!Win32Text::toWide(root, path)) return false;
        ULARGE_INTEGER availableToUser{}, total{}, free{};
        if (!::GetDiskFreeSpaceExW(path.c_str(), &availableToUser, &total, &free)) return false;
        totalBytes = total.QuadPart;
        freeBytes = free.QuadPart;
        return true;
    }
};

}  // namespace

std::unique_ptr<DriveSource> makeSystemDriveSource() { return std::make_unique<Win32DriveSource>(); }
