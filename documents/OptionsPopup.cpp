/*
 * Shows the settings over the content area and turns presses there into changed values and written
 * preference files. In each frame update changes the caller's values at once and passes every
 * change to save, which starts a write or, while one for the same preference is under way, queues
 * the value. takeWrites collects the finished writes, reports them and starts what was queued, so
 * a queued value reaches its file only if takeWrites keeps being called. The write slots are
 * touched on the calling thread alone; a helper works with copies of the value and a pointer to
 * the io.
 */
#include "documents/OptionsPopup.h"

#include <climits>
#include <string>
#include <utility>

#include "ui/ContentPanels.h"
#include "ui/Frame.h"
#include "ui/Keystrokes.h"
#include "ui/Pointer.h"
#include "ui/StatusLine.h"
#include "ui/Style.h"
#include "ui/Shown.h"
#include "documents/Options.h"
#include "platform/Background.h"
#include "ui/SharpText.h"

namespace {

const sf::Time arrowRepeat = sf::seconds(0.3f);

}  // namespace

OptionsPopup::OptionsPopup(const TimeSource& time, const Style& style) : arrowClock(time) {
    const sf::Font& font = style.font;

    style.pictures.put(optionsCloseButton, Picture::close);
    setUpText(optionsTitle, font, "Options", 30, sf::Color::White);
    for (sf::Sprite& panel : optionsPanels) style.pictures.put(panel, Picture::optionsPanel);
    const sf::Color captionWhite(255, 255, 255, 200);
    const sf::Color valueGreen(26, 188, 156, 200);
    setUpText(lockHeading, font, "App lock", 30, sf::Color::White);
    setUpText(lockCaption, font, "The app will auto lock after : ", 20, captionWhite);
    // The value texts stay empty here, as update fills them from the settings in every frame the
    // pop-up is open.
    setUpText(lockValue, font, "", 20, valueGreen);
    setUpText(clipboardHeading, font, "Clipboard erase", 30, sf::Color::White);
    setUpText(clipboardCaption, font, "The clipboard will clear after : ", 20, captionWhite);
    setUpText(clipboardValue, font, "", 20, valueGreen);
    setUpText(wrapHeading, font, "Soft wrap", 30, sf::Color::White);
    setUpText(wrapCaption, font, "Long lines wrap in the editor : ", 20, captionWhite);
    setUpText(wrapValue, font, "", 20, valueGreen);
    setUpText(caretCaption, font, "The caret blinks : ", 20, captionWhite);
    setUpText(caretValue, font, "", 20, valueGreen);
    for (sf::Sprite* box : {&wrapBox, &caretBox}) style.pictures.put(*box, Picture::checkBox, SheetFrame::ticked);
    for (sf::Sprite* arrow : {&lockMinus, &clipboardMinus}) style.pictures.put(*arrow, Picture::arrows, SheetFrame::minus);
    for (sf::Sprite* arrow : {&lockPlus, &clipboardPlus}) style.pictures.put(*arrow, Picture::arrows, SheetFrame::plus);
    // The pop-up starts closed, so its pieces must be out of the pointer's reach from the first
    // frame.
    park();
}

void OptionsPopup::park() {
    sf::Transformable* const pieces[] = {
        &optionsCloseButton, &optionsTitle,     &optionsPanels[0], &optionsPanels[1], &optionsPanels[2],
        &lockHeading,        &lockCaption,      &lockValue,        &lockMinus,        &lockPlus,
        &clipboardHeading,   &clipboardCaption, &clipboardValue,   &clipboardMinus,   &clipboardPlus,
        &wrapHeading,        &wrapCaption,      &wrapValue,        &wrapBox,          &caretCaption,
        &caretValue,         &caretBox,
    };
    for (sf::Transformable* piece : pieces) piece->setPosition(Parked::far, Parked::far);
}

// Only the close button and the title follow the window's width; the panels and their contents
// stand at fixed places from the left. update calls this in every open frame, which also carries a
// resized window through.
void OptionsPopup::place(int width) {
    optionsCloseButton.setPosition(static_cast<float>(width - 50), 40.f);
    optionsTitle.setPosition(static_cast<float>(width / 2), 40.f);
    optionsPanels[0].setPosition(300.f, 110.f);
    optionsPanels[1].setPosition(300.f, 285.f);
    lockHeading.setPosition(330.f, 130.f);
    lockCaption.setPosition(330.f, 170.f);
    lockValue.setPosition(330.f, 195.f);
    lockMinus.setPosition(660.f, 170.f);
    lockPlus.setPosition(710.f, 170.f);
    clipboardHeading.setPosition(330.f, 305.f);
    clipboardCaption.setPosition(330.f, 345.f);
    clipboardValue.setPosition(330.f, 370.f);
    clipboardMinus.setPosition(660.f, 345.f);
    clipboardPlus.setPosition(710.f, 345.f);
    optionsPanels[2].setPosition(300.f, 460.f);
    wrapHeading.setPosition(330.f, 480.f);
    wrapCaption.setPosition(330.f, 520.f);
    wrapValue.setPosition(330.f, 545.f);
    wrapBox.setPosition(715.f, 522.f);
    caretCaption.setPosition(330.f, 573.f);
    caretValue.setPosition(330.f, 597.f);
    caretBox.setPosition(715.f, 575.f);
}

