// The mount table parser, the drive selection over what it parsed, and the escape decoders of
// mount table paths and of udev's label names, over arbitrary bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/unix/DriveSourceUnix.h"

namespace {

using fuzz::require;

bool isFieldSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The kernel's escaping of mountinfo paths (it escapes blank, tab, line feed and backslash; the
// other separators the parser splits on are escaped too, so every decoded field survives).
std::string mountEscape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (isFieldSpace(c) || c == '\\') {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
            out += octal;
        } else {
            out += c;
        }
    }
    return out;
}

// udev's escaping of label names: \xHH for the backslash and anything outside a safe set; both
// digit cases, since the decoder takes either.
std::string labelEscape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\' || c == '/' || c <= 0x20 || c >= 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, i % 2 ? "\\x%02x" : "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string mountInfoLine(const MountEntry& m) {
    return "36 35 98:0 " + mountEscape(m.fsRoot) + " " + mountEscape(m.mountPoint) + " rw,noatime master:1 - " +
           m.fsType + " " + mountEscape(m.source) + " rw\n";
}

bool sameEntry(const MountEntry& a, const MountEntry& b) {
    return a.fsRoot == b.fsRoot && a.mountPoint == b.mountPoint && a.fsType == b.fsType && a.source == b.source;
}

void checkRoots(const std::vector<MountEntry>& mounts) {
    const std::vector<std::string> roots = selectDriveRoots(mounts);
    require(!roots.empty() && roots.front() == "/", "\"/\" comes first");
    require(std::set<std::string>(roots.begin(), roots.end()).size() == roots.size(), "each root once");
    // Every other root is the mount point of a mount, in table order.
    std::size_t next = 0;
    for (std::size_t r = 1; r < roots.size(); ++r) {
        require(roots[r].size() > 1 && roots[r].front() == '/' && roots[r].back() == '/', "roots are absolute folders");
        while (next < mounts.size() && mounts[next].mountPoint + "/" != roots[r]) ++next;
        require(next < mounts.size(), "roots follow the table order");
        ++next;
    }
    // A mount is offered or not on its own merits: a shorter table gives a prefix of the roots.
    const std::vector<MountEntry> half(mounts.begin(), mounts.begin() + static_cast<std::ptrdiff_t>(mounts.size() / 2));
    const std::vector<std::string> fewer = selectDriveRoots(half);
    require(fewer.size() <= roots.size() && std::equal(fewer.begin(), fewer.end(), roots.begin()),
            "a prefix of the table gives a prefix of the roots");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::vector<MountEntry> mounts = parseMountInfo(text);
    require(mounts.size() <= static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1,
            "at most one mount per line");
    std::string rewritten;
    for (const MountEntry& m : mounts) {
        require(!m.fsType.empty() && std::none_of(m.fsType.begin(), m.fsType.end(), isFieldSpace),
                "the type is one field");
        require(!m.mountPoint.empty() && !m.fsRoot.empty() && !m.source.empty(), "no field is empty");
        rewritten += mountInfoLine(m);
    }
    // The parsed table, written out again as the kernel writes it, parses to the same table.
    const std::vector<MountEntry> again = parseMountInfo(rewritten);
    require(again.size() == mounts.size() && std::equal(again.begin(), again.end(), mounts.begin(), sameEntry),
            "parse(write(parse(x))) == parse(x)");
    checkRoots(mounts);

    const std::string mountDecoded = decodeMountEscapes(text);
    require(mountDecoded.size() <= text.size(), "decoding never lengthens");
    if (text.find('\\') == std::string::npos) require(mountDecoded == text, "text without escapes is kept");
    require(decodeMountEscapes(mountEscape(text)) == text, "mount escapes round trip");

    const std::string labelDecoded = decodeLabelEscapes(text);
    require(labelDecoded.size() <= text.size(), "decoding never lengthens");
    if (text.find('\\') == std::string::npos) require(labelDecoded == text, "text without escapes is kept");
    require(decodeLabelEscapes(labelEscape(text)) == text, "label escapes round trip");
    return 0;
}
