#pragma once
// Whether the system can hold a new document under a typed name, and why not. Names already on
// disk are never checked: they list and open whatever bytes they hold.
#include <string>
#include <string_view>

#include "platform/Paths.h"

// Empty when rules allow a file named name; else the reason, for the status line. POSIX refuses
// "/", NUL, "." and ".."; Windows also control characters, \ : * ? " < > |, a name ending in a dot
// or a space, and the device names CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9, with or without
// an ending.
[[nodiscard]] std::string fileNameProblem(std::string_view name, Paths::NameRules rules);

// The ending the New-File form gives the documents it makes.
inline constexpr const char* documentEnding = ".txt";

// The file name the New-File form makes of typed: typed itself when it already ends in ".txt" (in
// any ASCII case), else typed with ".txt" added. Empty, with the reason in problem, when rules
// allow no such file: the typed name and the whole name are both checked, and an ending alone
// is no name.
[[nodiscard]] std::string newDocumentName(std::string_view typed, Paths::NameRules rules, std::string& problem);
