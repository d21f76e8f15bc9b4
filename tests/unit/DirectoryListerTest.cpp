/*
 * Exercises the system's DirectoryLister on real folders, and sortListing on plain lists of names.
 * A lister test fills a fresh folder from the fixture, calls list, and in most cases has asMap and
 * describe turn the result into a map from name to kind, so the order of the listing plays no
 * part. Folders nested past the path limit are built and removed one step at a time through
 * descriptors, because calls given the full path would refuse it. Where a folder's mode should
 * block reading, the expectation depends on whether the tests run as root.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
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
    // Reached only by a value that is none of the enumerators; the switch has no default.
    return "?";
}

std::map<std::string, std::string> asMap(const std::vector<DirectoryItem>& items) {
    std::map<std::string, std::string> byName;
    for (const DirectoryItem& item : items) {
        // A map would silently swallow a second item of the same name, so the result of emplace is
        // checked: every test that uses asMap also tests for duplicates.
        EXPECT_TRUE(byName.emplace(item.name, describe(item)).second) << "listed twice: " << item.name;
    }
    return byName;
}

// Removes name in the folder parentFd and everything under it, each step relative to the last, so
// a tree deeper than the system's path limit goes too.
void removeTreeAt(int parentFd, const std::string& name) {
    struct stat info {};
    // The link itself is looked at, not its target, so the change of mode below never reaches a
    // folder outside the tree.
    if (::fstatat(parentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)) {
        ::fchmodat(parentFd, name.c_str(), 0700, 0);  // a locked folder is emptied too
    }
    // Opening fails for a link because of O_NOFOLLOW and for a file, pipe or socket because of
    // O_DIRECTORY; whatever fails here is unlinked as a plain name.
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd == -1) {
        ::unlinkat(parentFd, name.c_str(), 0);
        return;
    }
    // The names are gathered before anything is removed, since deleting entries during readdir may
    // change what it still returns. The stream is also closed before the recursion, so each level
    // keeps just one descriptor open.
    std::vector<std::string> names;
    // closedir closes the descriptor its stream was made from; the stream gets a duplicate because
    // fd is still needed to remove the children.
    if (DIR* dir = ::fdopendir(::dup(fd))) {
        while (const dirent* found = ::readdir(dir)) {
            if (std::strcmp(found->d_name, ".") != 0 && std::strcmp(found->d_name, "..") != 0) names.push_back(found->d_name);
        }
        ::closedir(dir);
    }
    for (const std::string& each : names) removeTreeAt(fd, each);
    ::close(fd);
    // Succeeds only on an empty folder, so a child left behind shows up as a failure at each level
    // above it.
    EXPECT_EQ(::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR), 0) << name << ": " << std::strerror(errno);
}

class DirectoryListerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        // Two random numbers in the name keep test processes running side by side out of each
        // other's folders.
        root = fs::temp_directory_path() / ("larkvane-listing-" + std::to_string(seed()) + std::to_string(seed()));
        fs::create_directories(root);
    }
    void TearDown() override {
        std::error_code ignored;
        // A folder without permissions can't be read, and so not emptied, by remove_all. Tests
        // that make no "locked" get an error here, which is dropped.
        fs::permissions(root / "locked", fs::perms::owner_all, ignored);
        fs::remove_all(root, ignored);
    }
    // The file is created without an executable bit, which the plain "file" expectations rely on.
    void touch(const std::string& name) { std::ofstream(root / name) << "x"; }
    std::string dir(const fs::path& path) const { return path.string() + "/"; }

    fs::path root;
    std::unique_ptr<DirectoryLister> lister = makeSystemDirectoryLister();
};

TEST_F(DirectoryListerTest, ListsRawNamesAndFollowsLinksToFolders) {
    // Names that a shell or a text decoder would trip over: quotes, a leading dash, a backslash,
    // and bytes that are not UTF-8. They have to come back byte for byte.
    const std::vector<std::string> files = {
        "with space.txt", "quote\"d.txt", "single'q.csv", "-leading.txt", "\xff\xfe.txt", "back\\slash.mp3",
        "no-ending",
    };
    for (const std::string& name : files) touch(name);
    fs::create_directory(root / "folder");
    fs::create_directory(root / "notes.txt");
    fs::create_directory_symlink(root / "folder", root / "link to folder");
    fs::create_symlink(root / "with space.txt", root / "link to file.txt");
    // The target does not exist, so following the link finds nothing and the item is expected as
    // Other.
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
    // sun_path is an array of fixed size. A long temporary folder would overrun it in the copy
    // below, so the test stops here instead; the + 1 there brings the closing NUL along.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Binding is what creates the socket's entry in the folder.
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    touch("document.txt");
    touch("program");
    fs::permissions(root / "program", fs::perms::owner_exec, fs::perm_options::add);
    touch("others may run it");
    // Any execute bit is enough: this file has the one for others, "program" the one for its
    // owner, and both are expected as "file x".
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
    // The result is kept and checked after the socket is closed, because a failing ASSERT leaves
    // the function at once.
    const bool listed = lister->list(dir(root), items);
    ::close(sock);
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
    // Three entries: ".", ".." and a.txt. The second listing into the same vector must give three
    // again; appending would make asMap report duplicates.
    EXPECT_EQ(asMap(items).size(), 3u);
    // out is replaced, not appended to
    ASSERT_TRUE(lister->list(dir(root), items));
    EXPECT_EQ(asMap(items).size(), 3u);
}

TEST_F(DirectoryListerTest, FailsForWhatCantBeListed) {
    touch("plain.txt");
    fs::create_directory(root / "locked");
    // TearDown gives the permissions back, or the folder could not be cleared away.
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
        // The vector starts with an item in it, so an empty one after a failure shows that list
        // cleared it.
        std::vector<DirectoryItem> items{{"left over", ItemKind::File}};
        std::string why;
        EXPECT_EQ(lister->list(c.path, items, why), !c.fails);
        if (c.fails) {
            EXPECT_TRUE(items.empty());
        }
        // Only a folder that is there but can't be read has something to say.
        EXPECT_EQ(why, std::string(c.fails && std::string(c.name) == "folder without permissions" ? "Permission denied" : ""));
    }
}

// A folder nested past the system's path limit lists like any other, its items still told
// apart; one that can't be listed says why, unless it isn't there at all.
TEST_F(DirectoryListerTest, ListsFoldersDeeperThanThePathLimit) {
    // 200 characters stay below the usual limit of 255 for a single name; only the whole path
    // grows too long.
    const std::string component(200, 'd');
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_NE(fd, -1);
    std::string deep = root.string();
    // The extra 200 puts even the parent of the last folder past the limit. With a PATH_MAX of
    // 4096 and a root of 40 characters, each turn adds 201: after 21 turns the path has 4261, not
    // yet above 4296, and the 22nd brings it to 4462.
    while (deep.size() <= PATH_MAX + 200) {
        // Made relative to the folder just opened, since mkdir would refuse the full path once it
        // is too long.
        ASSERT_EQ(::mkdirat(fd, component.c_str(), 0700), 0) << std::strerror(errno);
        const int next = ::openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        ASSERT_NE(next, -1);
        fd = next;
        deep += "/" + component;
    }
    // fd is captured by value, so this has to come after the loop, when fd is the deepest folder,
    // and be used before that is closed. A failing ASSERT inside leaves only the lambda, not the
    // test.
    const auto create = [fd](const char* name, mode_t mode) {
        const int file = ::openat(fd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        ASSERT_NE(file, -1) << name;
        ::close(file);
    };
    create("notes.txt", 0600);
    create("tool", 0700);
    create("plain", 0600);
    ASSERT_EQ(::mkdirat(fd, "inner", 0700), 0);
    // Mode 0 blocks reading the folder, not seeing what it is: it is still listed as "folder", and
    // refused only when listed itself.
    ASSERT_EQ(::mkdirat(fd, "locked", 0), 0);
    ASSERT_EQ(::symlinkat("notes.txt", fd, "link to notes"), 0);
    ASSERT_EQ(::mkfifoat(fd, "pipe", 0600), 0);
    ::close(fd);

    const std::map<std::string, std::string> expected = {
        {".", "folder"}, {"..", "folder"}, {"notes.txt", "file"}, {"tool", "file x"}, {"plain", "file"},
        {"inner", "folder"}, {"locked", "folder"}, {"link to notes", "file"}, {"pipe", "other"},
    };
    // Three spellings of one folder: without a slash, with one, and by a doubled slash through
    // inner and back. All must give the same items.
    for (const std::string& path : {deep, deep + "/", deep + "//inner/../"}) {
        // The last 20 characters tell the spellings apart; the whole path would put thousands into
        // the trace.
        SCOPED_TRACE(path.substr(path.size() - 20));
        std::vector<DirectoryItem> items;
        // Filled beforehand, so that a success has to empty it.
        std::string why = "left over";
        ASSERT_TRUE(lister->list(path, items, why)) << why;
        EXPECT_EQ(asMap(items), expected);
        EXPECT_EQ(why, "");
    }

    // Root reads any folder whatever its mode.
    const bool lockedBlocks = ::geteuid() != 0;
    // Only the locked folder gives a reason. A missing folder, a missing one on the way, and a
    // file or pipe in a folder's place fail with an empty one, the same rule as for short paths.
    const struct {
        const char* name;
        std::string path;
        bool fails;
        const char* why;
    } refused[] = {
        {"missing", deep + "/missing/", true, ""},
        {"a file", deep + "/plain/", true, ""},
        {"a missing folder on the way", deep + "/missing/inner/", true, ""},
        {"a pipe", deep + "/pipe", true, ""},
        {"locked", deep + "/locked/", lockedBlocks, lockedBlocks ? "Permission denied" : ""},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        std::vector<DirectoryItem> items{{"left over", ItemKind::File}};
        std::string why;
        EXPECT_EQ(lister->list(c.path, items, why), !c.fails);
        if (c.fails) {
            EXPECT_TRUE(items.empty());
        }
        EXPECT_EQ(why, c.why);
    }

    const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_NE(rootFd, -1);
    // TearDown ignores its errors, so a deep tree it failed to remove would stay behind unnoticed.
    // Here the removal of each folder is checked, the locked one included.
    removeTreeAt(rootFd, component);
    ::close(rootFd);
}

TEST_F(DirectoryListerTest, VolumeRootsHaveNoDotEntries) {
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
    // Made before the loop because the last path goes through it: sub/../ is the test's own
    // folder, no volume root, and so has both dot entries.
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
    // Names equal but for case are ordered by their bytes, capitals first: AB, aB, ab. Digits are
    // compared as characters, not as numbers, so a10 comes before a2, and a name comes before a
    // longer one it begins. Bytes count as unsigned, which puts 80 before C3 and both after ASCII.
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
        for (const std::string& name : c.in) items.push_back({name, ItemKind::File});
        sortListing(items);
        std::vector<std::string> names;
        for (const DirectoryItem& item : items) names.push_back(item.name);
        EXPECT_EQ(names, c.out);
    }
}

}  // namespace
