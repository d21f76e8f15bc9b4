#pragma once
#include <cstddef>
#include <string>

// Replacing a whole file so that it ends up either completely new or untouched: the content goes
// to a temporary file in the target's folder first and only a finished, flushed file is moved
// into place. Failures come back as a line of text naming the file and the reason.
namespace DurableFile {

// Creates a temporary file beside target, writes content and flushes it to the disk. An existing
// target's permission bits are carried over. On failure nothing is left behind.
[[nodiscard]] bool stage(const std::string& target, const std::string& content, std::string& tempPath,
                         std::string& error);

// Renames the staged file over target, replacing what is there, and flushes the folder.
[[nodiscard]] bool replace(const std::string& tempPath, const std::string& target, std::string& error);

enum class Placement { placed, targetExists, failed };
// Moves the staged file to target only while no file of that name exists; the test and the move
// are one step, so a file that appears in between is never replaced.
[[nodiscard]] Placement placeNew(const std::string& tempPath, const std::string& target, std::string& error);

// Removes a staged file that was not moved into place.
void discard(const std::string& tempPath);

// Stages content and moves it over target; on failure nothing new is left behind.
[[nodiscard]] bool write(const std::string& target, const std::string& content, std::string& error);

enum class ReadResult { read, missing, notRegular, tooLarge, failed };
// Reads a regular file whole (a link is followed to its file), never more than maxBytes + 1
// bytes of it. Anything else that can carry a name (a FIFO, a socket, a device, a folder) is
// refused without being read, so it can neither block the caller nor fill its memory. On any
// result but read, content is left empty and error says why.
[[nodiscard]] ReadResult readRegular(const std::string& path, std::size_t maxBytes, std::string& content,
                                     std::string& error);

}  // namespace DurableFile
