#pragma once
// Lines the vault writes to standard output and error (and, on Windows, to larkvane.log) carry
// names of files and folders that anyone able to name a file chose. A name must not end the line
// early and forge another, nor send a terminal an escape sequence it obeys, so every such line
// goes through writeLine, which writes it escaped:
// - C0 controls (line breaks and ESC included), DEL, the C1 controls (U+0080 to U+009F, as
//   UTF-8; a terminal may take U+009B for ESC '['), the line and paragraph separators and the
//   bidirectional overrides and isolates (which make a line read as something else), and every
//   byte that is not part of well-formed UTF-8 become \xNN, one per byte, hex in lower case;
// - a backslash followed by 'x' becomes \x5c, so that every "\x" in the output is an escape and
//   any line can be read back exactly; every other backslash stays as it is (Windows paths keep
//   their separators);
// - everything else, printable UTF-8 of any script, passes unchanged.
// The status line is drawn text, not a terminal, and shows names as they are (ui/DisplayText.h).
#include <ostream>
#include <string>
#include <string_view>

namespace DiagnosticText {

[[nodiscard]] std::string escaped(std::string_view text);

// Writes escaped(line), a newline, and flushes, in one write: lines from helper threads do not
// interleave within a line.
void writeLine(std::ostream& stream, std::string_view line);

}  // namespace DiagnosticText
