#include "browser/FileListPanel.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include "ui/Frame.h"
#include "ui/Keystrokes.h"
#include "ui/Pictures.h"
#include "ui/StatusLine.h"
#include "browser/BrowserState.h"
#include "documents/DocumentState.h"
#include "ui/Pointer.h"
#include "ui/Requests.h"
#include "ui/DisplayText.h"
#include "documents/UnsavedChanges.h"
#include "platform/Paths.h"
#include "platform/DiagnosticText.h"
#include "ui/SharpText.h"

namespace {

constexpr float rowPitch = FileListPanel::rowPitch;
constexpr float boxAboveText = 10.f;
constexpr float firstRowTextY = FileListPanel::firstBoxTop + boxAboveText;
constexpr float textX = 70.f;
constexpr float boxX = textX - 57.f;
constexpr float iconX = 30.f;
constexpr float firstRowIconY = 375.f;
constexpr sf::Int64 appearStepMicroseconds = 50000;
constexpr float viewportTop = 380.f;
constexpr float leastThumb = 24.f;
// Typing that pauses longer than this starts a new name.
const sf::Time typeAheadPause = sf::seconds(1.f);

char folded(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// name starts with prefix, ASCII letters in either case.
bool startsWith(const std::string& name, std::string_view prefix) {
    if (prefix.size() > name.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (folded(name[i]) != folded(prefix[i])) return false;
    }
    return true;
}

// The same character typed again and again ("sss"): a step through the names it starts.
// The first character's UTF-8 bytes: up to the next lead byte.
std::string_view firstCharacter(std::string_view text) {
    std::size_t unit = 1;
    while (unit < text.size() && (static_cast<unsigned char>(text[unit]) & 0xC0) == 0x80) ++unit;
    return text.substr(0, unit);
}

bool oneCharacterRepeated(std::string_view text) {
    const std::size_t unit = firstCharacter(text).size();
    if (text.size() < 2 * unit || text.size() % unit != 0) return false;
    for (std::size_t at = unit; at < text.size(); at += unit) {
        if (text.compare(at, unit, text.substr(0, unit)) != 0) return false;
    }
    return true;
}

// Row r's offset from the first row, with the scroll offset; exact in double for any count.
float rowOffset(std::size_t row, std::int32_t scroll) {
    return static_cast<float>(static_cast<double>(row) * rowPitch + scroll);
}

}  // namespace

IconSet::IconSet(const Pictures& pictures_) : pictures(&pictures_) {}

void IconSet::put(sf::Sprite& icon, IconRole role) const {
    // The frames on the sheet, left to right.
    enum SheetIcon : int { folder, up, audio, program, text, video, image, table, document };
    SheetIcon frame = folder;
    switch (role) {
        case IconRole::Up: frame = up; break;
        case IconRole::Audio: frame = audio; break;
        case IconRole::Program: frame = program; break;
        case IconRole::Text: frame = text; break;
        case IconRole::Table: frame = table; break;
        case IconRole::Video: frame = video; break;
        case IconRole::Image: frame = image; break;
        case IconRole::Document: frame = document; break;
        case IconRole::Folder: break;
    }
    pictures->put(icon, Picture::fileIcons, frame);
}

FileEntry::FileEntry(std::string name_, EntryKind kind_, const TimeSource& time)
    : name(std::move(name_)), kind(kind_), appearClock(time) {}

FileListPanel::FileListPanel(const TimeSource& time_, ShellLauncher& shell, const FallbackFonts& fallbacks_,
                             const Pictures& pictures_)
    : pictures(&pictures_), time(&time_), shell(&shell), fallbacks(&fallbacks_) {
    font.loadFromFile("src/Fonts/thick3.ttf");
    counterText.setFont(font);
    counterText.setCharacterSize(16);
    counterText.setFillColor(sf::Color::White);
    counterText.setPosition(10.f, 630.f);
    viewport.setSize(sf::Vector2f(270.f, 230.f));
    viewport.setPosition(5.f, 380.f);
    viewport.setFillColor(sf::Color(255, 0, 0, 100));
    notAnsweringText.setFont(font);
    notAnsweringText.setString("Not answering");
    notAnsweringText.setCharacterSize(16);
    notAnsweringText.setFillColor(sf::Color::White);
    notAnsweringText.setPosition(textX, firstRowTextY);
    scrollTrack.setFillColor(sf::Color(255, 255, 255, 40));
    scrollThumb.setFillColor(sf::Color(255, 255, 255, 170));
    selectionMark.setFillColor(sf::Color::Transparent);
    selectionMark.setOutlineThickness(2.f);
}

void FileListPanel::appendEntry(ListedRow& row, const IconSet& icons) {
    entries.emplace_back(std::move(row.name), row.kind, *time);
    FileEntry& entry = entries.back();

    entry.displayText.setFont(font, *fallbacks);
    entry.displayText.setString(row.shown);
    entry.displayText.setCharacterSize(16);
    entry.displayText.setFillColor(sf::Color::White);
    entry.displayText.setOutlineThickness(0.f);

    pictures->put(entry.selectBox, Picture::rowHighlight);
    icons.put(entry.icon, ruleOf(row.kind).icon);
}

void FileListPanel::refresh(const Frame& frame, BrowserState& browser, const IconSet& icons, StatusLine& status,
                            const std::shared_ptr<DirectoryLister>& lister) {
    entries.reserve(140);
    takeArrived(frame, browser, icons, status);
    startRequested(frame, browser, status, lister);
}

void FileListPanel::takeArrived(const Frame& frame, BrowserState& browser, const IconSet& icons, StatusLine& status) {
    const sf::Time now = frame.time().now();
    ListedFolder arrived;
    if (listing.take(arrived)) {
        show(arrived, browser, icons, status);
    } else if (listing.becameOverdue(now)) {
        // Rows still shown are of a folder that no longer answers. It is not asked again until
        // the user asks; its answer is still shown if it comes.
        clearRows(browser.entryCount);
        notAnswering = true;
        request.overdue = true;
        DiagnosticText::writeLine(std::cerr, "Folder not answering: " + listing.path());
        status.failed("Not answering: " + listing.path());
    }
}

void FileListPanel::startRequested(const Frame& frame, BrowserState& browser, StatusLine& status,
                                   const std::shared_ptr<DirectoryLister>& lister) {
    const bool requested = (browser.pathChanged && browser.pathText != lastListedPath) || browser.reloadListing;
    if (!requested) return;
    request = Request{browser.pathChanged, browser.reloadListing, showNextListingAtOnce, false};
    browser.pathChanged = false;
    browser.reloadListing = false;
    showNextListingAtOnce = false;
    notAnswering = false;
    if (!listing.readFolder(lister, browser.pathText, frame.time().now())) {
        DiagnosticText::writeLine(std::cerr, "Cannot list " + browser.pathText + ": no helper thread could be started");
        status.failed("Not listed, no thread could be started: " + browser.pathText);
    }
}

void FileListPanel::show(ListedFolder& folder, BrowserState& browser, const IconSet& icons, StatusLine& status) {
    const bool wasOverdue = request.overdue;
    notAnswering = false;
    // The path field was edited since: these rows would be joined with another folder's path.
    if (browser.pathText != folder.path) return;
    if (!folder.listed) {
        // A folder that is there but can't be read says why, once; one that isn't there is a path
        // still being typed.
        const std::string failure = folder.path + '\n' + folder.whyNot;
        if (!folder.whyNot.empty() && failure != reportedFailure) {
            DiagnosticText::writeLine(std::cerr, "Cannot list " + folder.path + ": " + folder.whyNot);
            // The folder by its name: a deep one's path would fill the line.
            std::string shown = folder.path;
            while (shown.size() > 1 && (shown.back() == '/' || shown.back() == '\\')) shown.pop_back();
            status.failed("Not listed: " + Paths::fileName(shown) + ": " + folder.whyNot);
        }
        reportedFailure = failure;
        // A path that can't be listed keeps its request standing, so it is tried again, unless
        // it stopped answering first.
        if (wasOverdue) return;
        browser.pathChanged = browser.pathChanged || request.pathChanged;
        browser.reloadListing = browser.reloadListing || request.reloadListing;
        showNextListingAtOnce = showNextListingAtOnce || request.atOnce;
        return;
    }
    reportedFailure.clear();
    clearRows(browser.entryCount);
    entries.reserve(folder.rows.size());
    for (ListedRow& row : folder.rows) {
        appendEntry(row, icons);
        if (ruleOf(row.kind).counted) ++browser.entryCount;
    }
    // A folder typed without its final "/" is shown, and joined with its entries, as a folder.
    browser.pathText = Paths::asFolder(browser.pathText);
    lastListedPath = browser.pathText;
    appearAtOnce = request.atOnce;
    if (!selectAfter.name.empty() && Paths::asFolder(selectAfter.path) == browser.pathText) {
        for (std::size_t r = 0; r < entries.size(); ++r) {
            if (entries[r].name == selectAfter.name) select(r, browser.fileScroll);
        }
    }
    selectAfter = {};
    if (wasOverdue) status.done("Listed at last: " + browser.pathText);
}

void FileListPanel::clearRows(std::int32_t& entryCount) {
    entries.clear();
    entryCount = 0;
    selected.reset();
    draggingThumb = false;
}

void FileListPanel::clear(std::int32_t& entryCount) {
    clearRows(entryCount);
    listing.forget();
    notAnswering = false;
}

bool FileListPanel::openEntry(BrowserState& browser, const OpenTargets& targets, const std::string& name,
                              EntryKind kind) {
    switch (ruleOf(kind).open) {
        case OpenAction::EnterFolder:
            // ".." is appended like any name; the path is not shortened.
            browser.pathText = Paths::asFolder(Paths::join(browser.pathText, name));
            clear(browser.entryCount);
            browser.pathChanged = true;
            browser.fileScroll = 0;
            targets.editorOpen = false;
            targets.document.close();
            return true;
        case OpenAction::WithAssociation:
            shell->openWithAssociation(browser.pathText, name);
            browser.pathChanged = false;
            targets.editorOpen = false;
            targets.document.close();
            return false;
        case OpenAction::StartProgram: startProgram(browser, targets, browser.pathText, name); return false;
        case OpenAction::AskThenStart:
            // Nothing starts, and nothing closes, until the user says Yes.
            targets.requests.startProgram = Requests::StartProgram{browser.pathText, name};
            browser.pathChanged = false;
            return false;
        case OpenAction::EncryptedDocument:
        case OpenAction::PlainTable: break;
    }
    targets.requests.openDocument = Requests::OpenDocument{Paths::join(browser.pathText, name), name, kind};
    browser.pathChanged = false;
    return false;
}

void FileListPanel::startProgram(BrowserState& browser, const OpenTargets& targets, const std::string& directory,
                                 const std::string& name) {
    shell->startProgram(directory, name);
    browser.pathChanged = false;
    browser.fileScroll = 0;
    targets.editorOpen = false;
    targets.document.close();
}

FileListPanel::RowRange FileListPanel::candidateRows(std::int32_t scroll) const {
    const sf::FloatRect area = viewport.getGlobalBounds();
    const double boxHeight = Pictures::file(Picture::rowHighlight).frameSize.y;
    const double firstBoxTop = firstRowTextY - boxAboveText + static_cast<double>(scroll);
    // Box r spans [firstBoxTop + 36 r, + boxHeight]; one row of slack on either side.
    const double first = std::floor((area.top - boxHeight - firstBoxTop) / rowPitch) - 1.0;
    const double last = std::floor((area.top + area.height - firstBoxTop) / rowPitch) + 2.0;
    const auto clampRow = [this](double row) {
        if (row <= 0.0) return std::size_t{0};
        if (row >= static_cast<double>(entries.size())) return entries.size();
        return static_cast<std::size_t>(row);
    };
    return {clampRow(first), clampRow(last)};
}

void FileListPanel::placeRow(std::size_t row, std::int32_t scroll) {
    FileEntry& entry = entries[row];
    const float offset = rowOffset(row, scroll);
    entry.displayText.setPosition(textX, firstRowTextY + offset);
    entry.selectBox.setPosition(boxX, firstRowTextY + offset - boxAboveText);
    entry.icon.setPosition(iconX, firstRowIconY + offset);
}

std::size_t FileListPanel::visibleRows() const {
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::max(viewport.getSize().y, 0.f) / rowPitch));
}

