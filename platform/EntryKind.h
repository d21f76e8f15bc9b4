#pragma once
// What kind of file a listed entry is, stated once: which endings name each kind, its label in
// the file list, its icon and what opening it does. The listing classifies rows by it, the system
// listers skip the look-up for names it already knows, and documents/ opens and saves by it.
#include <optional>
#include <string>

#include "platform/Strings.h"

enum class EntryKind { Folder, Up, Shortcut, Audio, Image, App, Text, Table, Video, WebLink };

// Which picture a row of the file list shows.
enum class IconRole { Folder, Up, Audio, Program, Text, Table, Video, Image };

// What opening an entry of a kind does.
enum class OpenAction {
    EnterFolder,        // the folder's rows replace the list
    WithAssociation,    // the system's program for the file opens it
    StartProgram,       // the file is started as a program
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
    // them ends another, so a name has at most one. Folders and ".." have none; an App without
    // one is a file with an execute bit (programs here have no ending).
    const char* endings[3];
};

inline constexpr int entryKindCount = 10;

// Indexed by EntryKind.
inline constexpr EntryKindRule entryKindRules[entryKindCount] = {
    {EntryKind::Folder, "Folder", IconRole::Folder, OpenAction::EnterFolder, true, {}},
    {EntryKind::Up, "Folder", IconRole::Up, OpenAction::EnterFolder, false, {}},
    {EntryKind::Shortcut, "Shortcut", IconRole::Program, OpenAction::WithAssociation, true, {".lnk"}},
    {EntryKind::Audio, "Audio", IconRole::Audio, OpenAction::WithAssociation, true, {".mp3", ".wav"}},
    {EntryKind::Image, "Image", IconRole::Image, OpenAction::WithAssociation, true, {".png", ".jpg"}},
    {EntryKind::App, "App", IconRole::Program, OpenAction::StartProgram, true, {".exe"}},
    {EntryKind::Text, "Txt", IconRole::Text, OpenAction::EncryptedDocument, true, {".txt", ".html", ".css"}},
    {EntryKind::Table, "Csv", IconRole::Table, OpenAction::PlainTable, true, {".csv"}},
    {EntryKind::Video, "Video", IconRole::Video, OpenAction::WithAssociation, true, {".mp4"}},
    {EntryKind::WebLink, "Url", IconRole::Program, OpenAction::WithAssociation, true, {".url"}},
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
