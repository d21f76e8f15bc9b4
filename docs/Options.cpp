/*
 * Carries two settings, the idle minutes before an unlocked vault locks and the clipboard seconds,
 * between their text files, the pop-up that edits them and, for the first, the idle check that
 * applies it. The pop-up changes the caller's integers directly, then saves the change and reports
 * the result on the status line. Both settings share one writer and one loader, told apart by file
 * and key. The pop-up's pieces belong to the menu, which keeps them far outside the window while
 * it is closed.
 */
#include "docs/Options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "app/App.h"
#include "app/Pointer.h"
#include "auth/UnlockScreen.h"
#include "docs/EditorPanel.h"
#include "docs/FileMenu.h"
#include "platform/DurableFile.h"
#include "platform/Paths.h"

namespace {

constexpr char lockFile[] = "src/Saves/AFKTimerPreferences.txt";
// The loader searches for this exact text, so changing a key leaves the values in files already
// written unread.
constexpr char lockKey[] = "App lock (min): ";
constexpr char clipboardFile[] = "src/Saves/ClipboardTimePreferences.txt";
constexpr char clipboardKey[] = "Clipboard erase time (sec): ";

const sf::Vector2f parked(999999.f, 999999.f);
const sf::Time arrowRepeat = sf::seconds(0.3f);

// The new value holds for the run even when it can't be written; the user is told why.
bool savePreference(const char* file, const char* key, std::int32_t value, std::string& whyNot, DurableIo& io) {
    if (DurableFile::write(file, Paths::asTextFile(key + std::to_string(value) + "\n"), whyNot, io)) return true;
    std::cerr << "Error writing " << file << ": " << whyNot << '\n' << std::flush;
    return false;
}

// Leading white space, an optional sign, then digits up to the first non-digit ("7abc" is 7).
// No digits, or a number an int can't hold, gives nothing.
bool parseNumber(const std::string& text, std::int32_t& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtol sets errno on failure but never clears it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    const long parsed = std::strtol(begin, &end, 10);
    // Where long has 64 bits, 3000000000 parses without ERANGE and only the int limits catch it;
    // where it has 32 bits, ERANGE does. On failure value is left untouched.
    if (end == begin || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
    value = static_cast<std::int32_t>(parsed);
    return true;
}

void loadPreference(const char* file, const std::string& key, std::int32_t& value) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // The key may stand anywhere in the line. In "App lock (min): 5" it is found at 0 and is
        // 16 characters long, so "5" is parsed; a line that ends with the key gives an empty text,
        // which parseNumber rejects.
        const std::size_t at = line.find(key);
        if (at == std::string::npos) continue;
        std::int32_t parsed = 0;
        if (!parseNumber(line.substr(at + key.size()), parsed)) continue;
        value = parsed;
        std::cout << key << value << '\n' << std::flush;
    }
}

// Only the close button and the title follow the window's width: at 1280 they get x 1230 and 640.
// The rest is fixed, each clipboard piece 175 pixels below its lock counterpart.
void placeOptionsPopup(FileMenu& menu, int width) {
    menu.optionsCloseButton.setPosition(static_cast<float>(width - 50), 40.f);
    menu.optionsTitle.setPosition(static_cast<float>(width / 2), 40.f);
    menu.optionsPanels[0].setPosition(300.f, 110.f);
    menu.optionsPanels[1].setPosition(300.f, 285.f);
    menu.lockHeading.setPosition(330.f, 130.f);
    menu.lockCaption.setPosition(330.f, 170.f);
    menu.lockValue.setPosition(330.f, 195.f);
    menu.lockMinus.setPosition(660.f, 170.f);
    menu.lockPlus.setPosition(710.f, 170.f);
    menu.clipboardHeading.setPosition(330.f, 305.f);
    menu.clipboardCaption.setPosition(330.f, 345.f);
    menu.clipboardValue.setPosition(330.f, 370.f);
    menu.clipboardMinus.setPosition(660.f, 345.f);
    menu.clipboardPlus.setPosition(710.f, 345.f);
}

}  // namespace

void checkAutoLock(Clock& idleClock, std::int32_t& stage, UnlockScreen& unlockScreen, bool& keyActivity,
                   bool& pointerMoved, std::int32_t& autoLockMinutes, bool& adapterDisconnected, bool& reconnectDone,
                   bool& guardArmed, bool& guardDone) {
    // Comes before the stage test so that typing the password counts as activity too; otherwise a
    // vault unlocked after a long wait could lock again at once.
    if (keyActivity || pointerMoved) idleClock.restart();
    // In double, so no number of minutes wraps round into a limit that has already passed.
    const double idleSeconds = static_cast<double>(idleClock.getElapsedTime().asMicroseconds()) / 1e6;
    // At 5 minutes the limit is 300 s, and the first check past it locks.
    if (stage != 2 || !(idleSeconds > static_cast<double>(autoLockMinutes) * 60.0)) return;

    stage = 1;
    unlockScreen.typedPassword.clear();
    unlockScreen.maskedPassword.clear();
    unlockScreen.typedText.setString(unlockScreen.maskedPassword + "_");
    adapterDisconnected = false;
    reconnectDone = false;
    guardArmed = false;
    guardDone = false;
}

