#include <sstream>

#include <SFML/System/Err.hpp>
#include <SFML/System/String.hpp>
#include <SFML/Window/Clipboard.hpp>

#include "platform/Clipboard.h"

namespace {

// On X11 SFML takes the CLIPBOARD selection for a hidden window of its own and hands the text
// to other programs while the application's windows process their events. Whoever owns the
// selection decides what the others read, so owning it with an empty text is an empty
// clipboard. SFML reports a failed take-over only on its error stream, so that stream is
// watched during the call (and what it says is passed on).
class UnixClipboard final : public Clipboard {
public:
    bool setText(const std::string& bytes) override {
        sf::String text;
        for (unsigned char c : bytes) text += sf::String(static_cast<sf::Uint32>(c));
        return place(text);
    }

    bool clear() override { return place(sf::String()); }

private:
    static bool place(const sf::String& text) {
        std::ostringstream report;
        std::streambuf* const previous = sf::err().rdbuf(report.rdbuf());
        sf::Clipboard::setString(text);
        sf::err().rdbuf(previous);
        const std::string message = report.str();
        if (!message.empty()) sf::err() << message << std::flush;
        return message.empty();
    }
};

}  // namespace

std::unique_ptr<Clipboard> makeSystemClipboard() { return std::make_unique<UnixClipboard>(); }
