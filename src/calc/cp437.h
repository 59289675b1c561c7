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

// The CP437 code for a Unicode code point, if the code page has it
// (ASCII maps to itself); nullopt for a character it lacks, which the
// caller replaces or spells out.
std::optional<unsigned char> UnicodeToCp437(char32_t codePoint);

}  // namespace kalderun
