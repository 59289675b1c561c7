// UTF-8, the encoding of every text the program writes for today's
// terminals and files: reading one character, its length, writing one.
// Well-formed means RFC 3629: no overlong form, no surrogate (U+D800 to
// U+DFFF), nothing past U+10FFFF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kalderun {

// U+FFFD, the character that stands for bytes that are not UTF-8, and its
// three bytes.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;
inline constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// The length of the sequence a lead byte begins: 1 for ASCII, 2 to 4 for
// C2..F4, 0 for a byte that cannot begin one (a continuation byte, C0, C1,
// F5..FF). Says nothing about the bytes that follow; a decoder fed a byte
// at a time uses it.
int Utf8SequenceLength(unsigned char lead);

// The length of the well-formed UTF-8 sequence at the start of `text`, 0
// when none is there (empty text, a stray byte, a sequence cut short, an
// overlong or surrogate form).
std::size_t Utf8Length(std::string_view text);

// The character at text[pos], with pos moved past it; where no well-formed
// sequence starts at pos, kReplacementCharacter and pos moved by one byte,
// so that a decoding loop always advances. Requires pos < text.size().
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);

// `text` as well-formed UTF-8: each byte where no well-formed sequence
// starts is replaced by U+FFFD; the rest is kept as it is.
std::string ValidUtf8(std::string_view text);

// Appends one code point as UTF-8 (1 to 4 bytes). The caller gives a code
// point of at most U+10FFFF; a surrogate is written as its three bytes.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace kalderun