void FileMenu::parkOptionsPopup() {
    // A new piece belongs both here and in placeOptionsPopup; left out here, it would stay in the
    // window after closing.
    sf::Transformable* const pieces[] = {
        &optionsCloseButton, &optionsTitle,     &optionsPanels[0], &optionsPanels[1], &lockHeading,
        &lockCaption,        &lockValue,        &lockMinus,        &lockPlus,         &clipboardHeading,
        &clipboardCaption,   &clipboardValue,   &clipboardMinus,   &clipboardPlus,
    };
    for (sf::Transformable* piece : pieces) piece->setPosition(parked);
}

void updateOptionsPopup(FileMenu& menu, App& app, const sf::RectangleShape& pointerRect, std::int32_t stage,
                        EditorPanel& editor, std::int32_t& autoLockMinutes, bool& editorOpen, bool& optionsOpen,
                        bool& generatorOpen, bool& exportOpen, std::int32_t& clipboardEraseSeconds,
                        bool& donateOpen) {
    if (stage != 2 || !app.hasFocus()) return;
    const bool down = app.leftButtonDown();
    if (hits(pointerRect, menu.icons[FileMenu::optionsIcon]) && down) {
        optionsOpen = true;
        generatorOpen = false;
    }
    if (hits(pointerRect, menu.optionsCloseButton) && down) optionsOpen = false;
    if (!optionsOpen) {
        // Set on every frame the pop-up is closed, so code that wants the editor disabled for
        // another reason has to run after this call.
        editor.editorEnabled = true;
        menu.parkOptionsPopup();
        return;
    }

    // Repeated on every open frame, so a form or panel flag set elsewhere does not outlast this
    // call. generatorOpen differs: only a press on the options icon clears it.
    menu.newFileFormOpen = false;
    menu.createRequested = false;
    menu.deleteDialogOpen = false;
    menu.deleteConfirmed = false;
    editor.editorEnabled = false;
    editorOpen = false;
    exportOpen = false;
    // The pop-up covers the same area as the donate panel; both drawn at once overlap.
    donateOpen = false;
    // Placed before the arrows are tested, because on the opening frame they may still be parked.
    placeOptionsPopup(menu, app.windowSize().x);
    for (sf::Sprite* arrow : {&menu.lockMinus, &menu.lockPlus, &menu.clipboardMinus, &menu.clipboardPlus}) {
        tintByHover(*arrow, pointerRect);
    }

    // One shared clock: holding the button over any arrow changes one value once per 0.3 s.
    const auto clicked = [&](const sf::Sprite& arrow) {
        if (!hits(pointerRect, arrow) || !down || menu.buttonClock.getElapsedTime() <= arrowRepeat) return false;
        menu.buttonClock.restart();
        return true;
    };
    DurableIo& files = *app.services.durableIo;
    // whyNot has to come in by reference: the save runs as the first argument of the same call,
    // and the body reads the reason only after that. A copy could be made before the save has
    // filled it.
    const auto tell = [&app](bool stored, const char* what, const std::string& whyNot) {
        if (stored) {
            app.status.done(std::string("Saved the ") + what);
        } else {
            app.status.failed(std::string("Not saved: the ") + what + " holds for this run only; " + whyNot);
        }
    };
    std::string whyNot;
    // clicked runs first, so a press at 1 minute still restarts the shared clock, but the value
    // stays 1 and nothing is written.
    if (clicked(menu.lockMinus) && autoLockMinutes > 1) {
        --autoLockMinutes;
        tell(saveAutoLockMinutes(autoLockMinutes, whyNot, files), "auto-lock time", whyNot);
    }
    // No upper limit but the int's own.
    if (clicked(menu.lockPlus) && autoLockMinutes < INT_MAX) {
        ++autoLockMinutes;
        tell(saveAutoLockMinutes(autoLockMinutes, whyNot, files), "auto-lock time", whyNot);
    }
    if (clicked(menu.clipboardMinus) && clipboardEraseSeconds > 1) {
        --clipboardEraseSeconds;
        tell(saveClipboardEraseSeconds(clipboardEraseSeconds, whyNot, files), "clipboard erase time", whyNot);
    }
    if (clicked(menu.clipboardPlus) && clipboardEraseSeconds < INT_MAX) {
        ++clipboardEraseSeconds;
        tell(saveClipboardEraseSeconds(clipboardEraseSeconds, whyNot, files), "clipboard erase time", whyNot);
    }
    menu.lockValue.setString(std::to_string(autoLockMinutes) + " min");
    menu.clipboardValue.setString(std::to_string(clipboardEraseSeconds) + " sec");
}

bool saveAutoLockMinutes(std::int32_t minutes, std::string& whyNot, DurableIo& io) {
    return savePreference(lockFile, lockKey, minutes, whyNot, io);
}
bool saveClipboardEraseSeconds(std::int32_t seconds, std::string& whyNot, DurableIo& io) {
    return savePreference(clipboardFile, clipboardKey, seconds, whyNot, io);
}
bool saveAutoLockMinutes(std::int32_t minutes) {
    std::string whyNot;
    // The reason is dropped here; savePreference has already put it on standard error.
    return saveAutoLockMinutes(minutes, whyNot);
}
bool saveClipboardEraseSeconds(std::int32_t seconds) {
    std::string whyNot;
    return saveClipboardEraseSeconds(seconds, whyNot);
}
void loadAutoLockMinutes(std::int32_t& minutes) { loadPreference(lockFile, lockKey, minutes); }
void loadClipboardEraseSeconds(std::int32_t& seconds) { loadPreference(clipboardFile, clipboardKey, seconds); }
