#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "platform/DirectoryLister.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, bool> asMap(const std::vector<DirectoryItem>& items) {
    std::map<std::string, bool> byName;
    for (const DirectoryItem& item : items) {
        EXPECT_TRUE(byName.emplace(item.name, item.isDirectory).second) << "listed twice: " << item.name;
    }
    return byName;
}

class DirectoryListerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        root = fs::temp_directory_path() / ("larkvane-listing-" + std::to_string(seed()) + std::to_string(seed()));
        fs::create_directories(root);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(root / "locked", fs::perms::owner_all, ignored);
        fs::remove_all(root, ignored);
    }
    void touch(const std::string& name) { std::ofstream(root / name) << "x"; }
    std::string dir(const fs::path& path) const { return path.string() + "/"; }

    fs::path root;
    std::unique_ptr<DirectoryLister> lister = makeSystemDirectoryLister();
};

TEST_F(DirectoryListerTest, ListsRawNamesAndFollowsLinksToFolders) {
    const std::vector<std::string> files = {
        "with space.txt", "quote\"d.txt", "single'q.csv", "-leading.txt", "\xff\xfe.txt", "back\\slash.mp3",
        "no-ending",
    };
    for (const std::string& name : files) touch(name);
    fs::create_directory(root / "folder");
    fs::create_directory(root / "notes.txt");
    fs::create_directory_symlink(root / "folder", root / "link to folder");
    fs::create_symlink(root / "with space.txt", root / "link to file.txt");
    fs::create_symlink(root / "nowhere", root / "broken link");

    std::vector<DirectoryItem> items;
    ASSERT_TRUE(lister->list(dir(root), items));

    std::map<std::string, bool> expected = {
        {".", true},           {"..", true},         {"folder", true},       {"notes.txt", true},
        {"link to folder", true}, {"link to file.txt", false}, {"broken link", false},
    };
    for (const std::string& name : files) expected[name] = false;
    EXPECT_EQ(asMap(items), expected);
}

TEST_F(DirectoryListerTest, WorksWithAndWithoutTheTrailingSlash) {
    touch("a.txt");
    std::vector<DirectoryItem> items;
    ASSERT_TRUE(lister->list(root.string(), items));
    EXPECT_EQ(asMap(items).size(), 3u);
    // out is replaced, not appended to
    ASSERT_TRUE(lister->list(dir(root), items));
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
        std::vector<DirectoryItem> items{{"left over", false}};
        EXPECT_EQ(lister->list(c.path, items), !c.fails);
        if (c.fails) {
            EXPECT_TRUE(items.empty());
        }
    }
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
    fs::create_directory(root / "sub");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DirectoryItem> items;
        ASSERT_TRUE(lister->list(c.path, items));
        const std::map<std::string, bool> byName = asMap(items);
        EXPECT_EQ(byName.count("."), c.dotEntries ? 1u : 0u);
        EXPECT_EQ(byName.count(".."), c.dotEntries ? 1u : 0u);
    }
}

}  // namespace
