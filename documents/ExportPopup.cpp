/*
 * Shows the open document in a preview pop-up and exports it as plain or encrypted text. update()
 * runs the pop-up once per frame, and draw() paints the SFML pieces it placed. A press goes
 * through startExport() to write(), which gives a job its own copies of the text and key;
 * takeExport() collects the result from pendingExport in a later update and passes it to finish(),
 * or to askReplace() when the name was taken. exportMode is 0 for plain text and 1 for encrypted,
 * and pendingTarget with pendingMode hold what an open replace question is about.
 */
#include "documents/ExportPopup.h"

#include <algorithm>
#include <array>
#include <climits>
#include <iterator>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "Settings.h"
#include "ui/ContentPanels.h"
#include "ui/DisplayText.h"
#include "ui/Frame.h"
#include "ui/Keystrokes.h"
#include "ui/Pointer.h"
#include "ui/StatusLine.h"
#include "ui/Style.h"
#include "documents/DocumentState.h"
#include "documents/Export.h"
#include "documents/ShownFolder.h"
#include "ui/Requests.h"
#include "ui/Shown.h"
#include "ui/SolidFill.h"
#include "platform/Background.h"
#include "platform/Paths.h"
#include "ui/SharpText.h"

namespace {

// How long after finish() the pop-up keeps asking for the list to be read again; at 60 frames a
// second that is about six frames.
const sf::Time reloadWindow = sf::seconds(0.1f);
const sf::Color textGreen(26, 188, 156, 255);

void showPreview(const std::string& docTitle, ImGuiIO& io, const EditorBuffer& buffer) {
    // Only the editor's text field reads the user data, as its panel; the preview has no field.
    io.UserData = nullptr;
    ImGui::SetNextWindowPos(ImVec2(300.f, 140.f));
    ImGui::SetNextWindowSize(ImVec2(700.f, 300.f));
    ImGui::SetNextWindowFocus();
    // The visible title is the document's name; the fixed ID allows an empty one.
    const std::string title = docTitle + "###export";
    // The window's background is filled without the font atlas, around its scroll bar.
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBackground;
    if (ImGui::Begin(title.c_str(), nullptr, flags)) {
        ImGuiWindow& window = *ImGui::GetCurrentWindow();
        const float titleBar = ImGui::GetFrameHeight();
        const sf::FloatRect body(window.Pos.x, window.Pos.y + titleBar, window.Size.x, window.Size.y - titleBar);
        sf::FloatRect scrollBar;
        if (window.ScrollbarY) {
            const ImRect bar = ImGui::GetWindowScrollbarRect(&window, ImGuiAxis_Y);
            scrollBar = sf::FloatRect(bar.Min.x, bar.Min.y, bar.GetWidth(), bar.GetHeight());
        }
        ImDrawList& list = *ImGui::GetWindowDrawList();
        list.PushClipRect(ImVec2(body.left, body.top), ImVec2(body.left + body.width, body.top + body.height));
        // The scroll bar's rectangle is left out of the fill, and stays empty when the text needs
        // no bar.
        fillAround(list, body, scrollBar, ImGui::GetColorU32(ImGuiCol_WindowBg));
        list.PopClipRect();
        // Only the lines in view are laid out, one item each, as one text would lay them out: no
        // space between them, and no empty last line after a final line break.
        std::size_t lines = buffer.lineCount();
        // For "a\nb\n" the last line begins at 4, which is also the size, so it is dropped; a lone
        // line is kept even when it is empty.
        if (lines > 1 && buffer.lineBegin(lines - 1) == buffer.size()) --lines;
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.f));
        ImGuiListClipper clipper;
        // The clipper works out the lines in view from this fixed height, so it must match what
        // one item takes up, which is why the vertical spacing is zero. It counts in int, hence
        // the cap.
        clipper.Begin(static_cast<int>(std::min<std::size_t>(lines, INT_MAX)), ImGui::GetTextLineHeight());
        while (clipper.Step()) {
            for (int line = clipper.DisplayStart; line < clipper.DisplayEnd; ++line) {
                const auto at = static_cast<std::size_t>(line);
                ImGui::TextUnformatted(buffer.data() + buffer.lineBegin(at), buffer.data() + buffer.lineEnd(at));
            }
        }
        ImGui::PopStyleVar();
    }
    // ImGui needs End() after every Begin(), even one that returned false.
    ImGui::End();
}

}  // namespace

