// The X CLIPBOARD selection, owned by a hidden window of this layer on a connection of its own.
// A helper thread owns the connection and answers other programs' requests as they come, so a
// paste never waits for the vault's next frame (which may be a second away while it idles).
// Offered: UTF8_STRING, TEXT (as UTF-8), STRING (Latin-1, when every character has a Latin-1
// form), TARGETS, TIMESTAMP, and x-kde-passwordManagerHint with the value "secret", which tells
// clipboard managers to keep the text out of their history. A text larger than one request goes
// in pieces (INCR). Owning the selection with no text is an empty clipboard: whoever owns it
// decides what the others read.
// Reading asks the owner for UTF8_STRING, else STRING, and takes INCR transfers; the vault's
// own copy is read without asking the server for it. Properties are read through XCB on the
// same connection, whose replies this layer owns and wipes (Xlib would free its copies unwiped).
// Leaves out: MULTIPLE, and conversions to other targets (COMPOUND_TEXT, text/plain).
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/ClipboardText.h"
#include "platform/SecureMemory.h"
#include "platform/ThreadName.h"
#include "platform/unix/QuietDisplay.h"

namespace {

using Clock = std::chrono::steady_clock;

// The frame waits at most this long for the helper thread, and the helper as long for each of
// the server's and the owner's answers.
constexpr auto answerLimit = std::chrono::seconds(2);
// A paste, all of an owner's pieces included, ends within this.
constexpr auto readLimit = std::chrono::seconds(6);
// A program reading the vault's text in pieces that asks for no next one this long is dropped.
constexpr auto transferLimit = std::chrono::seconds(5);
// The size of each piece of a text sent or read in pieces.
constexpr std::size_t pieceBytes = 64 * 1024;
constexpr std::size_t none = static_cast<std::size_t>(-1);
// More than XCB's input buffer holds (4 KB in libxcb 1.15).
constexpr int scrubbedInput = 32 * 1024;

enum class Form { utf8, latin1 };

// A program reading the vault's text in pieces: each time it deletes its property, the next
// piece goes there; an empty piece ends it.
struct Transfer {
    Window requestor;
    Atom property;
    Atom type;
    Form form;
    std::size_t from;  // where in held the next piece starts
    Clock::time_point deadline;
};

class X11Clipboard final : public Clipboard {
public:
    X11Clipboard() = default;
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;
    ~X11Clipboard() override {
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (!started) return;
            stopping = true;
            wakeHelper();
        }
        helper.join();
        ::close(wakeRead);
        ::close(wakeWrite);
        pendingBytes.wipe();
        readBytes.wipe();
    }

    bool setText(const SecretBytes& bytes) override { return request(Command::take, bytes.view()); }
    bool clear() override { return request(Command::take, {}); }
    bool clearIfOwn() override { return request(Command::clearIfOwn, {}); }

    Read getText(SecretBytes& into, std::size_t limit, std::size_t& found) override {
        into.clear();
        found = 0;
        std::unique_lock<std::mutex> lock(mutex);
        if (!post(lock, Command::read, {}, limit, readLimit + answerLimit)) return Read::failed;
        found = readFound;
        if (readResult == Read::text) into = std::move(readBytes);
        readBytes.wipe();
        return readResult;
    }

private:
    enum class Command { none, take, clearIfOwn, read };

    bool request(Command command, std::string_view bytes) {
        std::unique_lock<std::mutex> lock(mutex);
        return post(lock, command, bytes, 0, answerLimit) && answer;
    }

    // Hands a command to the helper thread and waits for its answer; false when it did not come
    // in time. A read's text left from a wait that gave up goes now.
    bool post(std::unique_lock<std::mutex>& lock, Command command, std::string_view bytes, std::size_t limit,
              Clock::duration wait) {
        if (!started && !start()) return false;
        if (!changed.wait_for(lock, answerLimit, [this] { return pending == Command::none; })) return false;
        readBytes.wipe();
        pending = command;
        pendingBytes.assign(bytes);
        pendingLimit = limit;
        const std::uint64_t mine = ++posted;
        wakeHelper();
        return changed.wait_for(lock, wait, [&] { return answered >= mine; }) && answered == mine;
    }

