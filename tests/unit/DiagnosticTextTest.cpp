/*
 * Checks that DiagnosticText turns a name of any bytes into one printable line from which the
 * exact bytes can be recovered. Each row is escaped, compared with the expected text, scanned for
 * control bytes and then decoded again by the small inverse kept here. The last test sends text
 * through writeLine and looks at the line breaks in the stream.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/DiagnosticText.h"

namespace {

// Reads an escaped line back: "\xNN" is the byte NN, anything else is itself.
std::string unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // i + 3 is the index of the second digit, so a tail too short for a whole escape is copied
        // as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            // std::stoi throws when no hex digit leads, so this reads escaped lines only, in which
            // a backslash before an x has itself become \x5c.
            out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            // Three characters here and the loop's own step make up the four of an escape.
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

TEST(DiagnosticText, NamesThatWouldForgeALineOrDriveATerminalAreEscapedAndReadBackExactly) {
    const struct {
        const char* what;
        std::string name;
        std::string shown;
    } rows[] = {
        {"plain ASCII", "notes.txt", "notes.txt"},
        {"UTF-8 of other scripts", "\xE6\x97\xA5\xE8\xA8\x98 caf\xC3\xA9 \xF0\x9F\x98\x80.txt",
         "\xE6\x97\xA5\xE8\xA8\x98 caf\xC3\xA9 \xF0\x9F\x98\x80.txt"},
        {"a line break forging a line", "x\nSaved at: /etc/passwd", "x\\x0aSaved at: /etc/passwd"},
        {"a carriage return", "a\rb", "a\\x0db"},
        {"tab and NUL", std::string("a\tb\0c", 5), "a\\x09b\\x00c"},
        {"ESC [2J, which clears a terminal", "a\x1b[2J.txt", "a\\x1b[2J.txt"},
        {"DEL", "a\x7f", "a\\x7f"},
        {"U+009B, the one-byte CSI, as UTF-8", "a\xC2\x9B" "2J", "a\\xc2\\x9b2J"},
        {"U+0085, next line", "a\xC2\x85z", "a\\xc2\\x85z"},
        {"U+00A0 is printable and stays", "a\xC2\xA0z", "a\xC2\xA0z"},
        {"a right-to-left override", "gpj\xE2\x80\xAE" "exe", "gpj\\xe2\\x80\\xaeexe"},
        {"a line separator", "a\xE2\x80\xA8z", "a\\xe2\\x80\\xa8z"},
        {"a lone continuation byte", "a\x80z", "a\\x80z"},
        {"a byte that never starts UTF-8", "a\xFFz", "a\\xffz"},
        {"a sequence cut short keeps the byte after it", "a\xE6\x97z", "a\\xe6\\x97z"},
        {"an overlong slash", "a\xC0\xAFz", "a\\xc0\\xafz"},
        {"a surrogate", "a\xED\xA0\x80z", "a\\xed\\xa0\\x80z"},
        {"Windows separators stay", "C:\\Users\\ana\\notes.txt", "C:\\Users\\ana\\notes.txt"},
        {"a backslash before x is escaped itself", "C:\\xfiles\\x41", "C:\\x5cxfiles\\x5cx41"},
        {"a backslash before an escaped byte stays", "a\\\n", "a\\\\x0a"},
        {"a name that already looks escaped", "\\x0a", "\\x5cx0a"},
        {"a trailing backslash", "a\\", "a\\"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string shown = DiagnosticText::escaped(row.name);
        EXPECT_EQ(shown, row.shown);
        for (const char c : shown) {
            // Where char is signed, a byte such as E6 is negative and would fail the test against
            // 0x20 without this cast.
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7f) << "control byte " << int(byte) << " left in the line";
        }
        // Reading back proves the escaping unambiguous: the name \x0a, four plain characters, is
        // shown as \x5cx0a and decodes to those four characters, not to a line break.
        EXPECT_EQ(unescaped(shown), row.name) << "the line does not read back as the name";
    }
}

TEST(DiagnosticText, AWrittenLineIsOneLineWhateverItHolds) {
    std::ostringstream out;
    DiagnosticText::writeLine(out, "Saved at: /home/ana/x\nSaved at: /etc/passwd\x1b[2J.txt");
    DiagnosticText::writeLine(out, "");
    // The break inside the text has become four characters, so the two real ones left are those
    // ending each call's line; the empty text still gets its own.
    EXPECT_EQ(out.str(), "Saved at: /home/ana/x\\x0aSaved at: /etc/passwd\\x1b[2J.txt\n\n");
}

}  // namespace