ExportPopup::ExportPopup(const TimeSource& time, const Style& style)
    : replaceDialog(style), reloadClock(time), configuredKey(Settings::exportKey) {
    const sf::Font& font = style.font;

    style.pictures.put(exportCloseButton, Picture::close);
    setUpText(exportTitle, font, "File export", 30, sf::Color::White);
    exportNameBar.setSize(sf::Vector2f(700.f, 30.f));
    exportNameBar.setFillColor(sf::Color(49, 64, 70, 255));
    setUpText(exportNameCaption, font, "Export file: ", 20, sf::Color::White);
    setUpText(exportFileName, font, style.fallbacks, "", 20, textGreen);
    setUpText(exportModeCaptions, font, "Export as plain text\nExport as encrypted text", 20, sf::Color::White);
    for (sf::Sprite* box : {&plainBox, &encryptedBox}) {
        style.pictures.put(*box, Picture::checkBox);
    }
    // The first look only: while the pop-up is open, update() sets both ticks again from
    // exportMode.
    showFrame(plainBox, SheetFrame::ticked);
    showFrame(encryptedBox, SheetFrame::empty);
    style.pictures.put(exportButton, Picture::button, SheetFrame::normal);
    setUpText(exportButtonLabel, font, "Export File", 20, sf::Color::White);
    park();
}

// Hides the pop-up by moving its pieces off-screen; update() calls this in each frame that finds
// it closed, and place() brings the pieces back.
void ExportPopup::park() {
    sf::Transformable* const pieces[] = {&exportCloseButton, &exportTitle,        &exportNameBar,
                                         &exportNameCaption, &exportFileName,     &exportModeCaptions,
                                         &plainBox,          &encryptedBox,       &exportButton,
                                         &exportButtonLabel};
    for (sf::Transformable* piece : pieces) piece->setPosition(Parked::near, Parked::near);
}

void ExportPopup::place(int width) {
    exportCloseButton.setPosition(static_cast<float>(width - 50), 40.f);
    exportTitle.setPosition(static_cast<float>(width / 2), 40.f);
    exportNameBar.setPosition(300.f, 140.f);
    exportNameCaption.setPosition(300.f, 140.f);
    // At 410, unless the caption's font runs longer than that.
    const sf::Vector2f captionEnd = exportNameCaption.findCharacterPos(exportNameCaption.getString().getSize());
    exportFileName.setPosition(std::max(410.f, captionEnd.x), 140.f);
    exportModeCaptions.setPosition(300.f, 470.f);
    plainBox.setPosition(580.f, 470.f);
    encryptedBox.setPosition(580.f, 500.f);
    exportButton.setPosition(300.f, 710.f);
    exportButtonLabel.setPosition(320.f, 720.f);
}

// Until finish() has run once, the clock's time says nothing about an export, so the flag is
// tested first.
bool ExportPopup::withinReloadWindow() const {
    return reloadClockRestarted && reloadClock.getElapsedTime() < reloadWindow;
}

void ExportPopup::open(ContentPanels& panels, int width) {
    // An open question names a file already chosen, so a second opening is ignored until it is
    // answered.
    if (replaceDialog.isOpen()) return;
    panels.open(ContentPanels::exportPreview);
    // What it covers closes in the frame it was asked for, and it shows in that frame.
    panels.keepOthersClosed(ContentPanels::exportPreview);
    place(width);
}