void OptionsPopup::open(ContentPanels& panels, int width) {
    panels.open(ContentPanels::options);
    // What it covers closes in the frame it was asked for, and it shows in that frame.
    panels.keepOthersClosed(ContentPanels::options);
    place(width);
}

void OptionsPopup::update(const Frame& frame, Keystrokes& keys, ContentPanels& panels, std::int32_t& autoLockMinutes,
                          std::int32_t& clipboardEraseSeconds, bool& softWrap, bool& steadyCaret, DurableIo& files,
                          ThreadStarter& threads) {
    const sf::RectangleShape& pointerRect = frame.pointerRect;
    // Escape is taken from the keystrokes only while the pop-up is open and its close button was
    // not pressed, so a closed pop-up leaves the key for others.
    if (panels.optionsOpen && (frame.pressedOn(optionsCloseButton) || keys.take(sf::Keyboard::Escape))) {
        panels.optionsOpen = false;
    }
    // Letting go anywhere ends the repeat. Without this, a later press that began elsewhere and
    // slid onto the arrow would go on changing the value.
    if (!frame.held()) heldArrow = nullptr;
    if (!panels.optionsOpen) {
        // Closing drops the held arrow too, so a pop-up opened again under the same press does not
        // resume counting.
        heldArrow = nullptr;
        park();
        return;
    }

    // The pop-up covers the area of the editor, the export pop-up and the donate panel.
    panels.keepOthersClosed(ContentPanels::options);
    place(frame.windowSize().x);
    for (sf::Sprite* arrow : {&lockMinus, &lockPlus, &clipboardMinus, &clipboardPlus}) tintByHover(*arrow, pointerRect);

    // A press on an arrow changes its value at once, and again every 0.3 s while it is held there.
    const auto clicked = [&](const sf::Sprite& arrow) {
        // A fresh press answers true and becomes the held arrow. After that the same arrow answers
        // true only with the pointer on it and more than 0.3 s on the clock, which then restarts.
        // An arrow held for one second thus changes its value at the press and about three times
        // more, at the first frame past each interval. One clock serves all arrows, since only one
        // can be held.
        if (frame.pressedOn(arrow)) {
            heldArrow = &arrow;
        } else if (heldArrow != &arrow || !hits(pointerRect, arrow) || arrowClock.getElapsedTime() <= arrowRepeat) {
            return false;
        }
        arrowClock.restart();
        return true;
    };
    // clicked stands first because it also records the press and restarts the clock, even when the
    // limit then blocks the change. The value stops at 1, and a blocked step starts no write.
    if (clicked(lockMinus) && autoLockMinutes > 1) save(threads, files, Preference::autoLock, --autoLockMinutes);
    // No upper limit but the int's own.
    if (clicked(lockPlus) && autoLockMinutes < INT_MAX) save(threads, files, Preference::autoLock, ++autoLockMinutes);
    if (clicked(clipboardMinus) && clipboardEraseSeconds > 1) {
        save(threads, files, Preference::clipboardErase, --clipboardEraseSeconds);
    }
    if (clicked(clipboardPlus) && clipboardEraseSeconds < INT_MAX) {
        save(threads, files, Preference::clipboardErase, ++clipboardEraseSeconds);
    }
    // One change per press, however long it is held.
    if (frame.pressedOn(wrapBox)) {
        softWrap = !softWrap;
        save(threads, files, Preference::softWrap, softWrap ? 1 : 0);
    }
    if (frame.pressedOn(caretBox)) {
        steadyCaret = !steadyCaret;
        save(threads, files, Preference::steadyCaret, steadyCaret ? 1 : 0);
    }
    // The texts and boxes are set after the presses are handled, so a change shows in the same
    // frame.
    lockValue.setString(std::to_string(autoLockMinutes) + " min");
    clipboardValue.setString(std::to_string(clipboardEraseSeconds) + " sec");
    wrapValue.setString(softWrap ? "on" : "off");
    showFrame(wrapBox, softWrap ? SheetFrame::ticked : SheetFrame::empty);
    caretValue.setString(steadyCaret ? "no, steady" : "yes");
    // The caption asks whether the caret blinks, so the tick is the reverse of steadyCaret.
    showFrame(caretBox, steadyCaret ? SheetFrame::empty : SheetFrame::ticked);
}

