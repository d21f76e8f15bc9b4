// The user leaving the machine, as Windows announces it to a message-only window of this layer:
// WM_WTSSESSION_CHANGE with WTS_SESSION_LOCK (WTSRegisterSessionNotification) and
// WM_POWERBROADCAST with PBT_APMSUSPEND (RegisterSuspendResumeNotification: message-only
// windows get no broadcasts). The window is made on the frame thread, so its messages arrive in
// that thread's queue: they end the loop's wait (MsgWaitForMultipleObjectsEx) by themselves, and
// SFML's event pump dispatches them along with the vault window's; the calls below pump the
// window's own messages too, never waiting. A registration Windows refuses is written once on
// standard error; the other goes on.
// Leaves out: holding off the suspend until the frame that locks has run (Windows gives
// PBT_APMSUSPEND handlers about two seconds, and the frame follows at once).
#include <windows.h>

#include <wtsapi32.h>

#include <iostream>

#include "platform/SessionEvents.h"

namespace {

constexpr const wchar_t* kClassName = L"LarkvaneSessionEvents";

class WindowsSessionEvents final : public SessionEvents {
public:
    WindowsSessionEvents() {
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = receive;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kClassName;
        // A second instance (tests) finds the class registered already.
        if (::RegisterClassExW(&windowClass) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            std::cerr << "Session locks and suspend are not watched (RegisterClassEx: error " << ::GetLastError()
                      << ")\n";
            return;
        }
        window = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
        if (window == nullptr) {
            std::cerr << "Session locks and suspend are not watched (CreateWindowEx: error " << ::GetLastError()
                      << ")\n";
            return;
        }
        sessionRegistered = ::WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION) != 0;
        if (!sessionRegistered) {
            std::cerr << "Session locks are not watched (WTSRegisterSessionNotification: error " << ::GetLastError()
                      << ")\n";
        }
        suspendNotification = ::RegisterSuspendResumeNotification(window, DEVICE_NOTIFY_WINDOW_HANDLE);
        if (suspendNotification == nullptr) {
            std::cerr << "Suspend is not watched (RegisterSuspendResumeNotification: error " << ::GetLastError()
                      << ")\n";
        }
    }
    WindowsSessionEvents(const WindowsSessionEvents&) = delete;
    WindowsSessionEvents& operator=(const WindowsSessionEvents&) = delete;
    ~WindowsSessionEvents() override {
        if (suspendNotification != nullptr) ::UnregisterSuspendResumeNotification(suspendNotification);
        if (sessionRegistered) ::WTSUnRegisterSessionNotification(window);
        if (window != nullptr) ::DestroyWindow(window);
    }

    int takeLockRequests() override {
        pump();
        const int taken = requests;
        requests = 0;
        return taken;
    }
    bool lockRequestPending() override {
        pump();
        return requests > 0;
    }
    // Nothing to do: a message to this layer's window ends the frame thread's wait by itself.
    void wakeWindow(sf::WindowHandle) override {}

private:
    void pump() {
        if (window == nullptr) return;
        MSG message;
        while (::PeekMessageW(&message, window, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    }

    static LRESULT CALLBACK receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
        }
        auto* self = reinterpret_cast<WindowsSessionEvents*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr) {
            if (message == WM_WTSSESSION_CHANGE && wParam == WTS_SESSION_LOCK) ++self->requests;
            if (message == WM_POWERBROADCAST) {
                if (wParam == PBT_APMSUSPEND) ++self->requests;
                return TRUE;
            }
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window = nullptr;
    bool sessionRegistered = false;
    HPOWERNOTIFY suspendNotification = nullptr;
    int requests = 0;  // the frame thread's, like the window
};

}  // namespace

std::unique_ptr<SessionEvents> makeSystemSessionEvents() { return std::make_unique<WindowsSessionEvents>(); }
