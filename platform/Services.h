#pragma once
#include <memory>

#include "platform/Background.h"
#include "platform/Clipboard.h"
#include "platform/DirectoryLister.h"
#include "platform/DriveSource.h"
#include "platform/DurableIo.h"
#include "platform/Input.h"
#include "platform/KeyboardLayout.h"
#include "platform/Screen.h"
#include "platform/SecureRandom.h"
#include "platform/SessionEvents.h"
#include "platform/ShellLauncher.h"
#include "platform/TimeSource.h"
#include "platform/WirelessService.h"

// The operating-system services the App uses. The program passes the real ones;
// tests swap in scripted stand-ins one by one.
struct Services {
    // Keys, buttons, pointer and focus a benchmark scripts as levels. Null, as in the program and
    // the frame tests: the App tracks them from the window's events.
    Input* input = nullptr;
    TimeSource* time = nullptr;
    ShellLauncher* shell = nullptr;
    KeyboardLayout* keyboardLayout = nullptr;
    Clipboard* clipboard = nullptr;
    // Shared: their helper threads keep them alive, even past the App and main when a volume
    // never answers.
    std::shared_ptr<DriveSource> drives;
    std::shared_ptr<DirectoryLister> directories;
    SecureRandom* random = nullptr;
    WirelessService* wireless = nullptr;
    SessionEvents* sessionEvents = nullptr;
    // The work area and scale the window is sized and laid out by.
    ScreenInfo* screen = nullptr;
    // Every save, export and preference write goes through it. The system's calls unless a test
    // swaps in one that fails on purpose.
    DurableIo* durableIo = &systemDurableIo();
    // Starts the App's helper threads (listings, volume sizes, the unlock check, exports, the
    // preference write); a test's may refuse or hold them.
    ThreadStarter* threads = &systemThreadStarter();
};

// Owns the real implementations. Building it sets what the process needs before anything is
// written or read: a write past the file-size limit fails instead of ending the vault, and
// other programs can't read the vault's memory (hardenProcess).
class SystemServices {
public:
    SystemServices();
    [[nodiscard]] Services services();

private:
    SteadyTime time;
    std::unique_ptr<ShellLauncher> shell;
    std::unique_ptr<KeyboardLayout> keyboardLayout;
    std::unique_ptr<Clipboard> clipboard;
    std::shared_ptr<DriveSource> drives;
    std::shared_ptr<DirectoryLister> directories;
    std::unique_ptr<SecureRandom> random;
    std::unique_ptr<WirelessService> wireless;
    std::unique_ptr<SessionEvents> sessionEvents;
    std::unique_ptr<ScreenInfo> screen;
};
