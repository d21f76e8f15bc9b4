#include "platform/Services.h"

#include <iostream>

#include "platform/ProcessHardening.h"

SystemServices::SystemServices()
    : shell(makeSystemShellLauncher()), keyboardLayout(makeSystemKeyboardLayout()),
      clipboard(makeSystemClipboard()),
      drives(makeSystemDriveSource()),
      directories(makeSystemDirectoryLister()),
      random(makeSystemSecureRandom()),
      wireless(makeSystemWirelessService()),
      sessionEvents(makeSystemSessionEvents()),
      screen(makeSystemScreen()) {
    ignoreFileSizeSignal();
    (void)hardenProcess(std::cerr);
}

Services SystemServices::services() {
    Services s;
    s.time = &time;
    s.shell = shell.get();
    s.keyboardLayout = keyboardLayout.get();
    s.clipboard = clipboard.get();
    s.drives = drives;
    s.directories = directories;
    s.random = random.get();
    s.wireless = wireless.get();
    s.sessionEvents = sessionEvents.get();
    s.screen = screen.get();
    s.durableIo = &systemDurableIo();
    s.threads = &systemThreadStarter();
    return s;
}
