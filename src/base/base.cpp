/*
 * Number and text helpers: rounding, strict parsing and padded formatting. The parsers skip
 * leading spaces, then demand that the whole rest of the text is a number; they return false and
 * leave 0 in the output otherwise. Results do not depend on the locale.
 */
#include "base/base.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kalderun {

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. NaN gives 0, and values beyond the
// range give the nearest limit.
std::int64_t Round(Real x) {
  if (std::isnan(x)) return 0;
  const Real rounded = x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5);
  // Beyond the 64-bit range the conversion itself would be undefined.
  constexpr Real kLimit = 0x1p63;
  if (rounded >= kLimit) return std::numeric_limits<std::int64_t>::max();
  // Strictly less, because -2^63 itself fits the type while +2^63 does not.
  if (rounded < -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

// Cuts toward zero, so -1.7 gives -1.
Real Int(Real x) {
  return std::trunc(x);
}

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Skips spaces only; a tab stays and makes the parsers fail.
std::string_view SkipBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return text.substr(i);
}

}  // namespace

// Reads sign, digits with at most one point, and an optional exponent: "-1.5E2" becomes the text
// "1.5e2", is converted and negated to -150. Trailing characters, even a space, make it fail.
bool ParseReal(std::string_view text, Real& value) {
  value = 0;
  text = SkipBlanks(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Digits are accumulated as text and converted once, so the value is the
  // correctly rounded one rather than a sum of rounded steps.
  std::string mantissa;
  bool point = false;
  bool digit = false;
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      digit = true;
      mantissa += text[i];
    } else if (text[i] == '.' && !point) {
      point = true;
      mantissa += '.';
    } else {
      break;
    }
  }
  if (!digit && !point) return false;
  int exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool expNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
    if (i >= text.size() || !IsDigit(text[i])) return false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      exponent = exponent * 10 + (text[i] - '0');
      // Limits the exponent to 63 either way, so E64 and E-64 both fail. Testing at each digit
      // also keeps the int from overflowing.
      if (exponent > 63) return false;
    }
    if (expNegative) exponent = -exponent;
  }
  if (i != text.size()) return false;
  if (!digit) return true;  // a lone point is 0
  mantissa += 'e';
  mantissa += std::to_string(exponent);
  // from_chars, unlike strtod, ignores the locale's decimal separator.
  Real magnitude = 0;
  auto [end, ec] = std::from_chars(mantissa.data(), mantissa.data() + mantissa.size(), magnitude);
  if (ec == std::errc::result_out_of_range) {
    // Too many digits for the real type. A value too large for it does not
    // convert, like any other text that is no number; one too small is 0.
    const std::size_t firstNonZero = mantissa.find_first_of("123456789");
    const std::size_t pointAt = mantissa.find('.');
    // With the exponent held to 63, only a very long run of digits gets here. A nonzero digit
    // before the point, or no point at all, means too large; nonzero digits only after it mean too
    // small.
    const bool overflow = firstNonZero < pointAt || (pointAt == std::string::npos && exponent >= 0);
    if (overflow) return false;
    magnitude = 0;
  }
  (void)end;
  value = negative ? -magnitude : magnitude;
  return true;
}

// Text that does not convert gives 0, since ParseReal clears the value first.
Real TextToReal(std::string_view text) {
  Real value = 0;
  ParseReal(text, value);
  return value;
}

// Takes decimal, or hexadecimal after '$', with the sign in front: "$FF" is 255 and "-$10" is -16.
// A sign or '$' with no digits fails.
bool ParseInteger(std::string_view text, std::int32_t& value) {
  value = 0;
  text = SkipBlanks(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i >= text.size()) return false;
  // The negative side reaches one further: -2147483648 converts, 2147483648 does not.
  const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int d = base == 16 ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (d < 0) return false;
    magnitude = magnitude * base + d;
    // Tested after every digit, so the 64-bit magnitude never comes near overflowing.
    if (magnitude > limit) return false;
  }
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

std::string Bounded(std::string_view text, std::size_t bound) {
  return std::string(text.substr(0, bound));
}

// Pads on the left and never cuts: 12345 in width 3 stays whole.
std::string FormatInt(std::int64_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  }
  return digits;
}

// 3.14159 with width 7 and 2 decimals gives three spaces and "3.14". A value whose digits do not
// fit the buffer becomes "?".
std::string FormatFixed(Real value, int width, int decimals) {
  char buffer[512];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text = ec == std::errc{} ? std::string(buffer, end) : std::string("?");
  if (static_cast<int>(text.size()) < width) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  }
  return text;
}

std::string UpperStr(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

}  // namespace kalderun
