// The monitor's work area and DPI as Windows gives them, and a DPI change followed as a resize.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include <SFML/Window/Event.hpp>
#include <SFML/Window/Window.hpp>

#include "platform/Screen.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

TEST(ScreenWin32Test, WorkAreaAndScaleAreTheMonitorsAndADpiChangeResizesTheWindow) {
    const std::unique_ptr<ScreenInfo> screen = makeSystemScreen();
    const ScreenFacts before = screen->beforeWindow();
    RECT workArea{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0));
    EXPECT_EQ(before.workArea, sf::IntRect(workArea.left, workArea.top, workArea.right - workArea.left,
                                           workArea.bottom - workArea.top));
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    const float systemDpi = static_cast<float>(GetDeviceCaps(dc, LOGPIXELSY));
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(before.scale, usableScale(systemDpi / 96.f));

    sf::Window window(sf::VideoMode(640, 400), "screen");
    const ScreenFacts on = screen->of(window);
    EXPECT_GE(on.scale, 1.f);
    EXPECT_GT(on.workArea.width, 0);
    sf::Event event{};
    while (window.pollEvent(event)) {
    }
    screen->follow(window);
    screen->follow(window);  // once is enough; a second changes nothing
    // Windows' message for a window moved to a 150% monitor, with the rectangle it suggests.
    RECT suggested{50, 60, 50 + 960, 60 + 600};
    SendMessageW(window.getSystemHandle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    bool resized = false;
    while (window.pollEvent(event)) resized = resized || event.type == sf::Event::Resized;
    EXPECT_TRUE(resized);
    RECT outer{};
    ASSERT_TRUE(GetWindowRect(window.getSystemHandle(), &outer));
    EXPECT_EQ(outer.right - outer.left, 960);
    EXPECT_EQ(outer.bottom - outer.top, 600);
    // Other messages still reach SFML's procedure.
    window.close();
    EXPECT_FALSE(window.isOpen());
}
