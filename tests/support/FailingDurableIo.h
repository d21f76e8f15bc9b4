#pragma once
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/DurableIo.h"

// Makes the system's calls but fails one step of one durable write on purpose: the create, a
// write once some bytes of the file are written (the write that reaches that count is cut short
// there, the next one fails, as on a disk that fills up), the flush, the close, the rename (either
// kind) or the folder flush. Durable writes are counted from 1 within what the test runs (a login
// record is two: the record, then the stage file). Also counts the bytes each file was given.
class FailingDurableIo final : public DurableIo {
public:
    enum class Step { none, create, write, flush, close, rename, flushFolder };
    struct Fault {
        Step step = Step::none;
        int file = 1;
        std::size_t afterBytes = 0;  // write: how much of the file is written before it fails
        int error = EIO;
    };

    // Fails nothing: counts bytes and watches renames only.
    FailingDurableIo() : real(systemDurableIo()) {}
    explicit FailingDurableIo(Fault fault, DurableIo& real = systemDurableIo()) : fault(fault), real(real) {}

    int createTemporary(std::string& pathTemplate) override {
        ++files;
        bytesPerFile.push_back(0);
        if (failsNow(Step::create)) return -1;
        return real.createTemporary(pathTemplate);
    }
    int setMode(int fd, unsigned mode) override { return real.setMode(fd, mode); }
    long write(int fd, const char* data, std::size_t size) override {
        std::size_t& written = bytesPerFile.back();
        if (fault.step == Step::write && files == fault.file) {
            const std::size_t allowed = fault.afterBytes > written ? fault.afterBytes - written : 0;
            if (allowed == 0) return fail();
            size = std::min(size, allowed);
        }
        const long n = real.write(fd, data, size);
        if (n > 0) written += static_cast<std::size_t>(n);
        return n;
    }
    int flush(int fd) override { return failsNow(Step::flush) ? -1 : real.flush(fd); }
    int close(int fd) override {
        // The descriptor goes away even when close reports an error.
        const int result = real.close(fd);
        return failsNow(Step::close) ? -1 : result;
    }
    int rename(const std::string& from, const std::string& to) override {
        if (beforeRename) beforeRename(from);
        return failsNow(Step::rename) ? -1 : real.rename(from, to);
    }
    int renameNoReplace(const std::string& from, const std::string& to) override {
        if (beforeRename) beforeRename(from);
        return failsNow(Step::rename) ? -1 : real.renameNoReplace(from, to);
    }
    int flushFolder(const std::string& folder) override {
        return failsNow(Step::flushFolder) ? -1 : real.flushFolder(folder);
    }
    int remove(const std::string& path) override { return real.remove(path); }
    int createNew(const std::string& path) override { return real.createNew(path); }
    int holdReplaced(const std::string& path) override { return real.holdReplaced(path); }
    void letGo(int held) override { real.letGo(held); }

    Fault fault;
    // True once the fault has struck.
    bool fired = false;
    int files = 0;
    std::vector<std::size_t> bytesPerFile;
    // Sees the staged file just before it is moved into place.
    std::function<void(const std::string& stagedPath)> beforeRename;

private:
    bool failsNow(Step step) {
        if (fault.step != step || files != fault.file || fired) return false;
        fail();
        return true;
    }
    int fail() {
        fired = true;
        errno = fault.error;
        return -1;
    }

    DurableIo& real;
};
