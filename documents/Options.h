#pragma once
#include <cstdint>
#include <string>

#include "platform/DurableIo.h"

// The preference files, one line "<key><value>" each, replaced whole through io on every change.
// The savers return true when the file was written; a failure keeps the old file, is reported on
// standard error and says why in whyNot (the value holds for the run).
bool saveAutoLockMinutes(std::int32_t minutes, std::string& whyNot, DurableIo& io = systemDurableIo());
bool saveClipboardEraseSeconds(std::int32_t seconds, std::string& whyNot, DurableIo& io = systemDurableIo());
// Soft wrap in the editor: "1" on, "0" off.
bool saveSoftWrap(bool on, std::string& whyNot, DurableIo& io = systemDurableIo());
// The editor's caret drawn steadily instead of blinking: "1" steady, "0" blinking.
bool saveSteadyCaret(bool on, std::string& whyNot, DurableIo& io = systemDurableIo());
bool saveAutoLockMinutes(std::int32_t minutes);
bool saveClipboardEraseSeconds(std::int32_t seconds);
// Read at start-up: every line holding the key sets the value from the number after it (a later
// line wins); a missing file or a line without a usable number leaves the value as it was.
void loadAutoLockMinutes(std::int32_t& minutes);
void loadClipboardEraseSeconds(std::int32_t& seconds);
// Only 1 and 0 are values of it; any other number leaves it as it was.
void loadSoftWrap(bool& on);
void loadSteadyCaret(bool& on);