void ExportPopup::update(const Frame& frame, Keystrokes& keys, bool inUse, ContentPanels& panels, const ExportSource& source,
                         Requests& requests, StatusLine& status, const ExportIo& io) {
    const bool unlocked = source.unlocked;
    DocumentState& document = source.document;
    const ExportKey& key = source.key;
    const ShownFolder& folder = source.folder;
    DurableIo& files = io.files;
    ThreadStarter& threads = io.threads;
    // Comes before the return for a vault not in use, so a job that ends meanwhile is still
    // collected and reported.
    takeExport(unlocked, status);
    const int answer = replaceDialog.update(frame, keys, inUse);
    // A lock seals the text away: the question it was about is gone with it.
    if (!unlocked) cancelReplace();
    if (!inUse) return;
    const sf::RectangleShape& pointerRect = frame.pointerRect;
    // Read once, so the frame that answers the question does not also act on the boxes or the
    // export button below.
    const bool dialogOpen = replaceDialog.isOpen();
    if (!dialogOpen && panels.exportOpen &&
        (frame.pressedOn(exportCloseButton) || keys.take(sf::Keyboard::Escape))) {
        panels.exportOpen = false;
    }
    if (!panels.exportOpen) {
        // Closing the pop-up drops its question, including one takeExport() has just raised for an
        // export that outlived the pop-up.
        cancelReplace();
        park();
        return;
    }

    panels.keepOthersClosed(ContentPanels::exportPreview);
    place(frame.windowSize().x);
    const std::string& docTitle = document.docTitle;
    exportFileName.setString(displayLine(docTitle));
    showPreview(docTitle, ImGui::GetIO(), document.editorBuffer);

    if (dialogOpen) {
        // Only the dialog acts; Replace writes over exactly the file it named.
        if (answer == replaceButton) {
            // Copied first, because cancelReplace() clears pendingTarget.
            const std::string target = pendingTarget;
            const std::uint8_t mode = pendingMode;
            cancelReplace();
            write(threads, files, target, mode, Export::Overwrite::replace, document, key);
        } else if (answer == cancelButton) {
            cancelReplace();
        }
    } else {
        if (frame.pressedOn(plainBox)) exportMode = 0;
        if (frame.pressedOn(encryptedBox)) exportMode = 1;
        showFrame(exportButton, hits(pointerRect, exportButton) ? SheetFrame::hover : SheetFrame::normal);
        // One export per press: each one writes a file; a press while one is written does nothing.
        const bool enter = keys.take(sf::Keyboard::Enter);
        if ((frame.pressedOn(exportButton) || enter) && !exporting()) {
            startExport(threads, files, folder.path, document, key, status);
        }
    }
    exportButtonLabel.setString(exporting() ? "Exporting..." : "Export File");
    showFrame(plainBox, exportMode == 0 ? SheetFrame::ticked : SheetFrame::empty);
    showFrame(encryptedBox, exportMode == 1 ? SheetFrame::ticked : SheetFrame::empty);

    // Right after an export the list is read again, so the new file shows, and the pop-up closes.
    if (withinReloadWindow() && !document.openDocument.saveRequested) {
        requests.reloadListing(Requests::Listing::reload);
        panels.exportOpen = false;
    }
}

void ExportPopup::startExport(ThreadStarter& threads, DurableIo& files, const std::string& folder,
                              const DocumentState& document, const ExportKey& key, StatusLine& status) {
    std::string target, whyNot;
    if (!Export::targetOf(folder, document.docTitle, target, whyNot)) {
        // Attempted but not saved, so finish() reports it in the failed tone.
        finish(SaveOutcome{true, false, "Not exported: " + whyNot}, status);
        return;
    }
    if (Export::taken(target)) {
        askReplace(target, exportMode);
        return;
    }
    // The name was free a moment ago, but a file may appear before the job writes; with never,
    // that comes back as targetExists and takeExport() asks.
    write(threads, files, target, exportMode, Export::Overwrite::never, document, key);
}

