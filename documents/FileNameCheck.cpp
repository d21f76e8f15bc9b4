/*
 * Decides whether a typed name can become a new file, and builds the full name a new document
 * gets. fileNameProblem answers in words, with an empty string meaning the name is fine.
 * newDocumentName runs it on the typed text, adds the ending where it is missing, then runs it
 * again on the whole name. Its result is empty exactly when problem holds a reason, so a caller
 * can test either one.
 */
#include "documents/FileNameCheck.h"

#include <cctype>

#include "platform/Strings.h"

namespace {

// Windows opens the device whatever follows a dot ("nul.txt") and whatever spaces precede it.
bool isDeviceName(std::string_view name) {
    // With no dot, find gives npos and the whole name is the stem. "con .txt" gives "con ", then
    // "con", which matches CON.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    std::string upper;
    for (const char c : stem) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
    // The digit must be 1 to 9 and the length exactly 4, so "COM0" and "COM10" pass.
    return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
           upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace

std::string fileNameProblem(std::string_view name, Paths::NameRules rules) {
    if (name.empty()) return "a file needs a name";
    if (name == "." || name == "..") return "\"" + std::string(name) + "\" names a folder, not a file";
    if (name.find('\0') != std::string_view::npos) return "a file name can't contain a zero character";
    if (name.find('/') != std::string_view::npos) return "a file name can't contain \"/\"";
    if (rules == Paths::NameRules::posix) return {};

    for (const char c : name) {
        // Where char is signed, a UTF-8 byte from 0x80 up is negative and would count as a control
        // character without the cast.
        if (static_cast<unsigned char>(c) < 0x20) return "a file name can't contain control characters";
    }
    for (const char c : std::string_view("\\:*?\"<>|")) {
        if (name.find(c) != std::string_view::npos) return std::string("a file name can't contain \"") + c + "\"";
    }
    // back() needs a name that isn't empty, which the first check ensures.
    if (name.back() == '.' || name.back() == ' ') return "a file name can't end in a dot or a space";
    if (isDeviceName(name)) return "\"" + std::string(name) + "\" is a device name";
    return {};
}

std::string newDocumentName(std::string_view typed, Paths::NameRules rules, std::string& problem) {
    problem = fileNameProblem(typed, rules);
    if (!problem.empty()) return {};
    const std::string typedName(typed);
    const bool hasEnding = endsWithIgnoringCase(typedName, documentEnding);
    // Typing just ".TXT" matches the ending in full, 4 characters of 4, and leaves nothing to be
    // the name.
    if (hasEnding && typedName.size() == std::char_traits<char>::length(documentEnding)) {
        problem = std::string("a file needs a name before \"") + documentEnding + "\"";
        return {};
    }
    std::string name = hasEnding ? typedName : typedName + documentEnding;
    problem = fileNameProblem(name, rules);
    if (!problem.empty()) return {};
    return name;
}