bool OptionsPopup::writing() const {
    for (const Write& w : writes) {
        // A future is valid from the start of a write until takeWrites has taken its result, so a
        // finished write that is not yet reported counts as well.
        if (w.reply.valid()) return true;
    }
    return false;
}

bool OptionsPopup::settleWrites(std::chrono::milliseconds within) const {
    for (const Write& w : writes) {
        // The limit applies to each wait in turn, so several slow writes can together take longer
        // than within. The first one not ready ends the check. Results are left in place for
        // takeWrites.
        if (w.reply.valid() && w.reply.wait_for(within) != std::future_status::ready) return false;
    }
    return true;
}

void OptionsPopup::save(ThreadStarter& threads, DurableIo& files, Preference which, std::int32_t value) {
    Write& w = writes[static_cast<std::size_t>(which)];
    // One write per preference at a time keeps an older value from landing in the file after a
    // newer one. With 5 being written, steps to 6 and 7 leave only 7 queued, and 6 is never
    // written.
    if (w.reply.valid()) {
        // Written once the one under way is done; only the latest value counts.
        w.queued = true;
        w.queuedValue = value;
        return;
    }
    beginWrite(threads, files, which, value);
}

void OptionsPopup::beginWrite(ThreadStarter& threads, DurableIo& files, Preference which, std::int32_t value) {
    DurableIo* io = &files;
    // The job captures no this, only the value, the preference and the io pointer, so it does not
    // touch the pop-up's members while the frame goes on using them.
    const auto job = [which, value, io] {
        Written written;
        switch (which) {
            case Preference::autoLock: written.stored = saveAutoLockMinutes(value, written.whyNot, *io); break;
            case Preference::clipboardErase:
                written.stored = saveClipboardEraseSeconds(value, written.whyNot, *io);
                break;
            case Preference::softWrap: written.stored = saveSoftWrap(value != 0, written.whyNot, *io); break;
            case Preference::steadyCaret: written.stored = saveSteadyCaret(value != 0, written.whyNot, *io); break;
        }
        return written;
    };
    Write& w = writes[static_cast<std::size_t>(which)];
    // A queued write goes the same way.
    w.threads = &threads;
    w.files = &files;
    w.reply = Background::run(threads, job);
    // An invalid future means that no helper took the job. It then runs here, holding up the
    // frame, and its result goes into a ready future so that takeWrites handles both cases alike.
    if (w.reply.valid()) return;
    std::promise<Written> now;
    now.set_value(job());
    w.reply = now.get_future();
}

void OptionsPopup::takeWrites(StatusLine& status) {
    for (std::size_t i = 0; i < writes.size(); ++i) {
        Write& w = writes[i];
        // The zero wait only asks whether the result is there, so a slow disk does not hold up the
        // frame.
        if (!w.reply.valid() || w.reply.wait_for(std::chrono::seconds(0)) != std::future_status::ready) continue;
        // Taking the result also makes the future invalid, which frees the slot for the next
        // write.
        const Written written = w.reply.get();
        // Indexed by the same i as the write slots, so the names must stay in the order of
        // Preference.
        const char* const names[] = {"auto-lock time", "clipboard erase time", "soft wrap setting", "caret setting"};
        const char* what = names[i];
        if (written.stored) {
            status.done(std::string("Saved the ") + what);
        } else {
            status.failed(std::string("Not saved: the ") + what + " holds for this run only; " + written.whyNot);
        }
        // The queued mark is cleared as it is read; left set, it would write the same value again
        // after every finished write. The queued write gets its own report once it is done.
        if (std::exchange(w.queued, false)) beginWrite(*w.threads, *w.files, static_cast<Preference>(i), w.queuedValue);
    }
}

void OptionsPopup::drawPanels(sf::RenderTarget& target) const {
    for (const sf::Sprite& panel : optionsPanels) drawShown(target, panel);
}

void OptionsPopup::draw(sf::RenderTarget& target) const {
    drawEachShown(target, optionsTitle, lockHeading, lockCaption, lockValue, clipboardHeading, clipboardCaption,
                  clipboardValue, lockMinus, lockPlus, clipboardMinus, clipboardPlus, wrapHeading, wrapCaption, wrapValue,
                  wrapBox, caretCaption, caretValue, caretBox,
                  optionsCloseButton);
}
