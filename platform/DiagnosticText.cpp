#include "platform/DiagnosticText.h"

#include "platform/Utf8.h"

namespace DiagnosticText {

namespace {

// Code points a terminal or a reader takes for something other than a character of the name.
bool misleads(char32_t point) {
    if (point < 0x20 || point == 0x7F) return true;
    if (point >= 0x80 && point <= 0x9F) return true;
    if (point == 0x2028 || point == 0x2029) return true;  // line and paragraph separators
    if (point >= 0x202A && point <= 0x202E) return true;  // embeddings and overrides
    return point >= 0x2066 && point <= 0x2069;            // isolates
}

void appendByte(std::string& out, unsigned char byte) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

}  // namespace

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t point = 0;
        const std::size_t length = Utf8::sequenceAt(text, at, point);
        if (length == 0 || misleads(point)) {
            // An ill-formed byte goes alone; the next one may start a good sequence.
            const std::size_t bytes = length == 0 ? 1 : length;
            for (std::size_t k = 0; k < bytes; ++k) appendByte(out, static_cast<unsigned char>(text[at + k]));
            at += bytes;
            continue;
        }
        if (point == '\\' && at + 1 < text.size() && text[at + 1] == 'x') {
            appendByte(out, '\\');
        } else {
            out.append(text, at, length);
        }
        at += length;
    }
    return out;
}

void writeLine(std::ostream& stream, std::string_view line) {
    std::string whole = escaped(line);
    whole += '\n';
    stream << whole << std::flush;
}

}  // namespace DiagnosticText