void FileListPanel::setTop(std::size_t top, std::int32_t& fileScroll) const {
    const std::size_t visible = visibleRows();
    const std::size_t last = entries.size() > visible ? entries.size() - visible : 0;
    fileScroll = -static_cast<std::int32_t>(std::min(top, last)) * scrollPitch;
}

void FileListPanel::select(std::size_t row, std::int32_t& fileScroll) {
    if (row >= entries.size()) return;
    selected = row;
    const std::size_t top = topRow(fileScroll);
    const std::size_t visible = visibleRows();
    if (row < top) setTop(row, fileScroll);
    if (row >= top + visible) setTop(row + 1 - visible, fileScroll);
}

void FileListPanel::scroll(const Frame& frame, std::int32_t notch, std::int32_t& fileScroll) const {
    if (notch == 0 || entries.empty()) return;
    if (!hits(frame.pointerRect, viewport) && !(barShown() && hits(frame.pointerRect, scrollTrack))) return;
    const std::size_t step = wheelRows(visibleRows());
    const std::size_t top = topRow(fileScroll);
    setTop(notch > 0 ? top - std::min(top, step) : top + step, fileScroll);
}

void FileListPanel::layOut(const Frame& frame, std::int32_t scroll) {
    const int height = frame.windowSize().y;
    viewport.setSize(sf::Vector2f(270.f, static_cast<float>(std::max(height - 560, 0))));
    counterText.setPosition(10.f, static_cast<float>(height - 150));
    const float trackHeight = viewport.getSize().y;
    scrollTrack.setPosition(barLeft, viewportTop);
    scrollTrack.setSize(sf::Vector2f(barWidth, trackHeight));
    const std::size_t visible = visibleRows();
    const std::size_t count = std::max(entries.size(), visible);
    const float thumbHeight =
        std::min(trackHeight, std::max(leastThumb, trackHeight * static_cast<float>(visible) / static_cast<float>(count)));
    const std::size_t lastTop = count - visible;
    const float share = lastTop == 0 ? 0.f
                                     : static_cast<float>(std::min(topRow(scroll), lastTop)) / static_cast<float>(lastTop);
    scrollThumb.setPosition(barLeft, viewportTop + (trackHeight - thumbHeight) * share);
    scrollThumb.setSize(sf::Vector2f(barWidth, thumbHeight));
}

