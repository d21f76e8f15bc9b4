#pragma once
// The "Options" pop-up, opened from the tool bar: arrows that change the auto-lock minutes and
// the clipboard erase seconds, and a check box that turns the editor's soft wrap on and off, each
// change written to its preference file. Owns its drawables.
#include <array>
#include <chrono>
#include <cstdint>
#include <future>
#include <string>

#include <SFML/Graphics.hpp>

#include "platform/TimeSource.h"

struct ContentPanels;
class DurableIo;
struct Frame;
class Keystrokes;
class StatusLine;
class ThreadStarter;
class Style;

class OptionsPopup {
public:
    // Sprites and texts point into style and the pop-up's own panel picture; style must outlive
    // the pop-up.
    OptionsPopup(const TimeSource& time, const Style& style);
    // Sprites point at the pop-up's own texture.
    OptionsPopup(const OptionsPopup&) = delete;
    OptionsPopup& operator=(const OptionsPopup&) = delete;

    // Opens the pop-up over the content area, closing what it covers, laid out at once.
    void open(ContentPanels& panels, int width);
    // While open, the editor stays hidden (it follows panels.optionsOpen) and the App keeps the
    // menu's form and dialog closed. Changes autoLockMinutes, clipboardEraseSeconds and softWrap at once;
    // each change's flushed write runs on a helper thread (the value and the io, which must
    // outlive it, are all it uses). Runs only while the vault is in use (unlocked, its window
    // focused); the App checks that. Escape closes it, as its close button does.
    void update(const Frame& frame, Keystrokes& keys, ContentPanels& panels, std::int32_t& autoLockMinutes,
                std::int32_t& clipboardEraseSeconds, bool& softWrap, DurableIo& files, ThreadStarter& threads);
    // The panels go below the tool bar's form and dialog, the rest above them.
    void drawPanels(sf::RenderTarget& target) const;
    // Reports the writes that are done and starts the ones queued behind them. The App calls it in
    // every frame, so an outcome that comes after a lock is still shown.
    void takeWrites(StatusLine& status);
    // A preference write under way.
    [[nodiscard]] bool writing() const;
    // Waits up to within for the writes under way; true when they are done. The frame never
    // calls it; tests do, to see the outcome taken in the next frame.
    [[nodiscard]] bool settleWrites(std::chrono::milliseconds within) const;
    void draw(sf::RenderTarget& target) const;
    // Moves every piece off-screen, where it neither shows nor is hit.
    void park();

    sf::Sprite optionsCloseButton;
    sf::Text optionsTitle;
    std::array<sf::Sprite, 3> optionsPanels;
    sf::Text lockHeading;
    sf::Text lockCaption;
    sf::Text lockValue;
    sf::Sprite lockMinus;
    sf::Sprite lockPlus;
    sf::Text clipboardHeading;
    sf::Text clipboardCaption;
    sf::Text clipboardValue;
    sf::Sprite clipboardMinus;
    sf::Sprite clipboardPlus;
    sf::Text wrapHeading;
    sf::Text wrapCaption;
    sf::Text wrapValue;
    sf::Sprite wrapBox;

private:
    void place(int width);

    enum class Preference { autoLock, clipboardErase, softWrap };
    struct Written {
        bool stored = false;
        std::string whyNot;
    };
    struct Write {
        std::future<Written> reply;
        bool queued = false;
        std::int32_t queuedValue = 0;
        ThreadStarter* threads = nullptr;
        DurableIo* files = nullptr;
    };
    // Writes value to its file on a helper, or after the write of it under way.
    void save(ThreadStarter& threads, DurableIo& files, Preference which, std::int32_t value);
    // Starts the write of value on a helper.
    void beginWrite(ThreadStarter& threads, DurableIo& files, Preference which, std::int32_t value);
    std::array<Write, 3> writes;

    // An arrow held down changes its value again every 0.3 s, for as long as the press that
    // began on it lasts and the pointer stays on it.
    Clock arrowClock;
    const sf::Sprite* heldArrow = nullptr;
};
