#pragma once
// The Win32 keyboard layout, with the system's layout-name query behind a seam so tests can
// hand it any name.
#include <functional>
#include <memory>
#include <string>

#include "platform/KeyboardLayout.h"

// Fills name with the active layout's name as GetKeyboardLayoutNameW does (at most eight units
// and a terminating zero); false when the system can't say.
using LayoutNameQuery = std::function<bool(wchar_t (&name)[9])>;

// The identifier the program knows a layout name by: eight hexadecimal digits, upper case. A name
// of another form has no identifier and is handed on as it is (UTF-8).
[[nodiscard]] std::string layoutIdentifierFromName(const std::wstring& name);

std::unique_ptr<KeyboardLayout> makeKeyboardLayoutFrom(LayoutNameQuery query);