bool FileListPanel::updateBar(const Frame& frame, std::int32_t& fileScroll, bool asking) {
    if (!frame.held()) draggingThumb = false;
    if (!barShown()) {
        draggingThumb = false;
        return false;
    }
    bool pressedOnBar = false;
    for (const PointerButtons::Press& press : frame.buttons.thisFrame()) {
        if (asking || !frame.hasFocus() || press.button != sf::Mouse::Left) continue;
        if (!hits(pointerBox(press.position), scrollTrack.getGlobalBounds())) continue;
        pressedOnBar = true;
        const sf::FloatRect thumb = scrollThumb.getGlobalBounds();
        if (press.position.y >= thumb.top && press.position.y < thumb.top + thumb.height) {
            draggingThumb = true;
            thumbGrab = press.position.y - thumb.top;
        } else {
            // A press in the track pages toward it.
            const std::size_t top = topRow(fileScroll);
            const std::size_t page = visibleRows();
            setTop(press.position.y < thumb.top ? top - std::min(top, page) : top + page, fileScroll);
        }
    }
    if (draggingThumb) {
        const float span = scrollTrack.getSize().y - scrollThumb.getSize().y;
        const std::size_t lastTop = entries.size() - visibleRows();
        const float wanted = frame.pointerRect.getPosition().y - thumbGrab - viewportTop;
        const float share = span > 0.f ? std::clamp(wanted / span, 0.f, 1.f) : 0.f;
        setTop(static_cast<std::size_t>(std::lround(share * static_cast<float>(lastTop))), fileScroll);
    }
    return pressedOnBar;
}

