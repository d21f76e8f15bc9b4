#pragma once
// What kind of file a listed entry is, stated once: which endings name each kind, its label in
// the file list, its icon and what opening it does. The listing classifies rows by it, the system
// listers skip the look-up for names it already knows, and documents/ opens and saves by it.
#include <cstddef>
#include <optional>
#include <string>

#include "platform/Strings.h"

// App is a program by its name's ending; Executable is a file with an execute bit and no known
// ending, which the vault starts only once the user says so.
enum class EntryKind { Folder, Up, Shortcut, Audio, Image, App, Text, Table, Video, WebLink, Document, Executable };

// Which picture a row of the file list shows.
enum class IconRole { Folder, Up, Audio, Program, Text, Table, Video, Image, Document };

// What opening an entry of a kind does.
enum class OpenAction {
    EnterFolder,        // the folder's rows replace the list
    WithAssociation,    // the system's program for the file opens it
    StartProgram,       // the file is started as a program
    AskThenStart,       // the vault asks "Start <name> as a program?"; Yes starts it
    EncryptedDocument,  // the editor opens it as a vault document
    PlainTable,         // the editor shows it as text, rows underlined; saved as a new document
};

struct EntryKindRule {
    EntryKind kind;
    const char* typeLabel;  // as the list shows it
    IconRole icon;
    OpenAction open;
    bool counted;  // counts towards "Files: "
    // Matched at the name's end without regard to ASCII case ("NOTES.TXT", "a.Jpg"); none of
    // them ends another, so a name has at most one. The ending decides: "report.pdf" with an
    // execute bit (files from USB sticks and Windows shares often carry one) is a Document and
    // opens with its program. Folders, ".." and an Executable have none.
    const char* endings[12];
};

inline constexpr int entryKindCount = 12;

// Indexed by EntryKind.
inline constexpr EntryKindRule entryKindRules[entryKindCount] = {
    {EntryKind::Folder, "Folder", IconRole::Folder, OpenAction::EnterFolder, true, {}},
    {EntryKind::Up, "Folder", IconRole::Up, OpenAction::EnterFolder, false, {}},
    {EntryKind::Shortcut, "Shortcut", IconRole::Program, OpenAction::WithAssociation, true, {".lnk"}},
    {EntryKind::Audio, "Audio", IconRole::Audio, OpenAction::WithAssociation, true,
     {".mp3", ".wav", ".ogg", ".oga", ".flac", ".m4a", ".aac", ".opus", ".wma"}},
    {EntryKind::Image, "Image", IconRole::Image, OpenAction::WithAssociation, true,
     {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".webp", ".tif", ".tiff", ".svg", ".heic", ".ico"}},
    {EntryKind::App, "App", IconRole::Program, OpenAction::StartProgram, true, {".exe"}},
    {EntryKind::Text, "Txt", IconRole::Text, OpenAction::EncryptedDocument, true, {".txt", ".html", ".css"}},
    {EntryKind::Table, "Csv", IconRole::Table, OpenAction::PlainTable, true, {".csv"}},
    {EntryKind::Video, "Video", IconRole::Video, OpenAction::WithAssociation, true,
     {".mp4", ".mkv", ".webm", ".avi", ".mov", ".m4v", ".wmv", ".mpg", ".mpeg"}},
    {EntryKind::WebLink, "Url", IconRole::Program, OpenAction::WithAssociation, true, {".url"}},
    {EntryKind::Document, "Document", IconRole::Document, OpenAction::WithAssociation, true,
     {".pdf", ".doc", ".docx", ".odt", ".rtf", ".xls", ".xlsx", ".ods", ".ppt", ".pptx", ".odp", ".epub"}},
    {EntryKind::Executable, "App", IconRole::Program, OpenAction::AskThenStart, true, {}},
};

[[nodiscard]] constexpr const EntryKindRule& ruleOf(EntryKind kind) { return entryKindRules[static_cast<int>(kind)]; }

// The kind a file's name gives it by its ending; none when it has no listed ending.
[[nodiscard]] inline std::optional<EntryKind> kindByEnding(const std::string& name) {
    for (const EntryKindRule& rule : entryKindRules) {
        for (const char* ending : rule.endings) {
            if (ending != nullptr && endsWithIgnoringCase(name, ending)) return rule.kind;
        }
    }
    return std::nullopt;
}

namespace entry_kind_detail {
constexpr bool rulesInKindOrder() {
    for (int i = 0; i < entryKindCount; ++i) {
        if (static_cast<int>(entryKindRules[i].kind) != i) return false;
    }
    return true;
}
}  // namespace entry_kind_detail
static_assert(entry_kind_detail::rulesInKindOrder(), "entryKindRules is indexed by EntryKind");

namespace entry_kind_detail {
constexpr bool endsWithIgnoringCaseC(const char* text, const char* ending) {
    std::size_t t = 0, e = 0;
    while (text[t] != '\0') ++t;
    while (ending[e] != '\0') ++e;
    if (e > t) return false;
    for (std::size_t i = 0; i < e; ++i) {
        char a = text[t - e + i], b = ending[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}
// A name gets at most one kind only while no ending ends another (".tif" and ".tiff" may both be).
constexpr bool noEndingEndsAnother() {
    constexpr std::size_t slots = sizeof(EntryKindRule::endings) / sizeof(EntryKindRule::endings[0]);
    for (int a = 0; a < entryKindCount; ++a) {
        for (std::size_t i = 0; i < slots; ++i) {
            const char* x = entryKindRules[a].endings[i];
            if (x == nullptr) continue;
            for (int b = 0; b < entryKindCount; ++b) {
                for (std::size_t j = 0; j < slots; ++j) {
                    const char* y = entryKindRules[b].endings[j];
                    if (y != nullptr && (a != b || i != j) && endsWithIgnoringCaseC(x, y)) return false;
                }
            }
        }
    }
    return true;
}
}  // namespace entry_kind_detail
static_assert(entry_kind_detail::noEndingEndsAnother(), "an ending of entryKindRules ends another");
