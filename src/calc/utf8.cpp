/*
 * Measures, decodes, repairs and writes UTF-8 one sequence at a time. Decoding and repair both
 * lean on one strict check of the sequence at the front of a view, so they agree on what is
 * malformed and give up a single byte there. No state is kept between calls.
 */
#include "calc/utf8.h"

#include <cstdint>

namespace kalderun {

int Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

std::size_t Utf8Length(std::string_view s) {
  if (s.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = byte(0);
  const auto n = static_cast<std::size_t>(Utf8SequenceLength(c));
  if (n <= 1) return n;
  if (s.size() < n) return 0;
  // The smallest code point each length may carry: below it is overlong.
  constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // The mask keeps the lead byte's payload: 5, 4 or 3 bits for n = 2, 3 or 4. E2 82 AC gives 2,
  // then 0x82, then 0x20AC.
  std::uint32_t cp = c & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
  const std::size_t n = Utf8Length(text.substr(pos));
  if (n == 0) {
    // Only one byte is skipped, so E2 82 41 reads as two replacements and then 'A'.
    ++pos;
    return kReplacementCharacter;
  }
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  char32_t cp = n == 1 ? byte(0) : byte(0) & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) cp = (cp << 6) | (byte(i) & 0x3F);
  pos += n;
  return cp;
}

std::string ValidUtf8(std::string_view text) {
  std::string valid;
  // A first guess only: each replaced byte grows to three, so the result can be longer than the
  // text.
  valid.reserve(text.size());
  while (!text.empty()) {
    const std::size_t n = Utf8Length(text);
    if (n == 0) {
      valid += kReplacementUtf8;
      text.remove_prefix(1);
    } else {
      valid.append(text.substr(0, n));
      text.remove_prefix(n);
    }
  }
  return valid;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace kalderun