bool FileListPanel::actOn(std::size_t row, BrowserState& browser, const OpenTargets& targets) {
    for (FileEntry& each : entries) each.appearClock.restart();
    appearAtOnce = false;
    const FileEntry& entry = entries[row];
    DiagnosticText::writeLine(std::cout, "Row acted on: " + entry.name + " (" + ruleOf(entry.kind).typeLabel + ")");
    // Copies: entering a folder empties the list, and an open that waits for the user's
    // answer about unsaved edits runs in a later frame.
    const std::string name = entry.name;
    const EntryKind kind = entry.kind;
    // The question about starting comes first: a No keeps the edits as they are.
    if (targets.document.unsaved() && ruleOf(kind).open != OpenAction::AskThenStart) {
        const OpenAction action = ruleOf(kind).open;
        if (action == OpenAction::EncryptedDocument || action == OpenAction::PlainTable) {
            // The App asks about the edits before it opens the document.
            targets.requests.openDocument = Requests::OpenDocument{Paths::join(browser.pathText, name), name, kind};
        } else {
            targets.unsaved.proceed(targets.document, [this, &browser, targets, name, kind] {
                openEntry(browser, targets, name, kind);
            });
        }
        return true;
    }
    return openEntry(browser, targets, name, kind);
}

void FileListPanel::typeAhead(std::string_view text, sf::Time now, std::int32_t& fileScroll) {
    if (text.empty()) return;
    if (!typedBefore || now - lastTyped > typeAheadPause) typedPrefix.clear();
    typedBefore = true;
    lastTyped = now;
    typedPrefix.append(text);
    const std::string_view prefix = typedPrefix.view();
    for (std::size_t r = 0; r < entries.size(); ++r) {
        if (startsWith(entries[r].name, prefix)) {
            select(r, fileScroll);
            return;
        }
    }
    if (!oneCharacterRepeated(prefix)) return;
    // "sss": the next row after the selection that starts with "s", round the end.
    const std::string_view letter = firstCharacter(prefix);
    const std::size_t count = entries.size();
    const std::size_t from = selected ? *selected + 1 : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t r = (from + i) % count;
        if (startsWith(entries[r].name, letter)) {
            select(r, fileScroll);
            return;
        }
    }
}

