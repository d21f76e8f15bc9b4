/*
 * Checks how a mount table becomes the list of drives offered to the user, and how their labels
 * and sizes are found. The early tests pass table text through parsing and then selection, with no
 * disk involved. The middle ones build a fake device folder and table in a temporary directory, so
 * labels are resolved through real links. The last ones ask the running machine, and therefore
 * check only rules that hold whatever is mounted there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/unix/DriveSourceUnix.h"

namespace fs = std::filesystem;

namespace {

// A machine's mount table: kernel file systems, a disk, a USB stick with a blank in its name,
// desktop and user fuse mounts, a network share, a snap image and a shadowed duplicate. "/"
// comes after other lines on purpose.
const char* const sampleMountInfo =
    "21 27 0:20 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "22 27 0:21 / /sys rw,nosuid,nodev,noexec,relatime shared:2 - sysfs sysfs rw\n"
    "23 27 0:5 / /dev rw,nosuid,relatime shared:8 - devtmpfs udev rw,size=8000k\n"
    "24 23 0:22 / /dev/pts rw,nosuid,noexec,relatime shared:9 - devpts devpts rw,mode=600\n"
    "25 22 0:23 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw\n"
    "26 22 0:24 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
    "27 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
    "28 27 8:1 / /boot/efi rw,relatime shared:13 - vfat /dev/sda1 rw,fmask=0077\n"
    "29 27 0:26 / /run rw,nosuid,nodev,noexec shared:5 - tmpfs tmpfs rw,mode=755\n"
    "30 29 0:40 / /run/user/1000/gvfs rw,nosuid,nodev,relatime shared:30 - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    "31 27 8:17 / /media/alice/USB\\040Stick rw,nosuid,nodev,relatime shared:40 - exfat /dev/sdb1 rw\n"
    "32 27 0:41 / /home/alice/remote rw,nosuid,nodev,relatime shared:41 - fuse.sshfs alice@host:/ rw\n"
    "33 27 0:42 / /mnt/share rw,relatime shared:42 - cifs //server/share rw\n"
    "34 27 7:3 / /snap/core/123 ro,nodev,relatime shared:43 - squashfs /dev/loop3 ro\n"
    "35 27 0:43 / /tmp rw,nosuid,nodev shared:44 - tmpfs tmpfs rw\n"
    "36 21 0:44 / /proc/sys/fs/binfmt_misc rw,relatime shared:45 - binfmt_misc binfmt_misc rw\n"
    "37 22 0:7 / /sys/kernel/debug rw,relatime shared:46 - debugfs debugfs rw\n"
    "38 22 0:12 / /sys/kernel/tracing rw,relatime - tracefs tracefs rw\n"
    "39 23 0:19 / /dev/mqueue rw,relatime - mqueue mqueue rw\n"
    "40 27 0:45 / /var/lib/docker/overlay2/abc/merged rw,relatime - overlay overlay rw,lowerdir=x\n"
    "41 31 8:17 / /media/alice/USB\\040Stick rw,relatime shared:47 - exfat /dev/sdb1 rw\n"
    "42 27 0:46 / /opt/tool rw,relatime - fuse.appimage tool.AppImage ro\n"
    "this line is not a mount\n";

// Two random numbers in the name keep test runs at the same time out of each other's folders. The
// caller has to remove the folder.
fs::path freshTempDir(const std::string& stem) {
    std::random_device seed;
    const fs::path dir = fs::temp_directory_path() / (stem + std::to_string(seed()) + std::to_string(seed()));
    fs::create_directories(dir);
    return dir;
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// can be read by the next one.
void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(MountTableTest, KeepsDisksAndUserMountsAndDropsKernelFileSystems) {
    const std::vector<std::string> expected = {
        "/", "/boot/efi/", "/media/alice/USB Stick/", "/home/alice/remote/", "/mnt/share/",
    };
    // Roots keep the order of the table except that "/" moves to the front. The stick is listed
    // twice and appears once, with \040 turned into a blank. Of the fuse mounts only the sshfs one
    // stays, the loop-mounted snap image goes, and the last line is skipped without failing the
    // rest. A slash is added to each root, but "/" is not doubled.
    EXPECT_EQ(selectDriveRoots(parseMountInfo(sampleMountInfo)), expected);
}

TEST(MountTableTest, RootIsFirstWhateverItsTypeAndEvenWhenMissing) {
    // An overlay mount is dropped elsewhere, as the docker line in the sample shows, but not when
    // it is the root. Without a root line, or with no lines at all, "/" is supplied.
    const struct {
        const char* name;
        std::string table;
        std::vector<std::string> roots;
    } cases[] = {
        {"container root on overlay",
         "1 0 0:50 / / rw - overlay overlay rw\n2 1 254:0 /data /work rw - ext4 /dev/vda rw\n",
         {"/", "/work/"}},
        {"no root line", "2 1 8:17 / /media/usb rw - vfat /dev/sdc1 rw\n", {"/", "/media/usb/"}},
        {"empty table", "", {"/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(selectDriveRoots(parseMountInfo(c.table)), c.roots);
    }
}

TEST(MountTableTest, ParsesFieldsAroundOptionalTags) {
    // The number of tags before the lone "-" varies: two here, none on some sample lines. Type and
    // source therefore have to be found from that separator and not by counting fields from the
    // left.
    const std::vector<MountEntry> mounts =
        parseMountInfo("31 27 8:17 /sub\\134dir /media/a\\040b\\011c rw shared:40 master:2 - exfat /dev/disk\\040x rw\n");
    ASSERT_EQ(mounts.size(), 1u);
    // Escapes are decoded in the root, mount point and source alike: \134 is a backslash, \040 a
    // blank and \011 a tab.
    EXPECT_EQ(mounts[0].fsRoot, "/sub\\dir");
    EXPECT_EQ(mounts[0].mountPoint, "/media/a b\tc");
    EXPECT_EQ(mounts[0].fsType, "exfat");
    EXPECT_EQ(mounts[0].source, "/dev/disk x");
}

TEST(MountTableTest, DecodesEscapes) {
    // Each input goes through both decoders, which must not take over each other's form. Mount
    // tables use three octal digits, so \040 is 4 * 8 = 32, a blank; labels use \x and two hex
    // digits, so \x20 is 2 * 16 = 32 as well. Sequences that are cut short or have wrong digits
    // stay as they are.
    const struct {
        std::string in, mount, label;
    } cases[] = {
        {"USB\\040Stick", "USB Stick", "USB\\040Stick"},
        {"a\\011b\\012c\\134d", "a\tb\nc\\d", "a\\011b\\012c\\134d"},
        {"My\\x20Disk", "My\\x20Disk", "My Disk"},
        {"\\x2fslash\\xC3\\xA9", "\\x2fslash\\xC3\\xA9", "/slash\xC3\xA9"},
        {"cut\\04", "cut\\04", "cut\\04"},
        {"bad\\x2", "bad\\x2", "bad\\x2"},
        {"bad\\xZZ\\999", "bad\\xZZ\\999", "bad\\xZZ\\999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(decodeMountEscapes(c.in), c.mount);
        EXPECT_EQ(decodeLabelEscapes(c.in), c.label);
    }
}

// A fake /dev with a by-label folder of relative links, as udev makes them.
class FakeDevices : public ::testing::Test {
protected:
    // The devices are plain empty files, which is enough because labels are found by where links
    // lead. The third one gets no link and so has no label.
    void SetUp() override {
        root = freshTempDir("larkvane-devices-");
        fs::create_directories(root / "dev" / "disk" / "by-label");
        fs::create_directories(root / "dev" / "disk" / "by-uuid");
        writeText(root / "dev" / "sdz1", "");
        writeText(root / "dev" / "sdz2", "");
        writeText(root / "dev" / "sdz3", "");
        // The target is relative to the folder of the link: two steps up from dev/disk/by-label is
        // dev, where sdz1 lies. The blank in the label is escaped in the link's name.
        fs::create_symlink("../../sdz1", byLabel() / "Backup\\x20Disk");
        fs::create_symlink("../../sdz2", byLabel() / "DATA");
        fs::create_symlink("../../sdz1", root / "dev" / "disk" / "by-uuid" / "1234-ABCD");
    }
    // Removing the tree deletes the links themselves and does not follow them.
    void TearDown() override { fs::remove_all(root); }
    fs::path byLabel() const { return root / "dev" / "disk" / "by-label"; }

    fs::path root;
};

TEST_F(FakeDevices, LabelsComeFromTheLinkThatResolvesToTheDevice) {
    const struct {
        const char* name;
        fs::path source;
        std::string label;
    } cases[] = {
        {"device itself", root / "dev" / "sdz1", "Backup Disk"},
        {"device through another link", root / "dev" / "disk" / "by-uuid" / "1234-ABCD", "Backup Disk"},
        {"second device", root / "dev" / "sdz2", "DATA"},
        {"device without label", root / "dev" / "sdz3", ""},
        {"no such device", root / "dev" / "sdz9", ""},
        {"not a path", "overlay", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A source that is itself a link, like the by-uuid one, must match too, so both sides have
        // to be resolved before they are compared. Finding nothing gives an empty label.
        EXPECT_EQ(labelForDevice(c.source.string(), byLabel().string()), c.label);
    }
    // A system without a by-label folder is treated like a device without a label, not as an
    // error.
    EXPECT_EQ(labelForDevice((root / "dev" / "sdz1").string(), (root / "missing").string()), "");
}

TEST_F(FakeDevices, SourceReadsItsTableAndLabelsItsRoots) {
    // Mount points inside the temp folder; "file" stands for a file bound into a container from
    // a disk, "gone" for a disk mount point that no longer exists. Sources outside /dev only pass
    // the mount rules as shares, hence the share types. Reading the roots looks at no mounted
    // file system (a dead server or a sleeping disk blocks stat for good): only the size query,
    // on the scan's helper threads, finds what is not a folder, and the panel leaves it out.
    fs::create_directories(root / "mnt" / "backup");
    fs::create_directories(root / "mnt" / "plain");
    writeText(root / "mnt" / "file", "");
    const std::string base = root.string();
    // The first line's disk has no label, the next two have one each, and the last three have
    // mount points that are a file or do not exist.
    writeText(root / "mountinfo",
              "1 0 254:0 / / rw - ext4 " + base + "/dev/sdz3 rw\n"
              "2 1 8:1 / " + base + "/mnt/backup rw - nfs4 " + base + "/dev/sdz1 rw\n"
              "3 1 8:2 / " + base + "/mnt/plain rw - cifs " + base + "/dev/sdz2 rw\n"
              "4 1 254:0 /etc/hosts " + base + "/mnt/file rw - ext4 /dev/vda1 rw\n"
              "5 1 254:0 / " + base + "/mnt/gone rw - ext4 /dev/vda2 rw\n"
              "6 1 0:30 / " + base + "/mnt/share rw - nfs4 server:/export rw\n");
    MountTableDriveSource source((root / "mountinfo").string(), byLabel().string());

    std::vector<std::string> roots;
    ASSERT_TRUE(source.roots(roots));
    const std::vector<std::string> expected = {"/", base + "/mnt/backup/", base + "/mnt/plain/", base + "/mnt/file/",
                                               base + "/mnt/gone/", base + "/mnt/share/"};
    // All six roots are listed, even those that are no folders, which shows that nothing is
    // filtered by looking at the mount points.
    EXPECT_EQ(roots, expected);
    std::uint64_t total = 0, free = 0;
    // This mount point is an ordinary folder, so the size query succeeds with the figures of the
    // disk that holds the temporary directory.
    EXPECT_TRUE(source.space(base + "/mnt/plain/", total, free));
    for (const char* left : {"/mnt/file/", "/mnt/gone/", "/mnt/share/"}) {
        EXPECT_FALSE(source.space(base + left, total, free)) << left;
    }

    // Starts with a wrong value to show that the call replaces it.
    std::string label = "stale";
    ASSERT_TRUE(source.label(base + "/mnt/backup/", label));
    EXPECT_EQ(label, "Backup Disk");
    ASSERT_TRUE(source.label(base + "/mnt/plain/", label));
    EXPECT_EQ(label, "DATA");
    // A known root without a label succeeds with an empty string, replacing "DATA" from the call
    // before. A root that is not in the table fails instead, so callers can tell the two apart.
    ASSERT_TRUE(source.label("/", label));
    EXPECT_EQ(label, "");
    EXPECT_FALSE(source.label(base + "/mnt/unknown/", label));

    MountTableDriveSource unreadable((root / "no-such-table").string(), byLabel().string());
    // A table that cannot be read is a failure, unlike an empty one, which still yields "/".
    EXPECT_FALSE(unreadable.roots(roots));
}

TEST(SystemDriveSourceTest, RootComesFirstAndEveryRootEndsInSlash) {
    const auto source = makeSystemDriveSource();
    std::vector<std::string> roots;
    ASSERT_TRUE(source->roots(roots));
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots.front(), "/");
    for (const std::string& root : roots) {
        EXPECT_EQ(root.back(), '/') << root;
        // What is not a folder (a file bound into a container) has no size: the panel leaves it out.
        std::uint64_t total = 0, free = 0;
        // Only this direction is checked: a root that is no folder must fail, while nothing is
        // demanded of the others.
        if (!fs::is_directory(root)) {
            EXPECT_FALSE(source->space(root, total, free)) << root;
        }
    }
    std::string label;
    // Whether the machine's root disk has a label is unknown here, so only the success of the call
    // is tested.
    EXPECT_TRUE(source->label("/", label));
}

TEST(SystemDriveSourceTest, SizesOfTheRootAreReadAndAMissingPathFails) {
    const auto source = makeSystemDriveSource();
    std::uint64_t total = 0, free = 0;
    ASSERT_TRUE(source->space("/", total, free));
    EXPECT_GT(total, 0u);
    EXPECT_LE(free, total);

    // The total is the full capacity, which stays the same between the two queries. Free space can
    // change in between, so it is only held against the total.
    EXPECT_EQ(total, fs::space("/").capacity);

    EXPECT_FALSE(source->space("/no/such/volume/here/", total, free));
}

}  // namespace
