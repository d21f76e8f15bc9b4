// The active keyboard layout from GetKeyboardLayoutNameW, which answers with the layout's
// eight-digit identifier ("00000409"), the form the program compares.
// Leaves out: layouts of other threads and processes; the query is about the frame thread, whose
// window has the keyboard focus whenever the identifier is shown.
#include "platform/win32/KeyboardLayoutWin32.h"

#include <windows.h>

#include <utility>

#include "platform/win32/TextWin32.h"

namespace {

class Win32KeyboardLayout final : public KeyboardLayout {
public:
    explicit Win32KeyboardLayout(LayoutNameQuery query) : query_(std::move(query)) {}

    bool query(std::string& identifier) override {
        wchar_t name[9] = {};
        if (!query_(name)) return false;
        name[8] = L'\0';
        const std::string found = layoutIdentifierFromName(name);
        if (found.empty()) return false;
        identifier = found;
        return true;
    }

private:
    LayoutNameQuery query_;
};

}  // namespace

std::string layoutIdentifierFromName(const std::wstring& name) {
    std::string digits;
    for (wchar_t c : name) {
        if (c >= L'0' && c <= L'9') {
            digits.push_back(static_cast<char>(c));
        } else if (c >= L'a' && c <= L'f') {
            // The table holds upper-case digits and compares them case-sensitively.
            digits.push_back(static_cast<char>(c - L'a' + 'A'));
        } else if (c >= L'A' && c <= L'F') {
            digits.push_back(static_cast<char>(c));
        } else {
            return Win32Text::toUtf8(name);
        }
    }
    return digits.size() == 8 ? digits : Win32Text::toUtf8(name);
}

std::unique_ptr<KeyboardLayout> makeKeyboardLayoutFrom(LayoutNameQuery query) {
    return std::make_unique<Win32KeyboardLayout>(std::move(query));
}

std::unique_ptr<KeyboardLayout> makeSystemKeyboardLayout() {
    return makeKeyboardLayoutFrom([](wchar_t (&name)[9]) { return ::GetKeyboardLayoutNameW(name) != 0; });
}
