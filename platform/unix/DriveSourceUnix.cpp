#include "platform/unix/DriveSourceUnix.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Kernel and runtime file systems: they hold no user files, and a panel of a few tiles would
// drown in them. tmpfs is memory that is gone at shutdown (/run, /dev/shm, /tmp), overlay is a
// container's layered view (kept only when it is "/"), squashfs holds read-only package images
// (snaps, live media).
const std::set<std::string> systemFileSystems = {
    "proc",      "sysfs",    "cgroup",      "cgroup2",  "devpts",     "devtmpfs", "tmpfs",
    "ramfs",     "mqueue",   "securityfs",  "debugfs",  "tracefs",    "pstore",   "bpf",
    "autofs",    "configfs", "fusectl",     "hugetlbfs", "binfmt_misc", "nsfs",   "efivarfs",
    "rpc_pipefs", "overlay", "squashfs",    "selinuxfs", "nfsd",      "sockfs",   "pipefs",
};

// Shares from other machines are storage the user works with wherever they are mounted.
const std::set<std::string> networkFileSystems = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "virtiofs", "ceph"};

// Where users and desktop mounters put removable media and their own (e.g. fuse) mounts.
const char* const userMountDirs[] = {"/media", "/mnt", "/run/media", "/home"};

bool isUnder(const std::string& path, const std::string& dir) {
    return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/');
}

bool inUserMountDir(const std::string& path) {
    return std::any_of(std::begin(userMountDirs), std::end(userMountDirs),
                       [&](const char* dir) { return isUnder(path, dir); });
}

bool isDriveMount(const MountEntry& m) {
    if (m.mountPoint == "/") return true;
    if (systemFileSystems.count(m.fsType) != 0) return false;
    if (m.source.compare(0, 5, "/dev/") == 0) return true;
    if (networkFileSystems.count(m.fsType) != 0) return true;
    // fuse mounts and pool-backed file systems (zfs datasets and the like) only where users mount
    // their own; elsewhere they are desktop plumbing (gvfs, portals) or the system's own layout.
    return inUserMountDir(m.mountPoint);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string decodeMountEscapes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const char a = text[i + 1], b = text[i + 2], c = text[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string decodeLabelEscapes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const int high = hexValue(text[i + 2]), low = hexValue(text[i + 3]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::vector<MountEntry> parseMountInfo(const std::string& text) {
    std::vector<MountEntry> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> fields{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
        // id, parent, major:minor, root, mount point, options, optional fields..., "-", type, source, super options
        const auto separator = std::find(fields.size() > 6 ? fields.begin() + 6 : fields.end(), fields.end(), "-");
        if (fields.size() < 6 || separator == fields.end() || fields.end() - separator < 3) continue;
        MountEntry entry;
        entry.fsRoot = decodeMountEscapes(fields[3]);
        entry.mountPoint = decodeMountEscapes(fields[4]);
        entry.fsType = separator[1];
        entry.source = decodeMountEscapes(separator[2]);
        mounts.push_back(std::move(entry));
    }
    return mounts;
}

std::vector<std::string> selectDriveRoots(const std::vector<MountEntry>& mounts) {
    std::vector<std::string> roots{"/"};
    std::set<std::string> seen{"/"};
    for (const MountEntry& m : mounts) {
        if (m.mountPoint.empty() || m.mountPoint[0] != '/' || !isDriveMount(m)) continue;
        const std::string root = m.mountPoint == "/" ? "/" : m.mountPoint + "/";
        if (seen.insert(root).second) roots.push_back(root);
    }
    return roots;
}

std::string labelForDevice(const std::string& source, const std::string& byLabelDir) {
    std::error_code error;
    const fs::path device = fs::canonical(source, error);
    if (error) return {};
    for (fs::directory_iterator it(byLabelDir, error), end; !error && it != end; it.increment(error)) {
        std::error_code linkError;
        if (fs::canonical(it->path(), linkError) == device && !linkError) {
            return decodeLabelEscapes(it->path().filename().string());
        }
    }
    return {};
}

MountTableDriveSource::MountTableDriveSource(std::string mountInfoPath_, std::string byLabelDir_)
    : mountInfoPath(std::move(mountInfoPath_)), byLabelDir(std::move(byLabelDir_)) {}

bool MountTableDriveSource::roots(std::vector<std::string>& out) {
    std::ifstream in(mountInfoPath, std::ios::binary);
    if (!in) return false;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::vector<MountEntry> mounts = parseMountInfo(text);

    // A later mount on the same point hides the earlier one; the visible one names the device.
    std::map<std::string, std::string> visible;
    for (const MountEntry& m : mounts) visible[m.mountPoint == "/" ? "/" : m.mountPoint + "/"] = m.source;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        sources = std::move(visible);
    }
    out = selectDriveRoots(mounts);
    return true;
}

bool MountTableDriveSource::label(const std::string& root, std::string& out) {
    std::string source;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found = sources.find(root);
        if (found == sources.end()) return false;
        source = found->second;
    }
    out = labelForDevice(source, byLabelDir);
    return true;
}

bool MountTableDriveSource::space(const std::string& root, std::uint64_t& totalBytes, std::uint64_t& freeBytes) {
    // Containers bind single files (resolv.conf, hosts) from the host's disk: only folders can be
    // browsed, so anything else has no size to show and is left out.
    struct stat kind {};
    if (::stat(root.c_str(), &kind) != 0 || !S_ISDIR(kind.st_mode)) return false;
    struct statvfs info {};
    if (::statvfs(root.c_str(), &info) != 0) return false;
    totalBytes = static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize;
    freeBytes = static_cast<std::uint64_t>(info.f_bfree) * info.f_frsize;
    return true;
}

std::unique_ptr<DriveSource> makeSystemDriveSource() { return std::make_unique<MountTableDriveSource>(); }
