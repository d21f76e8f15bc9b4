#pragma once
// The steps of a durable write that differ by operating system, used by platform/DurableFile.cpp
// and implemented once per system beside the system's readRegular (DurableFile<System>.cpp).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/DurableFile.h"

namespace DurableFile::System {

// The folder that holds path: "." for a bare name; a root keeps its separator.
[[nodiscard]] std::string folderOf(const std::string& path);
// What follows path's last separator.
[[nodiscard]] std::string nameOf(const std::string& path);
// The file a write to target replaces: target itself, or, where replacing a link would turn it
// into a file, the file the link leads to.
[[nodiscard]] std::string placeOf(const std::string& target);
// The longest start of name that is at most units long and ends where a character ends: units
// are the system's for file names (UTF-16 units on Windows, bytes elsewhere).
[[nodiscard]] std::string namePrefix(const std::string& name, std::size_t units);
// A regular file in target's folder under one of target's backup names (isBackupNameOf), as a
// path; empty when there is none.
[[nodiscard]] std::string findBackup(const std::string& target);
// Removes what interrupted earlier writes of target left: files under one of target's own
// temporary names (isTemporaryNameOf) that the system lets this user take away. Nothing else is
// touched, whatever its name.
void removeStaleTemporaries(const std::string& target, DurableIo& io);
// Closes a held folder (HeldFile::folder).
void releaseFolder(std::intptr_t folder);
// The reading half of readRegular, for a caller that opened file itself and checked it is a
// regular file of size bytes: reads it whole, never more than maxBytes + 1 bytes, and closes
// file (a descriptor, or a HANDLE on Windows). content is kept until the file is read into it,
// and left empty on any result but read; error says why.
[[nodiscard]] ReadResult readOpened(std::intptr_t file, std::uint64_t size, const std::string& path,
                                    std::size_t maxBytes, std::string& content, std::string& error);
// Gives the new file fd target's read and write permission bits, where the system has them.
void keepPermissions(const std::string& target, int fd, DurableIo& io);

}  // namespace DurableFile::System
