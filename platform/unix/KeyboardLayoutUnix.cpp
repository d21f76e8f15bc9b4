#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "platform/KeyboardLayout.h"

namespace {

struct LayoutIdentifier {
    const char* name;
    const char* identifier;
};

// XKB layout names and the eight-digit identifiers the rest of the program knows them by.
const LayoutIdentifier layoutIdentifiers[] = {
    {"us", "00000409"}, {"gr", "00000408"}, {"de", "00000407"}, {"it", "00000410"},
    {"fr", "0000040C"}, {"es", "00000C0A"}, {"tr", "0000041F"}, {"ru", "00000419"},
};

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> splitLayouts(const std::string& list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list.find(',', start);
        names.push_back(trimmed(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return names;
}

// Reads the active XKB group and the layout list that the keymap was built from
// (the root window's _XKB_RULES_NAMES: rules, model, layout, variant, options).
// The display is opened once and kept: the query runs in every frame.
class XkbKeyboardLayout final : public KeyboardLayout {
public:
    XkbKeyboardLayout() = default;
    XkbKeyboardLayout(const XkbKeyboardLayout&) = delete;
    XkbKeyboardLayout& operator=(const XkbKeyboardLayout&) = delete;
    ~XkbKeyboardLayout() override {
        if (display != nullptr) XCloseDisplay(display);
    }

    bool query(std::string& identifier) override {
        if (!connect()) return false;

        XkbStateRec state{};
        if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return false;

        std::string layoutList;
        if (!readLayoutList(layoutList)) return false;
        const std::vector<std::string> names = splitLayouts(layoutList);
        // The server wraps the group into the number of groups, so this only guards a
        // property that lists fewer layouts than the keymap has groups.
        const std::string& name = names[static_cast<std::size_t>(state.group) % names.size()];
        if (name.empty()) return false;

        identifier = name;
        for (const LayoutIdentifier& known : layoutIdentifiers) {
            if (name == known.name) identifier = known.identifier;
        }
        return true;
    }

private:
    bool connect() {
        if (display != nullptr) return true;
        if (attempted) return false;
        attempted = true;
        display = XOpenDisplay(nullptr);
        if (display == nullptr) return false;
        int opcode = 0, event = 0, error = 0;
        int major = XkbMajorVersion, minor = XkbMinorVersion;
        if (!XkbQueryExtension(display, &opcode, &event, &error, &major, &minor)) {
            XCloseDisplay(display);
            display = nullptr;
            return false;
        }
        rulesNames = XInternAtom(display, "_XKB_RULES_NAMES", True);
        return true;
    }

    bool readLayoutList(std::string& layoutList) {
        if (rulesNames == None) {
            // The property may appear after start-up (the first setxkbmap creates it).
            rulesNames = XInternAtom(display, "_XKB_RULES_NAMES", True);
            if (rulesNames == None) return false;
        }
        Atom actualType = None;
        int actualFormat = 0;
        unsigned long itemCount = 0;
        unsigned long bytesAfter = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(display, DefaultRootWindow(display), rulesNames, 0, 1024, False,
                                              XA_STRING, &actualType, &actualFormat, &itemCount, &bytesAfter, &data);
        if (status != Success || data == nullptr) return false;
        const bool usable = actualType == XA_STRING && actualFormat == 8;
        const std::string value(reinterpret_cast<const char*>(data), usable ? itemCount : 0);
        XFree(data);
        if (!usable) return false;

        // Null-separated fields: rules, model, layout, variant, options.
        std::size_t start = 0;
        for (int field = 0; field < 2; ++field) {
            const std::size_t end = value.find('\0', start);
            if (end == std::string::npos) return false;
            start = end + 1;
        }
        const std::size_t end = value.find('\0', start);
        layoutList = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        return true;
    }

    Display* display = nullptr;
    bool attempted = false;
    Atom rulesNames = None;
};

}  // namespace

std::unique_ptr<KeyboardLayout> makeSystemKeyboardLayout() { return std::make_unique<XkbKeyboardLayout>(); }
