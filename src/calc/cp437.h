// Code page 437, the character set of the program's texts, and its Unicode
// equivalents for today's terminals and files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "calc/utf8.h"

namespace kalderun {

// The glyph the PC shows for a code, control codes included (1 is a smiling
// face, 7 a bullet...), as a Unicode code point. 0 and 32 are blanks.
char32_t Cp437Glyph(unsigned char code);

// CP437 text to UTF-8 for files and pipes: codes 0 to 127 are passed as they
// are (line ends and form feeds keep their meaning), 128 to 255 become their
// Unicode equivalents. Every byte has one, so it never fails; the result is
// always well-formed UTF-8.
std::string Cp437ToUtf8(std::string_view text);

// The printed record's CP437 text to UTF-8: every code as the glyph the PC
// shows for it (Cp437Glyph: ESC as U+2190, BEL as U+2022, DEL as U+2302),
// except the line feed and the form feed, which end the record's lines and
// pages. No other byte of it can act on a terminal or printer.
std::string Cp437RecordToUtf8(std::string_view text);

// The CP437 code for a Unicode code point, if the code page has it
// (ASCII maps to itself); nullopt for a character it lacks, which the
// caller replaces or spells out.
std::optional<unsigned char> UnicodeToCp437(char32_t codePoint);

}  // namespace kalderun
