// The Windows wait: MsgWaitForMultipleObjectsEx on the calling thread's message queue, where
// Windows delivers the input of the windows that thread made (SFML's window lives on the frame
// thread), and on an event other threads set to wake the loop. An uncovered window gets WM_PAINT,
// which ends the wait too (QS_PAINT is part of QS_ALLINPUT); the loop then draws a frame.
#include "platform/WindowWait.h"

#include <windows.h>

#include <algorithm>

namespace {
// A longer wait is cut here; the caller waits again.
constexpr sf::Int64 longestWaitMicros = sf::Int64{3600} * 1000000;

bool paintPending() { return (HIWORD(::GetQueueStatus(QS_PAINT)) & QS_PAINT) != 0; }
}  // namespace

struct WindowWait::Wake {
    // Auto-reset: each wake ends one wait.
    HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    Wake() = default;
    Wake(const Wake&) = delete;
    Wake& operator=(const Wake&) = delete;
    ~Wake() {
        if (event != nullptr) ::CloseHandle(event);
    }
    void signal() const {
        if (event != nullptr) ::SetEvent(event);
    }
};

struct WindowWait::System {};

WindowWait::WindowWait() : woken(std::make_shared<Wake>()), system(std::make_unique<System>()) {}

WindowWait::~WindowWait() = default;

// The paint messages of the thread's windows reach its queue without being asked for.
void WindowWait::watch(sf::WindowHandle /*window*/) {}

void WindowWait::wake() { woken->signal(); }

std::function<void()> WindowWait::waker() const {
    return [wake = woken] { wake->signal(); };
}

WindowWait::Ended WindowWait::wait(const sf::Window& /*window*/, sf::Time timeout) {
    if (paintPending()) return Ended::redraw;
    const sf::Int64 micros = std::clamp<sf::Int64>(timeout.asMicroseconds(), 0, longestWaitMicros);
    // Rounded up: a wait of less than a millisecond would otherwise not wait at all.
    const DWORD millis = static_cast<DWORD>((micros + 999) / 1000);
    const DWORD handles = woken->event != nullptr ? 1 : 0;
    // MWMO_INPUTAVAILABLE: input that arrived while the caller was still busy also ends the wait.
    const DWORD ended =
        ::MsgWaitForMultipleObjectsEx(handles, &woken->event, millis, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (handles == 1 && ended == WAIT_OBJECT_0) return Ended::redraw;
    if (ended == WAIT_TIMEOUT) return Ended::timeout;
    return paintPending() ? Ended::redraw : Ended::input;
}