    // Connects on the calling thread (the frame's: see QuietDisplay.h), then leaves the
    // connection to the helper.
    bool start() {
        display = openQuietDisplay();
        if (display == nullptr) return false;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            closeQuietDisplay(display);
            display = nullptr;
            return false;
        }
        wakeRead = fds[0];
        wakeWrite = fds[1];
        const char* names[] = {"CLIPBOARD", "TARGETS", "TIMESTAMP", "UTF8_STRING", "TEXT", "INCR",
                               "x-kde-passwordManagerHint", "LARKVANE_CLIPBOARD_STAMP", "LARKVANE_CLIPBOARD_SCRUB",
                               "LARKVANE_CLIPBOARD_READ"};
        constexpr int count = sizeof names / sizeof names[0];
        Atom atoms[count];
        XInternAtoms(display, const_cast<char**>(names), count, False, atoms);
        clipboardAtom = atoms[0];
        targetsAtom = atoms[1];
        timestampAtom = atoms[2];
        utf8Atom = atoms[3];
        textAtom = atoms[4];
        incrAtom = atoms[5];
        hintAtom = atoms[6];
        stampAtom = atoms[7];
        scrubAtom = atoms[8];
        readAtom = atoms[9];
        // One request carries at most this much text; more goes in pieces. The plain limit, not
        // the extended one: a requestor reads what it is given with one GetProperty.
        singleRequestBytes = static_cast<std::size_t>(XMaxRequestSize(display)) * 4 - 1024;
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent,
                               CWEventMask, &attributes);
        XFlush(display);
        started = true;
        helper = std::thread([this] { serve(); });
        return true;
    }

    void wakeHelper() {
        const char one = 1;
        // A full pipe already wakes the helper.
        (void)!::write(wakeWrite, &one, 1);
    }

    // --- Everything below runs on the helper thread, which alone uses the connection. ---

    void serve() {
        ThreadName::nameThisThread("lv-clipboard");
        for (;;) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                handle(event);
            }
            dropStalledTransfers();
            Command command = Command::none;
            SecretBytes bytes;
            std::size_t limit = 0;
            std::uint64_t serial = 0;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                if (stopping) break;
                command = pending;
                serial = posted;
                bytes = std::move(pendingBytes);
                limit = pendingLimit;
                pending = Command::none;
            }
            if (command != Command::none) {
                changed.notify_all();
                bool result = false;
                SecretBytes read;
                std::size_t found = 0;
                Read readAs = Read::failed;
                if (command == Command::take) {
                    result = take(bytes);
                } else if (command == Command::clearIfOwn) {
                    result = clearIfStillOwned();
                } else {
                    readAs = readSelection(limit, read, found);
                }
                bytes.wipe();
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    answered = serial;
                    answer = result;
                    readResult = readAs;
                    readFound = found;
                    // A frame that gave up on this read has posted something since: nobody
                    // takes the text.
                    if (posted == serial) readBytes = std::move(read);
                }
                read.wipe();
                changed.notify_all();
                continue;
            }
            pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeRead, POLLIN, 0}};
            ::poll(fds, 2, untilNextTransferDeadline());
            char drained[64];
            while (::read(wakeRead, drained, sizeof drained) > 0) {
            }
        }
        dropTransfers();
        XDestroyWindow(display, window);
        closeQuietDisplay(display);
        display = nullptr;
        held.wipe();
    }

    void handle(const XEvent& event) {
        if (event.type == SelectionRequest) {
            answerRequest(event.xselectionrequest);
        } else if (event.type == SelectionClear && event.xselectionclear.selection == clipboardAtom) {
            // Another program copied: what it placed is the clipboard now.
            owned = false;
            forgetHeld();
        } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
            sendNextPiece(event.xproperty.window, event.xproperty.atom);
        }
    }

    // Takes the selection with bytes as its text. X wants the time of the take-over, which only
    // an event carries: an empty append to a property of the window brings one.
    bool take(SecretBytes& bytes) {
        Time stamp = CurrentTime;
        if (!waitForStamp(stamp, Clock::now() + answerLimit)) return false;
        forgetHeld();
        held = std::move(bytes);
        measureHeld();
        XSetSelectionOwner(display, clipboardAtom, window, stamp);
        owned = XGetSelectionOwner(display, clipboardAtom) == window;
        ownedSince = stamp;
        if (!owned) forgetHeld();
        return owned;
    }

    bool waitForStamp(Time& stamp, Clock::time_point deadline) {
        XChangeProperty(display, window, stampAtom, XA_STRING, 8, PropModeAppend, nullptr, 0);
        return waitFor(deadline, [&](const XEvent& event) {
            if (event.type != PropertyNotify || event.xproperty.window != window || event.xproperty.atom != stampAtom) {
                return false;
            }
            stamp = event.xproperty.time;
            return true;
        });
    }

    // Handles events until one that wanted accepts, or until the deadline (false).
    template <typename Wanted>
    bool waitFor(Clock::time_point deadline, Wanted wanted) {
        XFlush(display);
        for (;;) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (wanted(event)) return true;
                handle(event);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            ::poll(&connection, 1, static_cast<int>(left.count()));
        }
    }

    // The server says who owns the selection now; a SelectionClear may still be on its way.
    // Still the owner, the text goes and the selection stays, so the clipboard reads empty;
    // otherwise the other program's text stays. The vault's copy goes either way.
    bool clearIfStillOwned() {
        if (owned && XGetSelectionOwner(display, clipboardAtom) != window) owned = false;
        forgetHeld();
        return true;
    }

    // The text goes, and so do the transfers still reading it.
    void forgetHeld() {
        dropTransfers();
        held.wipe();
        utf8Size = latin1Size = 0;
    }

    // Text that is UTF-8 is offered as it is, and as Latin-1 when every character has a Latin-1
    // form; other 8-bit text is Latin-1, one character per byte.
    void measureHeld() {
        const std::string_view text = held.view();
        heldIsUtf8 = ClipboardText::isUtf8(text);
        if (!heldIsUtf8) {
            utf8Size = ClipboardText::latin1AsUtf8Length(text);
            latin1Size = text.size();
            return;
        }
        utf8Size = text.size();
        latin1Size = 0;
        for (std::size_t at = 0; at < text.size();) {
            if (ClipboardText::nextPoint(text, at) > 0xFF) {
                latin1Size = none;
                return;
            }
            ++latin1Size;
        }
    }

    [[nodiscard]] std::size_t formSize(Form form) const { return form == Form::utf8 ? utf8Size : latin1Size; }

    // The next at most most bytes (most >= 4) of the text in form, from held's byte from on, whole
    // characters only; from moves past them. Held itself where the form is held's own, else
    // converted into scratch.
    std::string_view piece(Form form, std::size_t& from, std::size_t most, SecretBytes& scratch) const {
        const std::string_view text = held.view();
        if ((form == Form::utf8) == heldIsUtf8) {
            const std::string_view part = text.substr(std::min(from, text.size()), most);
            from += part.size();
            return part;
        }
        scratch.clear();
        scratch.reserve(most);
        while (from < text.size() && scratch.size() + 4 <= most) {
            if (form == Form::utf8) {
                ClipboardText::appendUtf8(scratch, static_cast<unsigned char>(text[from++]));
            } else {
                scratch.push_back(static_cast<char>(ClipboardText::nextPoint(text, from)));
            }
        }
        return scratch.view();
    }

    void answerRequest(const XSelectionRequestEvent& request) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = display;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;
        // Obsolete clients name no property: the target's name is used instead.
        const Atom property = request.property != None ? request.property : request.target;
        const bool ours = request.selection == clipboardAtom && request.owner == window && owned &&
                          (request.time == CurrentTime || request.time >= ownedSince);
        // The text's request starts the output buffer, so scrubOutput finds it where it left it.
        XFlush(display);
        std::size_t textBytes = 0;
        if (ours && convert(request.requestor, property, request.target, textBytes)) {
            reply.xselection.property = property;
        }
        XSendEvent(display, request.requestor, False, NoEventMask, &reply);
        XFlush(display);
        if (textBytes > 0) scrubOutput(textBytes);
    }

    // Xlib copies a small request's data into its output buffer, which keeps it after sending.
    // The same number of zeros, as a property of our own window, lands on the same bytes.
    void scrubOutput(std::size_t size) {
        const std::vector<unsigned char> zeros(size);
        XChangeProperty(display, window, scrubAtom, XA_STRING, 8, PropModeReplace, zeros.data(),
                        static_cast<int>(size));
        XDeleteProperty(display, window, scrubAtom);
        XFlush(display);
    }

    // Writes the selection in the target's form into the requestor's property; textBytes is the
    // size of the text written, 0 for the other forms and for a transfer in pieces.
    bool convert(Window requestor, Atom property, Atom target, std::size_t& textBytes) {
        if (target == targetsAtom) {
            Atom offered[] = {targetsAtom, timestampAtom, utf8Atom, textAtom, hintAtom, XA_STRING};
            const int count = latin1Size != none ? 6 : 5;
            XChangeProperty(display, requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), count);
        } else if (target == timestampAtom) {
            const long stamp = static_cast<long>(ownedSince);
            XChangeProperty(display, requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&stamp), 1);
        } else if (target == utf8Atom || target == textAtom || target == XA_STRING) {
            const Form form = target == XA_STRING ? Form::latin1 : Form::utf8;
            const Atom type = target == XA_STRING ? XA_STRING : utf8Atom;
            const std::size_t size = formSize(form);
            if (size == none) return false;
            if (size > singleRequestBytes) return startTransfer(requestor, property, type, form, size);
            SecretBytes scratch;
            std::size_t from = 0;
            const std::string_view text = piece(form, from, size + 4, scratch);
            XChangeProperty(display, requestor, property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
            textBytes = text.size();
            XFlush(display);
            scratch.wipe();
        } else if (target == hintAtom) {
            XChangeProperty(display, requestor, property, hintAtom, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>("secret"), 6);
        } else {
            return false;
        }
        return true;
    }

    // Tells the requestor the text comes in pieces: the requestor's deletion of this property
    // asks for the first one.
    bool startTransfer(Window requestor, Atom property, Atom type, Form form, std::size_t size) {
        XSelectInput(display, requestor, PropertyChangeMask);
        const long announced = static_cast<long>(size);
        XChangeProperty(display, requestor, property, incrAtom, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&announced), 1);
        transfers.push_back({requestor, property, type, form, 0, Clock::now() + transferLimit});
        return true;
    }

    void sendNextPiece(Window requestor, Atom property) {
        const auto at = std::find_if(transfers.begin(), transfers.end(), [&](const Transfer& t) {
            return t.requestor == requestor && t.property == property;
        });
        if (at == transfers.end()) return;
        SecretBytes scratch;
        const std::string_view text = piece(at->form, at->from, pieceBytes, scratch);
        XFlush(display);
        XChangeProperty(display, requestor, property, at->type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        XFlush(display);
        const std::size_t sent = text.size();
        scratch.wipe();
        if (sent > 0) {
            scrubOutput(sent);
            at->deadline = Clock::now() + transferLimit;
        } else {
            endTransfer(at);
        }
    }

    void endTransfer(std::vector<Transfer>::iterator at) {
        const Window requestor = at->requestor;
        transfers.erase(at);
        const bool stillReading = std::any_of(transfers.begin(), transfers.end(),
                                              [&](const Transfer& t) { return t.requestor == requestor; });
        if (!stillReading && requestor != window) XSelectInput(display, requestor, NoEventMask);
    }

    void dropTransfers() {
        while (!transfers.empty()) endTransfer(transfers.begin());
        XFlush(display);
    }

    void dropStalledTransfers() {
        const auto now = Clock::now();
        for (auto at = transfers.begin(); at != transfers.end();) {
            if (at->deadline <= now) {
                endTransfer(at);
                at = transfers.begin();
            } else {
                ++at;
            }
        }
    }

    // For poll: milliseconds until the first transfer's deadline, -1 without transfers.
    [[nodiscard]] int untilNextTransferDeadline() const {
        if (transfers.empty()) return -1;
        Clock::time_point first = transfers.front().deadline;
        for (const Transfer& t : transfers) first = std::min(first, t.deadline);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(first - Clock::now()).count();
        return static_cast<int>(std::max<long long>(left, 0) + 1);
    }

    // --- Reading ---

    Read readSelection(std::size_t limit, SecretBytes& into, std::size_t& found) {
        const Window owner = XGetSelectionOwner(display, clipboardAtom);
        if (owner == None) return Read::empty;
        if (owner == window) return readOwn(limit, into, found);
        const auto deadline = Clock::now() + readLimit;
        Time stamp = CurrentTime;
        if (!waitForStamp(stamp, std::min(deadline, Clock::now() + answerLimit))) return Read::failed;
        Read result = Read::empty;
        for (const Atom target : {utf8Atom, static_cast<Atom>(XA_STRING)}) {
            XDeleteProperty(display, window, readAtom);
            XConvertSelection(display, clipboardAtom, target, readAtom, window, stamp);
            Atom given = None;
            const bool answered = waitFor(std::min(deadline, Clock::now() + answerLimit), [&](const XEvent& event) {
                const XSelectionEvent& notify = event.xselection;
                if (event.type != SelectionNotify || notify.requestor != window || notify.selection != clipboardAtom ||
                    notify.target != target || (notify.time != stamp && notify.time != CurrentTime)) {
                    return false;
                }
                given = notify.property;
                return true;
            });
            if (!answered) return Read::failed;
            if (given == None) continue;  // refused this form
            result = receive(limit, deadline, into, found);
            // Empty: the answer was no text (some owners give their one form whatever is asked).
            if (result != Read::empty) break;
        }
        XDeleteProperty(display, window, readAtom);
        scrubInput();
        if (result == Read::text) {
            ClipboardText::repairUtf8(into);
            found = into.size();
            if (found > limit) result = Read::tooLarge;
        }
        if (result != Read::text) into.wipe();
        if (result == Read::text && into.empty()) result = Read::empty;
        return result;
    }

    // The vault's own copy, as UTF-8.
    Read readOwn(std::size_t limit, SecretBytes& into, std::size_t& found) {
        if (!owned || held.empty()) return Read::empty;
        found = utf8Size;
        if (found > limit) return Read::tooLarge;
        into.reserve(utf8Size);
        SecretBytes scratch;
        for (std::size_t from = 0; from < held.size();) into.append(piece(Form::utf8, from, pieceBytes, scratch));
        scratch.wipe();
        return Read::text;
    }

    // Takes the owner's answer in readAtom, whole or, announced by INCR, in pieces; found counts
    // its bytes as UTF-8, and into holds them while there are at most limit. Empty when the
    // answer is not text.
    Read receive(std::size_t limit, Clock::time_point deadline, SecretBytes& into, std::size_t& found) {
        Atom type = None;
        std::size_t announced = 0;
        if (!readProperty(limit, into, found, type, announced)) return Read::failed;
        if (type != incrAtom) {
            if (type != utf8Atom && type != XA_STRING) return Read::empty;
            return found > limit ? Read::tooLarge : Read::text;
        }
        into.wipe();
        found = 0;
        into.reserve(std::min(announced, limit));
        for (;;) {
            // The deletion asks for the next piece.
            XDeleteProperty(display, window, readAtom);
            const bool arrived = waitFor(std::min(deadline, Clock::now() + answerLimit), [&](const XEvent& event) {
                return event.type == PropertyNotify && event.xproperty.window == window &&
                       event.xproperty.atom == readAtom && event.xproperty.state == PropertyNewValue;
            });
            if (!arrived) return found > limit ? Read::tooLarge : Read::failed;
            std::size_t length = 0;
            if (!readProperty(limit, into, found, type, length)) return Read::failed;
            if (length == 0) break;  // the empty piece: the end
        }
        return found > limit ? Read::tooLarge : Read::text;
    }

    // Reads readAtom through XCB, in pieces, wiping each reply. Text (UTF8_STRING as it is,
    // STRING as Latin-1) is appended to into as UTF-8 while found stays within limit (into is
    // emptied once it would not), and found grows by its UTF-8 size; other types add nothing.
    // type is the property's; length its size in bytes, or an INCR property's announced size.
    // False when the server gave no answer.
    bool readProperty(std::size_t limit, SecretBytes& into, std::size_t& found, Atom& type, std::size_t& length) {
        xcb_connection_t* connection = XGetXCBConnection(display);
        constexpr std::uint32_t pieceLongs = pieceBytes / 4;
        length = 0;
        for (std::uint32_t offset = 0;;) {
            const auto cookie = xcb_get_property(connection, 0, static_cast<xcb_window_t>(window),
                                                 static_cast<xcb_atom_t>(readAtom), XCB_GET_PROPERTY_TYPE_ANY, offset,
                                                 pieceLongs);
            xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
            if (reply == nullptr) return false;
            const auto size = static_cast<std::size_t>(xcb_get_property_value_length(reply));
            const auto* value = static_cast<const char*>(xcb_get_property_value(reply));
            const std::uint32_t after = reply->bytes_after;
            type = reply->type;
            const bool latin1 = type == XA_STRING;
            if (type == incrAtom) {
                if (size >= 4) length = *reinterpret_cast<const std::uint32_t*>(value);
            } else if (reply->format == 8 && (latin1 || type == utf8Atom)) {
                const std::string_view text(value, size);
                found += latin1 ? ClipboardText::latin1AsUtf8Length(text) : text.size();
                if (found > limit) {
                    into.wipe();
                } else if (latin1) {
                    ClipboardText::appendLatin1AsUtf8(into, text);
                } else {
                    into.append(text);
                }
            }
            if (type != incrAtom) length += size;
            SecureMemory::wipe(reply, sizeof *reply + ((size + 3) & ~std::size_t{3}));
            std::free(reply);
            if (after == 0 || type == incrAtom) break;
            offset += static_cast<std::uint32_t>(size / 4);
        }
        return true;
    }

    // XCB reads the server's replies through a buffer of its own (a few KB) that keeps what it
    // held. A reply of zeros, far larger, is let reach the socket whole before XCB reads it, so
    // XCB's first read fills all of that buffer with the reply's start.
    void scrubInput() {
        const std::vector<unsigned char> zeros(2 * pieceBytes);
        XChangeProperty(display, window, scrubAtom, XA_STRING, 8, PropModeReplace, zeros.data(),
                        static_cast<int>(zeros.size()));
        xcb_connection_t* connection = XGetXCBConnection(display);
        const auto cookie = xcb_get_property(connection, 1, static_cast<xcb_window_t>(window),
                                             static_cast<xcb_atom_t>(scrubAtom), XCB_GET_PROPERTY_TYPE_ANY, 0,
                                             static_cast<std::uint32_t>(zeros.size() / 4));
        xcb_flush(connection);
        const auto deadline = Clock::now() + std::chrono::milliseconds(500);
        int waiting = 0;
        while (::ioctl(ConnectionNumber(display), FIONREAD, &waiting) == 0 &&
               waiting < scrubbedInput && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::free(xcb_get_property_reply(connection, cookie, nullptr));
    }

    // Shared between the frame thread and the helper, under mutex.
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool stopping = false;
    Command pending = Command::none;
    SecretBytes pendingBytes;
    std::size_t pendingLimit = 0;
    std::uint64_t posted = 0;
    std::uint64_t answered = 0;
    bool answer = false;
    Read readResult = Read::failed;
    std::size_t readFound = 0;
    SecretBytes readBytes;

    // Set before the helper starts, then the helper's alone.
    std::thread helper;
    int wakeRead = -1;
    int wakeWrite = -1;
    Display* display = nullptr;
    Window window = None;
    Atom clipboardAtom = None, targetsAtom = None, timestampAtom = None, utf8Atom = None, textAtom = None,
         incrAtom = None, hintAtom = None, stampAtom = None, scrubAtom = None, readAtom = None;
    std::size_t singleRequestBytes = 0;
    SecretBytes held;  // the text other programs read
    bool heldIsUtf8 = true;
    std::size_t utf8Size = 0, latin1Size = 0;  // held's size in each form; none: no such form
    bool owned = false;
    Time ownedSince = CurrentTime;
    std::vector<Transfer> transfers;
};

}  // namespace

std::unique_ptr<Clipboard> makeSystemClipboard() { return std::make_unique<X11Clipboard>(); }
