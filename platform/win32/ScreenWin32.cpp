// Windows' answers: the monitor's work area (rcWork, without the taskbar) and its DPI / 96. The
// program is per-monitor aware (its manifest), so a window's DPI is its monitor's and follows it
// when the window moves to another monitor: the App asks again at the resize that comes with it.
#include <windows.h>

#include <SFML/Window/Window.hpp>

#include "platform/Screen.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace {

// The window's procedure before follow() put dpiFollower in front of it, kept on the window.
constexpr const wchar_t* previousProcedure = L"Larkvane.ScreenWin32.previous";

// SFML's window procedure knows nothing of WM_DPICHANGED; taking the size Windows suggests
// makes the resize SFML reports, at which the App asks for the new scale.
LRESULT CALLBACK dpiFollower(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto previous = reinterpret_cast<WNDPROC>(GetPropW(window, previousProcedure));
    if (message == WM_DPICHANGED && lParam != 0) {
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    if (message == WM_NCDESTROY) {
        RemovePropW(window, previousProcedure);
        if (previous != nullptr) SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    }
    return previous != nullptr ? CallWindowProcW(previous, window, message, wParam, lParam)
                               : DefWindowProcW(window, message, wParam, lParam);
}

sf::IntRect workAreaOf(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) {
        RECT area{};
        if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return sf::IntRect(0, 0, 1920, 1080);
        info.rcWork = area;
    }
    return sf::IntRect(info.rcWork.left, info.rcWork.top, info.rcWork.right - info.rcWork.left,
                       info.rcWork.bottom - info.rcWork.top);
}

// The system's DPI: what a new window on the primary monitor gets.
float systemScale() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return 1.f;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return usableScale(static_cast<float>(dpi) / 96.f);
}

class ScreenWin32 final : public ScreenInfo {
public:
    ScreenWin32() {
        // Windows 10 1607 and later; looked up so that the program still starts where it is missing.
        const HMODULE user32 = GetModuleHandleW(L"user32.dll");
        if (user32 != nullptr) {
            dpiForWindow = reinterpret_cast<DpiForWindow>(reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
        }
    }

    ScreenFacts beforeWindow() override {
        ScreenFacts facts;
        POINT pointer{};
        const HMONITOR monitor = MonitorFromPoint(GetCursorPos(&pointer) ? pointer : POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        facts.workArea = workAreaOf(monitor);
        facts.scale = systemScale();
        return facts;
    }

    ScreenFacts of(const sf::Window& window) override {
        const HWND handle = window.getSystemHandle();
        ScreenFacts facts;
        facts.workArea = workAreaOf(MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST));
        const UINT dpi = dpiForWindow != nullptr && handle != nullptr ? dpiForWindow(handle) : 0;
        facts.scale = dpi > 0 ? usableScale(static_cast<float>(dpi) / 96.f) : systemScale();
        return facts;
    }

    void follow(sf::Window& window) override {
        const HWND handle = window.getSystemHandle();
        if (handle == nullptr || GetPropW(handle, previousProcedure) != nullptr) return;
        const LONG_PTR previous = GetWindowLongPtrW(handle, GWLP_WNDPROC);
        if (previous == 0 || !SetPropW(handle, previousProcedure, reinterpret_cast<HANDLE>(previous))) return;
        SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&dpiFollower));
    }

private:
    using DpiForWindow = UINT(WINAPI*)(HWND);
    DpiForWindow dpiForWindow = nullptr;
};

}  // namespace

std::unique_ptr<ScreenInfo> makeSystemScreen() { return std::make_unique<ScreenWin32>(); }
