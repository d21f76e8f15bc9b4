#include "platform/win32/LongPathWin32.h"

#include <windows.h>

#include "platform/win32/TextWin32.h"

namespace Win32Path {
namespace {

bool startsWith(const std::wstring& text, const wchar_t* start) { return text.rfind(start, 0) == 0; }

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "\\?\", "\\.\" and "\??\" paths reach the system as they are.
bool isRawForm(const std::wstring& path) {
    return path.size() >= 4 && isSeparator(path[0]) && (path[1] == L'?' || isSeparator(path[1])) &&
           (path[2] == L'?' || path[2] == L'.') && isSeparator(path[3]);
}

// A component ending in a dot or a space is trimmed by the usual form's parsing.
bool survivesUsualForm(const std::wstring& path) {
    for (std::size_t i = 0; i < path.size(); ++i) {
        const bool componentEnd = i + 1 == path.size() || isSeparator(path[i + 1]);
        if (componentEnd && (path[i] == L'.' || path[i] == L' ')) {
            // "." and ".." components are no names.
            const std::size_t start = path.find_last_of(L"\\/", i);
            const std::wstring component = path.substr(start == std::wstring::npos ? 0 : start + 1,
                                                       i + 1 - (start == std::wstring::npos ? 0 : start + 1));
            if (component != L"." && component != L"..") return false;
        }
    }
    return true;
}

}  // namespace

bool toSystem(const std::string& path, std::wstring& out) {
    if (!Win32Text::toWide(path, out)) return false;
    if (out.size() < prefixFrom || isRawForm(out)) return true;
    std::wstring full(out.size() + MAX_PATH, L'\0');
    DWORD length = ::GetFullPathNameW(out.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (length >= full.size()) {
        full.assign(length + 1, L'\0');
        length = ::GetFullPathNameW(out.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    }
    // A path the system can't make full is handed on as it is and refused by the call itself.
    if (length == 0 || length >= full.size()) return true;
    full.resize(length);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') {
        out = L"\\\\?\\" + full;
    } else if (full.size() > 2 && full[0] == L'\\' && full[1] == L'\\' && !isRawForm(full)) {
        out = L"\\\\?\\UNC\\" + full.substr(2);
    } else {
        out = full;
    }
    return true;
}

std::string fromSystem(const std::wstring& path) {
    std::wstring usual = path;
    if (startsWith(path, L"\\\\?\\UNC\\")) {
        usual = L"\\\\" + path.substr(8);
    } else if (startsWith(path, L"\\\\?\\") && path.size() >= 7 && path[5] == L':' && path[6] == L'\\') {
        usual = path.substr(4);
    }
    if (usual.size() >= prefixFrom || !survivesUsualForm(usual)) usual = path;
    return Win32Text::toUtf8(usual);
}

}  // namespace Win32Path
