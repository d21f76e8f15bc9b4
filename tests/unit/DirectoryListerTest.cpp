/*
 * Checks what the system directory lister reports for real items on disk, and the order in which
 * sortListing puts names. Each fixture test builds what it needs in a temporary folder of its own
 * and lists one or more paths. Where the content matters, asMap turns the result into a map from
 * name to a short description, so the order in which the lister returns items plays no part in the
 * comparison. The sorting test touches no disk: it hands sortListing items made in memory and
 * compares the full sequence of names.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "browser/Listing.h"
#include "platform/DirectoryLister.h"

namespace fs = std::filesystem;

namespace {

// What the lister says of one item: its kind, and "x" for an executable file.
std::string describe(const DirectoryItem& item) {
    switch (item.kind) {
        case ItemKind::Folder: return "folder";
        case ItemKind::File: return item.executable ? "file x" : "file";
        case ItemKind::Other: return "other";
    }
    // Reached only for a value outside the three kinds. No expected table holds "?", so such an
    // item fails the comparison.
    return "?";
}

// A map would silently merge two items of the same name, so the result of emplace is checked and a
// repeat fails the test by name. The check is EXPECT because ASSERT can't be used in a function
// that returns a value.
std::map<std::string, std::string> asMap(const std::vector<DirectoryItem>& items) {
    std::map<std::string, std::string> byName;
    for (const DirectoryItem& item : items) {
        EXPECT_TRUE(byName.emplace(item.name, describe(item)).second) << "listed twice: " << item.name;
    }
    return byName;
}

class DirectoryListerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        // The random numbers keep test processes that run at the same time out of each other's
        // folders.
        root = fs::temp_directory_path() / ("larkvane-listing-" + std::to_string(seed()) + std::to_string(seed()));
        fs::create_directories(root);
    }
    void TearDown() override {
        std::error_code ignored;
        // FailsForWhatCantBeListed takes all permissions from "locked", and remove_all may be
        // unable to open it like that, so they are given back first. In the other tests there is
        // no such folder and the error is dropped.
        fs::permissions(root / "locked", fs::perms::owner_all, ignored);
        fs::remove_all(root, ignored);
    }
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the test goes on.
    void touch(const std::string& name) { std::ofstream(root / name) << "x"; }
    std::string dir(const fs::path& path) const { return path.string() + "/"; }

    fs::path root;
    std::unique_ptr<DirectoryLister> lister = makeSystemDirectoryLister();
};

TEST_F(DirectoryListerTest, ListsRawNamesAndFollowsLinksToFolders) {
    // Names must come back byte for byte: with quotes, a leading dash, a backslash, and bytes that
    // are not valid UTF-8.
    const std::vector<std::string> files = {
        "with space.txt", "quote\"d.txt", "single'q.csv", "-leading.txt", "\xff\xfe.txt", "back\\slash.mp3",
        "no-ending",
    };
    for (const std::string& name : files) touch(name);
    fs::create_directory(root / "folder");
    // A folder whose name ends like a document must still be reported as a folder.
    fs::create_directory(root / "notes.txt");
    fs::create_directory_symlink(root / "folder", root / "link to folder");
    fs::create_symlink(root / "with space.txt", root / "link to file.txt");
    fs::create_symlink(root / "nowhere", root / "broken link");

    std::vector<DirectoryItem> items;
    ASSERT_TRUE(lister->list(dir(root), items));

    std::map<std::string, std::string> expected = {
        {".", "folder"},          {"..", "folder"},           {"folder", "folder"}, {"notes.txt", "folder"},
        {"link to folder", "folder"}, {"link to file.txt", "file"}, {"broken link", "other"},
    };
    for (const std::string& name : files) expected[name] = "file";
    EXPECT_EQ(asMap(items), expected);
}

// Everything but folders and regular files (links followed) is Other, whatever its name, so
// the file list never offers a FIFO or a device as a document.
TEST_F(DirectoryListerTest, TellsSpecialFilesAndProgramsFromDocuments) {
    ASSERT_EQ(::mkfifo((root / "pipe.txt").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (root / "socket.txt").string();
    // Strictly less, because the copy below also takes the terminating zero, which needs one byte
    // of sun_path.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Binding is what creates the socket's entry in the folder; the descriptor alone would leave
    // nothing to list.
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    touch("document.txt");
    touch("program");
    fs::permissions(root / "program", fs::perms::owner_exec, fs::perm_options::add);
    touch("others may run it");
    // An execute bit for others alone is enough for "file x", though it gives the file's owner no
    // right to run it.
    fs::permissions(root / "others may run it", fs::perms::others_exec, fs::perm_options::add);
    touch("plain");
    fs::create_symlink("/dev/null", root / "null.txt");
    fs::create_symlink("/dev/zero", root / "zero.csv");
    fs::create_symlink(root / "pipe.txt", root / "link to pipe.txt");
    fs::create_symlink(root / "gone.txt", root / "broken.txt");
    fs::create_symlink(root / "document.txt", root / "link to document.txt");
    fs::create_symlink(root / "program", root / "link to program");
    fs::create_directory(root / "folder.txt");
    // Its ending says what it is: a regular file so named is not looked at further. A link to it
    // still is.
    touch("script.txt");
    fs::permissions(root / "script.txt", fs::perms::owner_exec, fs::perm_options::add);
    fs::create_symlink(root / "script.txt", root / "link to script.txt");

    std::vector<DirectoryItem> items;
    const bool listed = lister->list(dir(root), items);
    ::close(sock);
    // Checked only after the socket is closed, since a failed ASSERT returns from the test at
    // once.
    ASSERT_TRUE(listed);

    const std::map<std::string, std::string> expected = {
        {".", "folder"},
        {"..", "folder"},
        {"pipe.txt", "other"},
        {"socket.txt", "other"},
        {"document.txt", "file"},
        {"program", "file x"},
        {"others may run it", "file x"},
        {"plain", "file"},
        {"null.txt", "other"},
        {"zero.csv", "other"},
        {"link to pipe.txt", "other"},
        {"broken.txt", "other"},
        {"link to document.txt", "file"},
        {"link to program", "file x"},
        {"folder.txt", "folder"},
        {"script.txt", "file"},
        {"link to script.txt", "file x"},
    };
    EXPECT_EQ(asMap(items), expected);
}

TEST_F(DirectoryListerTest, WorksWithAndWithoutTheTrailingSlash) {
    touch("a.txt");
    std::vector<DirectoryItem> items;
    ASSERT_TRUE(lister->list(root.string(), items));
    // The three names are ".", ".." and "a.txt".
    EXPECT_EQ(asMap(items).size(), 3u);
    // out is replaced, not appended to
    ASSERT_TRUE(lister->list(dir(root), items));
    // Had the second listing been appended, the map would still hold three names; the duplicate
    // check in asMap is what would fail.
    EXPECT_EQ(asMap(items).size(), 3u);
}

TEST_F(DirectoryListerTest, FailsForWhatCantBeListed) {
    touch("plain.txt");
    fs::create_directory(root / "locked");
    fs::permissions(root / "locked", fs::perms::none);
    // Root reads any folder whatever its mode; the other failures hold for everyone.
    const bool lockedBlocks = ::geteuid() != 0;

    const struct {
        const char* name;
        std::string path;
        bool fails;
    } cases[] = {
        {"missing folder", dir(root / "missing"), true},
        {"regular file", (root / "plain.txt").string(), true},
        {"regular file as a folder", dir(root / "plain.txt"), true},
        {"empty path", "", true},
        {"folder without permissions", dir(root / "locked"), lockedBlocks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list starts with an item in it, so the check for an empty list proves that a failed
        // call clears what was there.
        std::vector<DirectoryItem> items{{"left over", ItemKind::File}};
        EXPECT_EQ(lister->list(c.path, items), !c.fails);
        if (c.fails) {
            EXPECT_TRUE(items.empty());
        }
    }
}

TEST_F(DirectoryListerTest, VolumeRootsHaveNoDotEntries) {
    // The dot entries depend on the folder reached, not on the spelling of the path: "sub/../"
    // leads back to the test's ordinary root and keeps both entries, while "/" and the mount point
    // "/proc/" have neither.
    const struct {
        const char* name;
        std::string path;
        bool dotEntries;
    } cases[] = {
        {"file system root", "/", false},
        {"mount point of the process table", "/proc/", false},
        {"ordinary folder", dir(root), true},
        {"folder through ..", dir(root / "sub") + "../", true},
    };
    // The table above only holds path text, so creating the folder here is early enough; it must
    // exist before the loop, or the path through it can't be resolved.
    fs::create_directory(root / "sub");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DirectoryItem> items;
        ASSERT_TRUE(lister->list(c.path, items));
        const std::map<std::string, std::string> byName = asMap(items);
        EXPECT_EQ(byName.count("."), c.dotEntries ? 1u : 0u);
        EXPECT_EQ(byName.count(".."), c.dotEntries ? 1u : 0u);
    }
}

// Native order: "." and "..", then names without regard to case, capitals and small letters
// alike, so "_" (after "Z") sorts after every letter; bytes of other scripts come last.
TEST(SortListingTest, DotEntriesFirstThenNamesIgnoringCase) {
    // Names that differ only in case fall back to byte order, whatever order they came in: "ab",
    // "AB", "aB" become "AB", "aB", "ab". Digits compare as characters, so "a10" precedes "a2".
    // Space and "!" have lower codes than the dot, so "." and ".." need a rule of their own to
    // stay in front.
    const struct {
        const char* name;
        std::vector<std::string> in, out;
    } cases[] = {
        {"mixed",
         {"B", "..", "a", "\xC3\xA9t\xC3\xA9", "A", "_x", ".", "Zeta", "\x80", "-dash", ".hidden", "b"},
         {".", "..", "-dash", ".hidden", "A", "a", "B", "b", "Zeta", "_x", "\x80", "\xC3\xA9t\xC3\xA9"}},
        {"prefixes and digits", {"ab", "A", "a10", "a2", "AB", "aB"}, {"A", "a10", "a2", "AB", "aB", "ab"}},
        {"no dot entries (a volume's root)", {"zz", "Y"}, {"Y", "zz"}},
        {"dot entries only", {"..", "."}, {".", ".."}},
        {"names that sort before the dot", {" x", "..", "!", "."}, {".", "..", " x", "!"}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DirectoryItem> items;
        // All items get the same kind, so the names alone decide the order.
        for (const std::string& name : c.in) items.push_back({name, ItemKind::File});
        sortListing(items);
        std::vector<std::string> names;
        for (const DirectoryItem& item : items) names.push_back(item.name);
        EXPECT_EQ(names, c.out);
    }
}

}  // namespace
