#include "platform/Services.h"

SystemServices::SystemServices()
    : shell(makeSystemShellLauncher()), keyboardLayout(makeSystemKeyboardLayout()) {}

Services SystemServices::services() {
    Services s;
    s.input = &input;
    s.time = &time;
    s.shell = shell.get();
    s.keyboardLayout = keyboardLayout.get();
    return s;
}
