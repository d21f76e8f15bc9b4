/*
 * Keeps each preference in a small text file of its own, as one line of a key and a number. The
 * savers build that line and replace the file; the loaders look for the same key and change the
 * caller's value only when they find an acceptable number. The two switches travel as 1 and 0, so
 * they share the number code.
 */
#include "documents/Options.h"

#include <iostream>
#include <string>

#include "platform/DurableFile.h"
#include "platform/KeyNumberFile.h"
#include "platform/Paths.h"
#include "platform/DiagnosticText.h"

namespace {

// The key is both what a saver writes and what its loader searches for, so a changed key text
// leaves the lines already on disk unread.
constexpr char lockFile[] = "src/Saves/AFKTimerPreferences.txt";
constexpr char lockKey[] = "App lock (min): ";
constexpr char clipboardFile[] = "src/Saves/ClipboardTimePreferences.txt";
constexpr char clipboardKey[] = "Clipboard erase time (sec): ";
constexpr char wrapFile[] = "src/Saves/SoftWrapPreferences.txt";
constexpr char wrapKey[] = "Soft wrap (1 on, 0 off): ";
constexpr char caretFile[] = "src/Saves/CaretPreferences.txt";
constexpr char caretKey[] = "Steady caret (1 steady, 0 blinking): ";

// The new value holds for the run even when it can't be written; the user is told why.
bool savePreference(const char* file, const char* key, std::int32_t value, std::string& whyNot, DurableIo& io) {
    // For an app lock of 5 the file holds "App lock (min): 5" and a line break.
    if (DurableFile::write(file, Paths::asTextFile(key + std::to_string(value) + "\n"), whyNot, io)) return true;
    DiagnosticText::writeLine(std::cerr, std::string("Error writing ") + file + ": " + whyNot);
    return false;
}

// A later line wins; each one found is reported. accepted says which numbers are values.
void loadPreference(const char* file, const std::string& key, std::int32_t& value,
                    bool (*accepted)(std::int32_t) = nullptr) {
    // The callback may run several times, once for each number found, so value ends as the last
    // accepted one.
    KeyNumberFile::read(file, key, [&](std::int32_t found) {
        if (accepted != nullptr && !accepted(found)) return;
        value = found;
        std::cout << key << value << '\n' << std::flush;
    });
}

}  // namespace

bool saveAutoLockMinutes(std::int32_t minutes, std::string& whyNot, DurableIo& io) {
    return savePreference(lockFile, lockKey, minutes, whyNot, io);
}
bool saveClipboardEraseSeconds(std::int32_t seconds, std::string& whyNot, DurableIo& io) {
    return savePreference(clipboardFile, clipboardKey, seconds, whyNot, io);
}
bool saveSoftWrap(bool on, std::string& whyNot, DurableIo& io) {
    return savePreference(wrapFile, wrapKey, on ? 1 : 0, whyNot, io);
}
bool saveSteadyCaret(bool on, std::string& whyNot, DurableIo& io) {
    return savePreference(caretFile, caretKey, on ? 1 : 0, whyNot, io);
}
bool saveAutoLockMinutes(std::int32_t minutes) {
    // For callers with no place to show the reason; savePreference still prints it on standard
    // error.
    std::string whyNot;
    return saveAutoLockMinutes(minutes, whyNot);
}
bool saveClipboardEraseSeconds(std::int32_t seconds) {
    std::string whyNot;
    return saveClipboardEraseSeconds(seconds, whyNot);
}
void loadAutoLockMinutes(std::int32_t& minutes) { loadPreference(lockFile, lockKey, minutes); }
void loadClipboardEraseSeconds(std::int32_t& seconds) { loadPreference(clipboardFile, clipboardKey, seconds); }
namespace {
void loadSwitch(const char* file, const char* key, bool& on) {
    // Starting from the present setting means that a missing file or a refused number gives on
    // back unchanged.
    std::int32_t value = on ? 1 : 0;
    loadPreference(file, key, value, [](std::int32_t found) { return found == 0 || found == 1; });
    on = value == 1;
}
}  // namespace

void loadSoftWrap(bool& on) { loadSwitch(wrapFile, wrapKey, on); }
void loadSteadyCaret(bool& on) { loadSwitch(caretFile, caretKey, on); }
