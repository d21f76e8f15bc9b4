// The X CLIPBOARD selection, owned by a hidden window of this layer on a connection of its own.
// A helper thread owns the connection and answers other programs' requests as they come, so a
// paste never waits for the vault's next frame (which may be a second away while it idles).
// Offered: UTF8_STRING, TEXT (as UTF-8), STRING (Latin-1, the bytes as they are), TARGETS,
// TIMESTAMP, and x-kde-passwordManagerHint with the value "secret", which tells clipboard
// managers to keep the text out of their history. Owning the selection with no text is an
// empty clipboard: whoever owns it decides what the others read.
// Leaves out: MULTIPLE and INCR (a copy is a password, far below one request's size), and
// reading the clipboard (the program never reads it).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/unix/QuietDisplay.h"

namespace {

// The frame waits at most this long for the helper thread, and the helper as long for the
// server's answers.
constexpr auto answerLimit = std::chrono::seconds(2);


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
    }

    bool setText(const SecretBytes& bytes) override { return request(Command::take, bytes.view()); }
    bool clear() override { return request(Command::take, {}); }
    bool clearIfOwn() override { return request(Command::clearIfOwn, {}); }

private:
    enum class Command { none, take, clearIfOwn };

    // Hands a command to the helper thread and waits for its answer.
    bool request(Command command, std::string_view bytes) {
        std::unique_lock<std::mutex> lock(mutex);
        if (!started && !start()) return false;
        if (!changed.wait_for(lock, answerLimit, [this] { return pending == Command::none; })) return false;
        pending = command;
        pendingBytes.assign(bytes);
        const std::uint64_t mine = ++posted;
        wakeHelper();
        if (!changed.wait_for(lock, answerLimit, [&] { return answered >= mine; })) return false;
        return answer;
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
        const char* names[] = {"CLIPBOARD", "TARGETS", "TIMESTAMP", "UTF8_STRING", "TEXT",
                               "x-kde-passwordManagerHint", "LARKVANE_CLIPBOARD_STAMP", "LARKVANE_CLIPBOARD_SCRUB"};
        Atom atoms[8];
        XInternAtoms(display, const_cast<char**>(names), 8, False, atoms);
        clipboardAtom = atoms[0];
        targetsAtom = atoms[1];
        timestampAtom = atoms[2];
        utf8Atom = atoms[3];
        textAtom = atoms[4];
        hintAtom = atoms[5];
        stampAtom = atoms[6];
        scrubAtom = atoms[7];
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
        for (;;) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                handle(event);
            }
            Command command = Command::none;
            SecretBytes bytes;
            std::uint64_t serial = 0;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                if (stopping) break;
                command = pending;
                serial = posted;
                bytes = std::move(pendingBytes);
                pending = Command::none;
            }
            if (command != Command::none) {
                changed.notify_all();
                const bool result = command == Command::take ? take(bytes) : clearIfStillOwned();
                bytes.wipe();
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    answered = serial;
                    answer = result;
                }
                changed.notify_all();
                continue;
            }
            pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeRead, POLLIN, 0}};
            ::poll(fds, 2, -1);
            char drained[64];
            while (::read(wakeRead, drained, sizeof drained) > 0) {
            }
        }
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
            held.wipe();
        }
    }

    // Takes the selection with bytes as its text. X wants the time of the take-over, which only
    // an event carries: an empty append to a property of the window brings one.
    bool take(SecretBytes& bytes) {
        // The UTF-8 form, at most twice as long, must fit one request.
        const long requestBytes =
            (XExtendedMaxRequestSize(display) > 0 ? XExtendedMaxRequestSize(display) : XMaxRequestSize(display)) * 4;
        if (static_cast<long>(bytes.size()) * 2 > requestBytes - 1024) return false;
        XChangeProperty(display, window, stampAtom, XA_STRING, 8, PropModeAppend, nullptr, 0);
        Time stamp = CurrentTime;
        if (!waitForStamp(stamp)) return false;
        held = std::move(bytes);
        XSetSelectionOwner(display, clipboardAtom, window, stamp);
        owned = XGetSelectionOwner(display, clipboardAtom) == window;
        ownedSince = stamp;
        if (!owned) held.wipe();
        return owned;
    }

    bool waitForStamp(Time& stamp) {
        const auto deadline = std::chrono::steady_clock::now() + answerLimit;
        XFlush(display);
        for (;;) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == PropertyNotify && event.xproperty.window == window &&
                    event.xproperty.atom == stampAtom) {
                    stamp = event.xproperty.time;
                    return true;
                }
                handle(event);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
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
        held.wipe();
        return true;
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
    // size of the text written, 0 for the other forms.
    bool convert(Window requestor, Atom property, Atom target, std::size_t& textBytes) {
        const auto bytes = [&](Atom type, const char* data, std::size_t size) {
            XChangeProperty(display, requestor, property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data), static_cast<int>(size));
        };
        if (target == targetsAtom) {
            const Atom offered[] = {targetsAtom, timestampAtom, utf8Atom, textAtom, XA_STRING, hintAtom};
            XChangeProperty(display, requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 6);
        } else if (target == timestampAtom) {
            const long stamp = static_cast<long>(ownedSince);
            XChangeProperty(display, requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&stamp), 1);
        } else if (target == utf8Atom || target == textAtom) {
            // Each byte is the character of the same value, so bytes from 0x80 take two.
            SecretBytes utf8;
            utf8.reserve(held.size() * 2);
            for (char c : held.view()) {
                const auto value = static_cast<unsigned char>(c);
                if (value < 0x80) {
                    utf8.push_back(c);
                } else {
                    utf8.push_back(static_cast<char>(0xC0 | (value >> 6)));
                    utf8.push_back(static_cast<char>(0x80 | (value & 0x3F)));
                }
            }
            bytes(utf8Atom, utf8.data(), utf8.size());
            textBytes = utf8.size();

        } else if (target == XA_STRING) {
            bytes(XA_STRING, held.data(), held.size());
            textBytes = held.size();
        } else if (target == hintAtom) {
            bytes(hintAtom, "secret", 6);
        } else {
            return false;
        }
        return true;
    }

    // Shared between the frame thread and the helper, under mutex.
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool stopping = false;
    Command pending = Command::none;
    SecretBytes pendingBytes;
    std::uint64_t posted = 0;
    std::uint64_t answered = 0;
    bool answer = false;

    // Set before the helper starts, then the helper's alone.
    std::thread helper;
    int wakeRead = -1;
    int wakeWrite = -1;
    Display* display = nullptr;
    Window window = None;
    Atom clipboardAtom = None, targetsAtom = None, timestampAtom = None, utf8Atom = None, textAtom = None,
         hintAtom = None, stampAtom = None, scrubAtom = None;
    SecretBytes held;  // the text other programs read
    bool owned = false;
    Time ownedSince = CurrentTime;
};

}  // namespace

std::unique_ptr<Clipboard> makeSystemClipboard() { return std::make_unique<X11Clipboard>(); }