// Replaces pendingExport, so no other export may be under way: startExport() is reached only when
// exporting() is false, and a question is raised only before a job starts or after its result is
// taken.
void ExportPopup::write(ThreadStarter& threads, DurableIo& files, const std::string& target, std::uint8_t mode,
                        Export::Overwrite overwrite, const DocumentState& document, const ExportKey& key) {
    struct Job {
        std::string target;
        std::uint8_t mode;
        Export::Overwrite overwrite;
        // The job's own copies, so later edits or a lock do not change what is being written. The
        // io pointer is only borrowed and must outlive the job.
        SecretBytes text, key;
        std::array<unsigned char, 16> iv;
        DurableIo* io;
        Written operator()() const {
            Written done{{}, target, mode};
            done.result = mode == 0 ? Export::writePlain(target, text.view(), overwrite, *io)
                                    : Export::writeEncrypted(target, key, iv.data(), text.view(), overwrite, *io);
            return done;
        }
    };
    // A function that builds the job, not one job, because the fallback below needs a fresh one
    // after the first was given to Background::run.
    const auto job = [&] {
        Job made{target, mode, overwrite, {}, {}, {}, &files};
        made.text.assign(document.editorBuffer.view());
        // A plain export needs no key, so its job carries none.
        if (mode != 0) made.key.assign(Export::keyFor(configuredKey, key.masterKey));
        std::copy(key.iv, key.iv + made.iv.size(), made.iv.begin());
        return made;
    };
    pendingExport = Background::run(threads, job());
    if (pendingExport.valid()) return;
    // No thread took the job, so it runs here and the frame waits for it. Its result goes into the
    // same future, and takeExport() handles both cases alike.
    std::promise<Written> now;
    now.set_value(job()());
    pendingExport = now.get_future();
}

void ExportPopup::takeExport(bool unlocked, StatusLine& status) {
    // A wait of zero seconds only looks whether the result is there, so the frame is not held up.
    if (!exporting() || pendingExport.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    // get() leaves the future invalid, so each result is handled once.
    const Written written = pendingExport.get();
    if (written.result.targetExists) {
        // A file that appeared meanwhile is asked about; after a lock there is no text to write.
        if (unlocked) askReplace(written.target, written.mode);
        return;
    }
    finish(written.result.outcome, status);
}

// Keeps the path and the mode but not the text, which write() copies when Replace is pressed. The
// mode is the one the export was started with, even if the boxes were changed while it ran.
void ExportPopup::askReplace(const std::string& target, std::uint8_t mode) {
    pendingTarget = target;
    pendingMode = mode;
    const std::string name = Paths::fileName(target);
    // The name is UTF-8; sf::String would otherwise convert a std::string by the current locale.
    const sf::String question = sf::String("Replace \"") + sf::String::fromUtf8(name.begin(), name.end()) + "\"?";
    replaceDialog.open(question, {"Replace", "Cancel"}, replaceButton, cancelButton);
}

// Also runs when no question is open, in each frame that finds the vault locked or the pop-up
// closed.
void ExportPopup::cancelReplace() {
    replaceDialog.close();
    pendingTarget.clear();
}

// Every export that does not end in a question comes through here, saved or not, and restarts the
// clock that withinReloadWindow() reads.
void ExportPopup::finish(const SaveOutcome& outcome, StatusLine& status) {
    if (outcome.attempted) {
        status.report(outcome.saved ? StatusLine::Tone::done : StatusLine::Tone::failed, outcome.message);
    }
    reloadClock.restart();
    reloadClockRestarted = true;
}

// The preview is not painted here, as showPreview() gives it to ImGui during update(). The
// question comes last so that it lies over the other pieces.
void ExportPopup::draw(sf::RenderTarget& target) const {
    drawEachShown(target, exportButton, exportCloseButton, exportNameBar, exportTitle, exportNameCaption, exportFileName,
                  exportModeCaptions, exportButtonLabel, plainBox, encryptedBox);
    replaceDialog.draw(target);
}
