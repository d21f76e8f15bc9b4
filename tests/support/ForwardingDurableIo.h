#pragma once
// The system's calls, one for one: a test's stand-in derives from it and overrides only the steps
// it changes. Holding a replaced file is left to DurableIo's default (nothing held), as the
// stand-ins always had it.
#include <cstddef>
#include <string>

#include "platform/DurableIo.h"

class ForwardingDurableIo : public DurableIo {
public:
    int createTemporary(std::string& pathTemplate) override { return real.createTemporary(pathTemplate); }
    int setMode(int fd, unsigned mode) override { return real.setMode(fd, mode); }
    long write(int fd, const char* data, std::size_t size) override { return real.write(fd, data, size); }
    int flush(int fd) override { return real.flush(fd); }
    int close(int fd) override { return real.close(fd); }
    int rename(const std::string& from, const std::string& to) override { return real.rename(from, to); }
    int renameNoReplace(const std::string& from, const std::string& to) override {
        return real.renameNoReplace(from, to);
    }
    int flushFolder(const std::string& folder) override { return real.flushFolder(folder); }
    int remove(const std::string& path) override { return real.remove(path); }
    int createNew(const std::string& path) override { return real.createNew(path); }

protected:
    DurableIo& real = systemDurableIo();
};
