// Waits on the calling thread's message queue, where Windows delivers the input of the windows
// that thread made (SFML's window lives on the frame thread).
#include "platform/WindowWait.h"

#include <windows.h>

bool waitForWindowInput(const sf::Window& /*window*/, sf::Time timeout) {
    const sf::Int64 micros = timeout.asMicroseconds() > 0 ? timeout.asMicroseconds() : 0;
    // Rounded up: a wait of less than a millisecond would otherwise not wait at all.
    const DWORD millis = static_cast<DWORD>((micros + 999) / 1000);
    // MWMO_INPUTAVAILABLE: input that arrived while the caller was still busy also ends the wait.
    ::MsgWaitForMultipleObjectsEx(0, nullptr, millis, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    return true;
}
