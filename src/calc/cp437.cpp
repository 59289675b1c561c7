/*
 * Converts between CP437 bytes and Unicode through two constant tables, one for codes 0 to 31 and
 * one for 128 to 255. Both UTF-8 converters walk the text byte by byte and differ in which codes
 * below 128 they keep. The reverse lookup searches the upper table alone.
 */
#include "calc/cp437.h"

#include <string_view>

namespace kalderun {

namespace {

// Indexed by the code itself, so the order is fixed and there must be 32 entries.
constexpr std::u16string_view kLow =
    u"\u0020\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B"
    u"\u263C"
    u"\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194\u25B2"
    u"\u25BC";

// Entry i is code 128 + i. Each character fits one UTF-16 unit, which keeps index and code in
// step.
constexpr std::u16string_view kHigh =
    u"\u00C7\u00FC\u00E9\u00E2\u00E4\u00E0\u00E5\u00E7\u00EA\u00EB\u00E8\u00EF\u00EE\u00EC\u00C4"
    u"\u00C5"
    u"\u00C9\u00E6\u00C6\u00F4\u00F6\u00F2\u00FB\u00F9\u00FF\u00D6\u00DC\u00A2\u00A3\u00A5\u20A7"
    u"\u0192"
    u"\u00E1\u00ED\u00F3\u00FA\u00F1\u00D1\u00AA\u00BA\u00BF\u2310\u00AC\u00BD\u00BC\u00A1\u00AB"
    u"\u00BB"
    u"\u2591\u2592\u2593\u2502\u2524\u2561\u2562\u2556\u2555\u2563\u2551\u2557\u255D\u255C\u255B"
    u"\u2510"
    u"\u2514\u2534\u252C\u251C\u2500\u253C\u255E\u255F\u255A\u2554\u2569\u2566\u2560\u2550\u256C"
    u"\u2567"
    u"\u2568\u2564\u2565\u2559\u2558\u2552\u2553\u256B\u256A\u2518\u250C\u2588\u2584\u258C\u2590"
    u"\u2580"
    u"\u03B1\u00DF\u0393\u03C0\u03A3\u03C3\u00B5\u03C4\u03A6\u0398\u03A9\u03B4\u221E\u03C6\u03B5"
    u"\u2229"
    u"\u2261\u00B1\u2265\u2264\u2320\u2321\u00F7\u2248\u00B0\u2219\u00B7\u221A\u207F\u00B2\u25A0"
    u"\u00A0";

}  // namespace

char32_t Cp437Glyph(unsigned char code) {
  if (code < 32) return kLow[code];
  if (code == 127) return U'\u2302';
  if (code < 128) return code;
  return kHigh[code - 128];
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, bytes from 128 up are negative and would pass the test below 128.
    auto code = static_cast<unsigned char>(c);
    AppendUtf8(out, code < 128 ? char32_t{code} : Cp437Glyph(code));
  }
  return out;
}

std::string Cp437RecordToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto code = static_cast<unsigned char>(c);
    // A carriage return is not kept: code 13 becomes U+266A.
    if (c == '\n' || c == '\f' || (code >= 32 && code < 127)) {
      out += c;
    } else {
      AppendUtf8(out, Cp437Glyph(code));
    }
  }
  return out;
}

std::optional<unsigned char> UnicodeToCp437(char32_t cp) {
  // Control-code glyphs have no way back: U+263A gives nullopt, not 1.
  if (cp < 128) return static_cast<unsigned char>(cp);
  for (unsigned i = 0; i < 128; ++i) {
    // U+00E9 is found at i = 2, giving 130.
    if (kHigh[i] == cp) return static_cast<unsigned char>(128 + i);
  }
  return std::nullopt;
}

}  // namespace kalderun
