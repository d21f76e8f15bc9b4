#pragma once
#include <cstddef>
#include <string>

#include "platform/Background.h"

// The file-system calls a durable write is made of, behind one seam so that tests can make any
// one of them fail. Each does what the system call of the same purpose does: failures return -1
// and leave the reason in errno; a write may write fewer bytes than asked.
class DurableIo {
public:
    virtual ~DurableIo() = default;

    // Creates and opens a new file from pathTemplate, whose last six characters are XXXXXX and
    // become the file's own; returns the descriptor.
    virtual int createTemporary(std::string& pathTemplate) = 0;
    virtual int setMode(int fd, unsigned mode) = 0;
    // Returns the number of bytes written.
    virtual long write(int fd, const char* data, std::size_t size) = 0;
    // Flushes the file's content to the disk.
    virtual int flush(int fd) = 0;
    virtual int close(int fd) = 0;
    // Moves from over to, replacing a file of that name.
    virtual int rename(const std::string& from, const std::string& to) = 0;
    // Moves from to to only while no file named to exists; the test and the move are one step.
    // Fails with EEXIST when the name is taken.
    virtual int renameNoReplace(const std::string& from, const std::string& to) = 0;
    // Flushes a folder's entries to the disk, so a rename in it survives a power failure. A file
    // system that can't flush folders, or a folder that can't be opened, counts as done.
    virtual int flushFolder(const std::string& folder) = 0;
    // Removes a file; never a folder.
    virtual int remove(const std::string& path) = 0;
    // Creates an empty file at path only while no file of that name exists; the test and the
    // creation are one step. Fails with EEXIST when the name is taken. The file is this user's
    // alone whatever the umask (mode 0600; on Windows the vault folder's access list where the
    // folder's own would let others write).
    virtual int createNew(const std::string& path) = 0;

    // Holds on to the file at path before it is replaced, so that the replacement does not free
    // it: freeing a large file's space (with a discard, on disks mounted to ask for one) would
    // hold up the rename. Returns a handle, or -1 when nothing is held. letGo frees what was held
    // without waiting for it. An io that holds nothing loses nothing.
    virtual int holdReplaced(const std::string& /*path*/) { return -1; }
    virtual void letGo(int /*held*/) {}

    // Starts the helper threads a save uses beside its writes (the read-back, the side work) and
    // the draft store's; a test's io may refuse them.
    ThreadStarter* threads = &systemThreadStarter();
};

// The operating system's own calls; stateless, shared by the whole process.
DurableIo& systemDurableIo();

// A write past the process's file-size limit then fails with EFBIG instead of ending the process
// with a signal. Called once at start-up.
void ignoreFileSizeSignal();