void FileListPanel::takeKeys(const Frame& frame, BrowserState& browser, const OpenTargets& targets,
                             const Keystrokes& keys) {
    using Key = sf::Keyboard::Key;
    const std::string_view typed = keys.text().view();
    std::size_t done = 0;
    const auto typeUpTo = [&](std::size_t end) {
        if (end <= done) return;
        typeAhead(typed.substr(done, end - done), frame.time().now(), browser.fileScroll);
        done = end;
    };
    for (const Keystroke& press : keys.keys()) {
        typeUpTo(std::min(press.textBefore, typed.size()));
        if (press.control || press.alt || entries.empty()) continue;
        const std::size_t last = entries.size() - 1;
        const std::size_t top = std::min(topRow(browser.fileScroll), last);
        const std::size_t visible = visibleRows();
        const std::size_t bottom = std::min(top + visible - 1, last);
        // Without a selection a move starts from the view: down and Page Down into its first and
        // last row, up and Page Up likewise.
        std::optional<std::size_t> to;
        switch (press.key) {
            case Key::Down: to = selected ? std::min(*selected + 1, last) : top; break;
            case Key::Up: to = selected ? *selected - std::min<std::size_t>(*selected, 1) : bottom; break;
            case Key::PageDown: to = selected ? std::min(*selected + visible, last) : bottom; break;
            case Key::PageUp: to = selected ? *selected - std::min(*selected, visible) : top; break;
            case Key::Home: to = 0; break;
            case Key::End: to = last; break;
            case Key::Enter:
                typedPrefix.clear();
                if (selected && *selected <= last) actOn(*selected, browser, targets);
                continue;
            case Key::BackSpace: {
                typedPrefix.clear();
                const auto up = std::find_if(entries.begin(), entries.end(),
                                             [](const FileEntry& e) { return e.name == ".."; });
                if (up == entries.end()) continue;
                std::string left = browser.pathText;
                while (left.size() > 1 && (left.back() == '/' || left.back() == '\\')) left.pop_back();
                const std::string name = Paths::fileName(left);
                const std::string parent = Paths::join(browser.pathText, "..");
                actOn(static_cast<std::size_t>(up - entries.begin()), browser, targets);
                if (name != ".." && name != "." && !name.empty()) selectAfter = {parent, name};
                continue;
            }
            default: continue;
        }
        typedPrefix.clear();
        select(*to, browser.fileScroll);
    }
    typeUpTo(typed.size());
}

