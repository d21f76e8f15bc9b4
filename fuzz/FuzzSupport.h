#pragma once
// Shared by the fuzz targets: a broken property aborts with a message, so libFuzzer keeps the
// input that broke it; the code under test reports failures on the standard streams, which the
// targets silence so millions of runs do not flood the log; readers that take fixed paths
// relative to the working directory run inside a scratch folder.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <string>

namespace fuzz {

inline void require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}

// Discards everything (std::cout and std::cerr point here while fuzzing).
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

inline void silenceStandardStreams() {
    static NullBuffer sink;
    std::cout.rdbuf(&sink);
    std::cerr.rdbuf(&sink);
}

// A folder with src/Saves in it, made once per process. Each input enters it and leaves it
// again, so libFuzzer's own relative paths (corpus, crash files) keep meaning what they meant.
class Scratch {
public:
    Scratch() {
        std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/larkvane-fuzz.XXXXXX";
        require(::mkdtemp(pattern.data()) != nullptr, "scratch folder created");
        path = pattern;
        std::string saves = path + "/src";
        require(::mkdir(saves.c_str(), 0700) == 0, "scratch src created");
        saves += "/Saves";
        require(::mkdir(saves.c_str(), 0700) == 0, "scratch src/Saves created");
        home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        require(home >= 0, "working directory opened");
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        ::close(home);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // Runs body with the scratch folder as working directory.
    template <typename Body>
    void run(Body&& body) {
        require(::chdir(path.c_str()) == 0, "entered the scratch folder");
        body();
        require(::fchdir(home) == 0, "left the scratch folder");
    }

    std::string path;

private:
    int home = -1;
};

// Replaces a file (relative to the working directory) with bytes. The old file is removed first:
// truncating one makes ext4 flush it on close, which would slow each run a hundredfold.
// A 32-bit value taken from the input's first bytes, so round trips cover every number.
inline std::int32_t valueFrom(const std::string& bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return static_cast<std::int32_t>(value);
}

inline void writeFile(const char* name, const std::string& bytes) {
    ::unlink(name);
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    require(static_cast<bool>(out.flush()), "scratch file written");
}

}  // namespace fuzz
