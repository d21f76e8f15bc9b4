#include "browser/FileListPanel.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "app/Frame.h"
#include "app/StatusLine.h"
#include "auth/Session.h"
#include "browser/BrowserState.h"
#include "documents/DocumentState.h"
#include "app/Pointer.h"
#include "browser/DisplayText.h"
#include "documents/OpenDocument.h"
#include "platform/Paths.h"

namespace {

constexpr float rowPitch = 36.f;
constexpr float firstRowTextY = 377.f;
constexpr float textX = 70.f;
constexpr float boxX = textX - 57.f;
constexpr float boxAboveText = 10.f;
constexpr float iconX = 30.f;
constexpr float firstRowIconY = 375.f;
constexpr float boxScale = 0.2f;
constexpr float iconScale = 0.12f;
constexpr std::size_t maxShownCharacters = 20;
constexpr std::size_t shortenedCharacters = 13;
const sf::Time clickDebounce = sf::milliseconds(300);
constexpr sf::Int64 appearStepMicroseconds = 50000;

// Row r's offset from the first row, with the scroll offset; exact in double for any count.
float rowOffset(std::size_t row, std::int32_t scroll) {
    return static_cast<float>(static_cast<double>(row) * rowPitch + scroll);
}

}  // namespace

IconSet::IconSet() {
    folder.loadFromFile("src/Textures/folder2.png");
    up.loadFromFile("src/Textures/arrow.png");
    audio.loadFromFile("src/Textures/note.png");
    program.loadFromFile("src/Textures/file.png");
    text.loadFromFile("src/Textures/txt.png");
    video.loadFromFile("src/Textures/video.png");
    image.loadFromFile("src/Textures/image.png");
    table.loadFromFile("src/Textures/csv.png");
}

const sf::Texture& IconSet::texture(IconRole role) const {
    switch (role) {
        case IconRole::Up: return up;
        case IconRole::Audio: return audio;
        case IconRole::Program: return program;
        case IconRole::Text: return text;
        case IconRole::Table: return table;
        case IconRole::Video: return video;
        case IconRole::Image: return image;
        case IconRole::Folder: break;
    }
    return folder;
}

FileEntry::FileEntry(std::string name_, std::string typeLabel_, const TimeSource& time)
    : name(std::move(name_)), typeLabel(std::move(typeLabel_)), appearClock(time) {}

FileListPanel::FileListPanel(const TimeSource& time_) : clickClock(time_), time(&time_) {
    font.loadFromFile("src/Fonts/thick3.ttf");
    selectionTexture.loadFromFile("src/Textures/selectBox.png");
    counterText.setFont(font);
    counterText.setCharacterSize(16);
    counterText.setFillColor(sf::Color::White);
    counterText.setPosition(10.f, 630.f);
    viewport.setSize(sf::Vector2f(270.f, 230.f));
    viewport.setPosition(5.f, 380.f);
    viewport.setFillColor(sf::Color(255, 0, 0, 100));
}

void FileListPanel::appendEntry(const std::string& name, const char* typeLabel, IconRole iconRole,
                                const IconSet& icons) {
    entries.emplace_back(name, typeLabel, *time);
    FileEntry& entry = entries.back();

    sf::String shown = displayString(name);
    if (shown.getSize() > maxShownCharacters) shown = shown.substring(0, shortenedCharacters) + "...";
    entry.displayText.setFont(font);
    entry.displayText.setString(shown);
    entry.displayText.setCharacterSize(16);
    entry.displayText.setFillColor(sf::Color::White);
    entry.displayText.setOutlineThickness(0.f);

    entry.selectBox.setTexture(selectionTexture);
    entry.selectBox.setScale(boxScale, boxScale);

    entry.icon = icons.prototype;
    entry.icon.setTexture(icons.texture(iconRole), true);
    entry.icon.setScale(iconScale, iconScale);
}

void FileListPanel::refresh(const Frame& frame, BrowserState& browser, const IconSet& icons) {
    entries.reserve(140);
    const bool requested = (browser.pathChanged && browser.pathText != lastListedPath) || browser.reloadListing;
    if (!requested) return;
    // A path that can't be listed keeps the request standing, so it is tried again next frame.
    if (!frame.services.directories->list(browser.pathText, found)) return;
    // Sorted once per listing; the rows keep this order until the next one.
    sortListing(found);

    entries.reserve(entries.size() + found.size());
    for (const DirectoryItem& item : found) {
        const Classification kind = classifyItem(item);
        if (kind.typeLabel == nullptr) continue;
        appendEntry(item.name, kind.typeLabel, kind.icon, icons);
        if (kind.counted) ++browser.entryCount;
    }
    // An empty folder is listed too (a volume's root has no "." or ".."), so it is not retried.
    browser.pathChanged = false;
    browser.reloadListing = false;
    // A folder typed without its final "/" is shown, and joined with its entries, as a folder.
    browser.pathText = Paths::asFolder(browser.pathText);
    lastListedPath = browser.pathText;
    appearAtOnce = showNextListingAtOnce;
    showNextListingAtOnce = false;
}

