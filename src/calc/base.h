// Numbers and text as the program uses them: the real type, rounding, the
// text-to-number rules shared by the data files, the entry fields and the
// command line, bounded text and number formatting. Pure; no I/O. Nothing
// here throws but std::bad_alloc: a text that does not read is a value (0,
// false or nullopt), as the classic program took it.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalderun {

// The program's real type. Double exceeds the 40-bit significand the
// calculations were designed for.
using Real = double;

// Round half away from zero (2.5 -> 3, -2.5 -> -3). NaN gives 0; values
// beyond the 64-bit range (infinities included) give its nearest end, so
// the result is always defined.
// Inline: the answers round every figure they print.
inline std::int64_t Round(Real x) {
  if (std::isnan(x)) return 0;
  const Real rounded = x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5);
  // Beyond the 64-bit range the conversion itself would be undefined.
  constexpr Real kLimit = 0x1p63;
  if (rounded >= kLimit) return INT64_MAX;
  if (rounded < -kLimit) return INT64_MIN;
  return static_cast<std::int64_t>(rounded);
}
// Drop the fraction toward zero (2.7 -> 2, -2.7 -> -2); NaN and the
// infinities are returned as they are.
Real Int(Real x);

// Real rule: blanks (space only), optional sign, digits with at most one
// point (a digit or the point must be there; "." alone is 0), optional
// exponent E/e with an integer from -63 to 63. Nothing may follow.
// Returns false (and value 0) for any other text, the empty text included,
// and for a number too large for the real type (the value is always finite).
bool ParseReal(std::string_view text, Real& value);
Real TextToReal(std::string_view text);  // 0 when ParseReal fails

// Integer rule: blanks (space only), optional sign, then decimal digits or
// "$" and hexadecimal digits; the signed value must fit in 32 bits.
// Returns false (and value 0) for any other text.
bool ParseInteger(std::string_view text, std::int32_t& value);

// Bounded text: keeps only the leading bytes up to the bound (a byte is a
// character in CP437; a UTF-8 character may be cut).
std::string Bounded(std::string_view text, std::size_t bound);
inline constexpr std::size_t kTextBound = 255;

// Integer right-aligned in a minimum width, growing when it needs more
// (never cut); a width of 0 or less is no padding.
std::string FormatInt(std::int64_t value, int width);
// Real with a fixed number of decimals, rounded from its exact binary
// value as printf rounds it, right-aligned in a minimum width (45 ->
// "45.00", 7.5 in width 5 -> " 7.50"); never cut. A text that would need
// more than 512 characters is "?".
std::string FormatFixed(Real value, int width, int decimals);

// Every letter a-z to A-Z; every other byte (CP437 above 127 included) kept.
std::string UpperStr(std::string_view text);

// The one entry whose name equals `name` without regard to case (a to z
// only); nullopt when none or several do. Data file names are resolved with
// it.
std::optional<std::string> UniqueNameIgnoringCase(std::string_view name,
                                                  const std::vector<std::string>& entries);

// Text from outside made safe to show on a terminal or in a text file:
// every control character (C0, DEL, C1 in UTF-8), the bidirectional
// embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069)
// and every byte that is not part of well-formed UTF-8 is written as \xHH,
// byte by byte.
std::string EscapeControls(std::string_view text);
// True when `text` holds a byte EscapeControls would change.
bool HasControls(std::string_view text);

}  // namespace kalderun