void FileListPanel::update(const Frame& frame, BrowserState& browser, const OpenTargets& targets,
                           const IconSet& icons, const std::shared_ptr<DirectoryLister>& lister,
                           const Keystrokes& keys) {
    if (std::exchange(browser.dropShownRows, false)) clear(browser.entryCount);
    // A start refused in the background (the user declined elevation, the file went) says so.
    for (const LaunchRefusal& refusal : shell->takeRefusals()) {
        DiagnosticText::writeLine(std::cerr, "Not started: " + refusal.name + ": " + refusal.why);
        targets.status.failed("Not started: " + refusal.name + ": " + refusal.why);
    }
    // The rows wait while the vault asks about unsaved edits.
    const bool asking = targets.unsaved.asking() || targets.otherQuestion;

    refresh(frame, browser, icons, targets.status, lister);
    if (browser.searchTyped) clear(browser.entryCount);
    layOut(frame, browser.fileScroll);

    // A press on the list or its bar gives it the keyboard.
    if (!asking && !targets.keysElsewhere &&
        (frame.pressedOn(viewport) || (barShown() && frame.pressedOn(scrollTrack)))) {
        browser.keyboardFocus.set(FocusPlace::fileList);
    }
    const bool pressOnBar = updateBar(frame, browser.fileScroll, asking);

    // Rows out of sight are neither laid out nor clickable.
    const RowRange rows = candidateRows(browser.fileScroll);
    for (std::size_t r = rows.first; r < rows.last && r < entries.size() && !pressOnBar; ++r) {
        placeRow(r, browser.fileScroll);
        const FileEntry& entry = entries[r];
        // A row acts once per press, where the press began: a held button does not go on to act on
        // the row that a new folder puts under the pointer.
        if (!asking && frame.pressedOn(entry.selectBox) && hits(entry.selectBox, viewport)) {
            selected = r;
            if (actOn(r, browser, targets)) break;
        }
    }
    keyboardFocused = browser.keyboardFocus.is(FocusPlace::fileList);
    if (keyboardFocused && !asking && !targets.keysElsewhere) takeKeys(frame, browser, targets, keys);
    // A folder entered by this frame's click or key is read from now on.
    startRequested(frame, browser, targets.status, lister);

    counterText.setString("Files: " + std::to_string(browser.entryCount));
}

bool FileListPanel::rowsAppearing(std::int32_t scroll) const {
    if (entries.empty() || appearAtOnce) return false;
    const RowRange rows = candidateRows(scroll);
    if (rows.first >= rows.last) return false;
    // draw shows row r once the first row's clock has run past r steps.
    const sf::Int64 shownFor = entries.front().appearClock.getElapsedTime().asMicroseconds();
    return shownFor <= appearStepMicroseconds * static_cast<sf::Int64>(rows.last - 1);
}

void FileListPanel::draw(const Frame& frame, std::int32_t fileScroll) {
    const sf::RectangleShape& pointerRect = frame.pointerRect;
    layOut(frame, fileScroll);

    if (!entries.empty()) {
        // All appear clocks restart together, front to back, so the first runs longest.
        const sf::Int64 shownFor = entries.front().appearClock.getElapsedTime().asMicroseconds();
        const RowRange rows = candidateRows(fileScroll);
        for (std::size_t r = rows.first; r < rows.last; ++r) {
            placeRow(r, fileScroll);
            const FileEntry& entry = entries[r];
            if (!hits(entry.selectBox, viewport)) continue;
            if (selected == r) {
                // The selection: a tinted box with an outline, brighter while the list has the keys.
                sf::Sprite box = entry.selectBox;
                box.setColor(keyboardFocused ? sf::Color(110, 180, 255) : sf::Color(160, 160, 170));
                frame.window.draw(box);
                const sf::FloatRect bounds = entry.selectBox.getGlobalBounds();
                selectionMark.setPosition(bounds.left + 2.f, bounds.top + 2.f);
                selectionMark.setSize(sf::Vector2f(bounds.width - 4.f, bounds.height - 4.f));
                selectionMark.setOutlineColor(keyboardFocused ? sf::Color(140, 200, 255) : sf::Color(150, 150, 160));
                frame.window.draw(selectionMark);
            } else if (hits(pointerRect, entry.selectBox)) {
                frame.window.draw(entry.selectBox);
            }
            if (appearAtOnce || shownFor > appearStepMicroseconds * static_cast<sf::Int64>(r)) {
                frame.window.draw(entry.displayText);
                frame.window.draw(entry.icon);
            }
        }
    }
    if (barShown()) {
        frame.window.draw(scrollTrack);
        frame.window.draw(scrollThumb);
    }
    if (notAnswering && entries.empty()) drawSharp(frame.window, notAnsweringText);
    drawSharp(frame.window, counterText);
}
