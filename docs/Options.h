#pragma once
#include <cstdint>
#include <string>

#include <SFML/Graphics/RectangleShape.hpp>

#include "platform/DurableIo.h"
#include "platform/TimeSource.h"

class App;
class EditorPanel;
class FileMenu;
class UnlockScreen;

// Returns an unlocked vault to the locked stage once no held key and no pointer movement has been
// seen for autoLockMinutes minutes. Runs every frame, in every stage.
void checkAutoLock(Clock& idleClock, std::int32_t& stage, UnlockScreen& unlockScreen, bool& keyActivity,
                   bool& pointerMoved, std::int32_t& autoLockMinutes, bool& adapterDisconnected, bool& reconnectDone,
                   bool& guardArmed, bool& guardDone);

// The "Options" pop-up: arrows that change the lock minutes and the clipboard seconds, each change
// written to its preference file. Its drawables belong to the FileMenu.
void updateOptionsPopup(FileMenu& menu, App& app, const sf::RectangleShape& pointerRect, std::int32_t stage,
                        EditorPanel& editor, std::int32_t& autoLockMinutes, bool& editorOpen, bool& optionsOpen,
                        bool& generatorOpen, bool& exportOpen, std::int32_t& clipboardEraseSeconds,
                        bool& donateOpen);

// The preference files, one line "<key><value>" each, replaced whole through io on every change.
// The savers return true when the file was written; a failure keeps the old file, is reported on
// standard error and says why in whyNot (the value holds for the run).
bool saveAutoLockMinutes(std::int32_t minutes, std::string& whyNot, DurableIo& io = systemDurableIo());
bool saveClipboardEraseSeconds(std::int32_t seconds, std::string& whyNot, DurableIo& io = systemDurableIo());
bool saveAutoLockMinutes(std::int32_t minutes);
bool saveClipboardEraseSeconds(std::int32_t seconds);
// Read at start-up: every line holding the key sets the value from the number after it (a later
// line wins); a missing file or a line without a usable number leaves the value as it was.
void loadAutoLockMinutes(std::int32_t& minutes);
void loadClipboardEraseSeconds(std::int32_t& seconds);
