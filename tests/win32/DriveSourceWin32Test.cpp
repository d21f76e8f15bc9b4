/*
 * Queries the machine's real drives and checks three answers: the list of roots, a root's label,
 * and its total and free space. Each test builds its own source with makeSystemDriveSource, so no
 * state passes between them. Two tests need C: and Z: to be present, and the last needs a free
 * letter between E and Y.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/DriveSource.h"

namespace {

// Wine's default prefix has C: (its own drive_c) and Z: (the Unix root).
TEST(DriveSourceWin32Test, WineDrivesAreListedAsLetterColonBackslash) {
    const auto drives = makeSystemDriveSource();
    std::vector<std::string> roots{"stale"};
    ASSERT_TRUE(drives->roots(roots));
    EXPECT_NE(std::find(roots.begin(), roots.end(), "C:\\"), roots.end());
    EXPECT_NE(std::find(roots.begin(), roots.end(), "Z:\\"), roots.end());
    EXPECT_TRUE(std::is_sorted(roots.begin(), roots.end()));
    for (const std::string& root : roots) {
        ASSERT_EQ(root.size(), 3u) << root;
        EXPECT_TRUE(root[0] >= 'A' && root[0] <= 'Z') << root;
        EXPECT_EQ(root.substr(1), ":\\") << root;
    }
}

TEST(DriveSourceWin32Test, LabelsAndSizesOfALocalDrive) {
    const auto drives = makeSystemDriveSource();
    for (const char* root : {"C:\\", "Z:\\"}) {
        // A drive may have no label, so an empty one passes; only the stale text must be gone.
        std::string label = "stale";
        EXPECT_TRUE(drives->label(root, label)) << root;
        EXPECT_NE(label, "stale");
        std::uint64_t total = 0, free = 0;
        ASSERT_TRUE(drives->space(root, total, free)) << root;
        EXPECT_GT(total, 0u) << root;
        EXPECT_LE(free, total) << root;
    }
}

TEST(DriveSourceWin32Test, UnknownRootsFail) {
    const auto drives = makeSystemDriveSource();
    std::vector<std::string> roots;
    ASSERT_TRUE(drives->roots(roots));
    char unused = 0;
    // Walks down from Y to E and keeps the first letter that isn't listed. If Y: is mapped and X:
    // is not, unused becomes X.
    for (char letter = 'Y'; letter > 'D' && unused == 0; --letter) {
        if (std::find(roots.begin(), roots.end(), std::string(1, letter) + ":\\") == roots.end()) unused = letter;
    }
    ASSERT_NE(unused, 0);
    const std::string root = std::string(1, unused) + ":\\";
    std::string label;
    std::uint64_t total = 0, free = 0;
    EXPECT_FALSE(drives->label(root, label));
    EXPECT_FALSE(drives->space(root, total, free));
    // The byte 0xFF never occurs in UTF-8, so this root has no UTF-16 form to ask Windows about.
    EXPECT_FALSE(drives->label("\xFF:\\", label));
}

}  // namespace