void FileListPanel::clear(std::int32_t& entryCount) {
    entries.clear();
    entryCount = 0;
}

bool FileListPanel::openEntry(const Frame& frame, BrowserState& browser, const OpenTargets& targets,
                              std::size_t index) {
    // Copies: entering a folder empties the list.
    const std::string name = entries[index].name;
    const std::string type = entries[index].typeLabel;
    const auto is = [&type](const char* word) { return type.find(word) != std::string::npos; };

    if (is("Folder")) {
        // ".." is appended like any name; the path is not shortened.
        browser.pathText = Paths::asFolder(Paths::join(browser.pathText, name));
        clear(browser.entryCount);
        browser.pathChanged = true;
        browser.fileScroll = 0;
        targets.editorOpen = false;
        return true;
    }
    if (is("Audio") || is("Video") || is("Shortcut") || is("Image") || is("Url")) {
        frame.services.shell->openWithAssociation(browser.pathText, name);
        browser.pathChanged = false;
        targets.editorOpen = false;
    } else if (is("Txt") || is("Csv")) {
        const std::string path = Paths::join(browser.pathText, name);
        // A file that is refused (not a document of this key, too large, not a regular file) leaves
        // the editor and its title as they were; the status line says why.
        std::string whyNot;
        DocumentState& document = targets.document;
        const Session& session = targets.session;
        const bool opened = is("Txt") ? openEncryptedDocument(document.openDocument, path, session.MasterKey,
                                                              session.DocumentIv, document.editorBuffer, whyNot)
                                      : openCsvDocument(document.openDocument, path, session.MasterKey,
                                                        document.editorBuffer, whyNot);
        if (opened) {
            targets.document.docTitle = name;
            targets.editorOpen = true;
            targets.status.done("Opened " + name);
        } else {
            targets.status.failed("Not opened: " + whyNot);
        }
        browser.pathChanged = false;
    } else if (is("App")) {
        frame.services.shell->startProgram(browser.pathText, name);
        browser.pathChanged = false;
        browser.fileScroll = 0;
        targets.editorOpen = false;
    }
    return false;
}

FileListPanel::RowRange FileListPanel::candidateRows(std::int32_t scroll) const {
    const sf::FloatRect area = viewport.getGlobalBounds();
    const double boxHeight = static_cast<double>(selectionTexture.getSize().y) * boxScale;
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

void FileListPanel::update(const Frame& frame, BrowserState& browser, const OpenTargets& targets,
                           const IconSet& icons) {
    if (targets.session.stage != 2 || !frame.hasFocus()) return;
    const sf::RectangleShape& pointerRect = frame.pointerRect;

    refresh(frame, browser, icons);
    if (browser.searchTyped) clear(browser.entryCount);

    // Rows out of sight are neither laid out nor clickable.
    const RowRange rows = candidateRows(browser.fileScroll);
    for (std::size_t r = rows.first; r < rows.last && r < entries.size(); ++r) {
        placeRow(r, browser.fileScroll);
        const FileEntry& entry = entries[r];
        if (hits(pointerRect, entry.selectBox) && frame.leftButtonDown() && hits(entry.selectBox, viewport) &&
            clickClock.getElapsedTime() > clickDebounce) {
            clickClock.restart();
            for (FileEntry& each : entries) each.appearClock.restart();
            appearAtOnce = false;
            std::cout << "Execution" << std::endl;
            if (openEntry(frame, browser, targets, r)) break;
        }
    }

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

void FileListPanel::draw(const Frame& frame, std::int32_t stage, std::int32_t fileScroll) {
    if (stage != 2 || !frame.hasFocus()) return;
    const sf::RectangleShape& pointerRect = frame.pointerRect;

    const int height = frame.windowSize().y;
    viewport.setSize(sf::Vector2f(270.f, static_cast<float>(height - 560)));
    counterText.setPosition(10.f, static_cast<float>(height - 150));

    if (!entries.empty()) {
        // All appear clocks restart together, front to back, so the first runs longest.
        const sf::Int64 shownFor = entries.front().appearClock.getElapsedTime().asMicroseconds();
        const RowRange rows = candidateRows(fileScroll);
        for (std::size_t r = rows.first; r < rows.last; ++r) {
            placeRow(r, fileScroll);
            const FileEntry& entry = entries[r];
            if (!hits(entry.selectBox, viewport)) continue;
            if (hits(pointerRect, entry.selectBox)) frame.window.draw(entry.selectBox);
            if (appearAtOnce || shownFor > appearStepMicroseconds * static_cast<sf::Int64>(r)) {
                frame.window.draw(entry.displayText);
                frame.window.draw(entry.icon);
            }
        }
    }
    frame.window.draw(counterText);
}
