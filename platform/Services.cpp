#include "platform/Services.h"

SystemServices::SystemServices()
    : shell(makeSystemShellLauncher()), keyboardLayout(makeSystemKeyboardLayout()),
      clipboard(makeSystemClipboard()),
      drives(makeSystemDriveSource()),
      directories(makeSystemDirectoryLister()),
      random(makeSystemSecureRandom()),
      wireless(makeSystemWirelessService()) {
    ignoreFileSizeSignal();
}

Services SystemServices::services() {
    Services s;
    s.input = &input;
    s.time = &time;
    s.shell = shell.get();
    s.keyboardLayout = keyboardLayout.get();
    s.clipboard = clipboard.get();
    s.drives = drives;
    s.directories = directories;
    s.random = random.get();
    s.wireless = wireless.get();
    s.durableIo = &systemDurableIo();
    return s;
}
