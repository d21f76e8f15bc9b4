#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "browser/Listing.h"

namespace {

// The ending decides what a file is; the execute bit only makes a file without a known ending a
// program, one the vault asks about before it starts it.
TEST(Listing, AFileIsWhatItsEndingSaysWhateverItsExecuteBitAndAProgramOnlyWithout) {
    const struct {
        const char* name;
        ItemKind kind;
        bool executable;
        std::optional<EntryKind> listedAs;
    } rows[] = {
        // Files from USB sticks and Windows shares often carry execute bits.
        {"report.pdf", ItemKind::File, true, EntryKind::Document},
        {"report.pdf", ItemKind::File, false, EntryKind::Document},
        {"Letter.DOCX", ItemKind::File, true, EntryKind::Document},
        {"sheet.ods", ItemKind::File, true, EntryKind::Document},
        {"photo.jpg", ItemKind::File, true, EntryKind::Image},
        {"Photo.JPEG", ItemKind::File, true, EntryKind::Image},
        {"scan.tiff", ItemKind::File, true, EntryKind::Image},
        {"scan.tif", ItemKind::File, true, EntryKind::Image},
        {"song.flac", ItemKind::File, true, EntryKind::Audio},
        {"clip.mkv", ItemKind::File, true, EntryKind::Video},
        {"notes.txt", ItemKind::File, true, EntryKind::Text},
        {"list.csv", ItemKind::File, true, EntryKind::Table},
        {"link.url", ItemKind::File, true, EntryKind::WebLink},
        // Named a program: started as one.
        {"setup.exe", ItemKind::File, false, EntryKind::App},
        {"SETUP.EXE", ItemKind::File, true, EntryKind::App},
        // A program by its execute bit alone: asked about first.
        {"tool", ItemKind::File, true, EntryKind::Executable},
        {"report.pdf.sh", ItemKind::File, true, EntryKind::Executable},
        {"photo.jpg ", ItemKind::File, true, EntryKind::Executable},
        {"archive.zip", ItemKind::File, true, EntryKind::Executable},
        // Windows marks a ".com" executable; its name may pass for a web address.
        {"www.example.com", ItemKind::File, true, EntryKind::Executable},
        {"tool", ItemKind::File, false, std::nullopt},
        {"archive.zip", ItemKind::File, false, std::nullopt},
        // Folders go by their kind, whatever their name; other items are never listed.
        {"photos.jpg", ItemKind::Folder, true, EntryKind::Folder},
        {"..", ItemKind::Folder, false, EntryKind::Up},
        {".", ItemKind::Folder, false, std::nullopt},
        {"pipe.pdf", ItemKind::Other, true, std::nullopt},
        {"device", ItemKind::Other, true, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + (row.executable ? " (executable)" : ""));
        const std::optional<EntryKind> kind = classifyItem(DirectoryItem{row.name, row.kind, row.executable});
        ASSERT_EQ(kind.has_value(), row.listedAs.has_value());
        if (!kind) continue;
        EXPECT_EQ(*kind, *row.listedAs);
    }
    // Only an Executable is asked about; a named program starts, a document or picture opens
    // with its program.
    EXPECT_EQ(ruleOf(EntryKind::Executable).open, OpenAction::AskThenStart);
    EXPECT_EQ(ruleOf(EntryKind::App).open, OpenAction::StartProgram);
    EXPECT_EQ(ruleOf(EntryKind::Document).open, OpenAction::WithAssociation);
    EXPECT_EQ(ruleOf(EntryKind::Image).open, OpenAction::WithAssociation);
}

}  // namespace
