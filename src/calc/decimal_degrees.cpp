#include "calc/decimal_degrees.h"

#include <charconv>
#include <cmath>

namespace kalderun {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

struct Number {
  double value = 0;
  bool hasSign = false;  // a sign was written
};

// One number at the start of `s`, taken off it: an optional sign, digits,
// optionally a point and more digits.
std::optional<Number> TakeNumber(std::string_view& s) {
  Number number;
  std::size_t n = 0;
  double sign = 1;
  if (n < s.size() && (s[n] == '-' || s[n] == '+')) {
    number.hasSign = true;
    sign = s[n++] == '-' ? -1 : 1;
  }
  const std::size_t start = n;
  while (n < s.size() && IsDigit(s[n])) ++n;
  const std::size_t whole = n - start;
  if (whole == 0 || whole > 15) return std::nullopt;
  double value = 0;
  if (n < s.size() && s[n] == '.') {
    const std::size_t point = n++;
    while (n < s.size() && IsDigit(s[n])) ++n;
    if (n == point + 1 || n - start > 30) return std::nullopt;
    // Correctly rounded, as the stream GeographicLib reads a fraction with.
    std::from_chars(s.data() + start, s.data() + n, value);
  } else {
    // Up to 15 digits are exact whichever way they are summed.
    for (std::size_t i = start; i < n; ++i) value = 10 * value + (s[i] - '0');
  }
  s.remove_prefix(n);
  number.value = sign * value;
  return number;
}

// A hemisphere letter at the start of `s`, `positive` or `negative` in
// either case: +1 or -1, taken off; 0 when none is there.
int TakeHemisphere(std::string_view& s, char positive, char negative) {
  if (s.empty()) return 0;
  const char c = static_cast<char>(s[0] & ~0x20);  // upper case
  const int sign = c == positive ? 1 : (c == negative ? -1 : 0);
  if (sign != 0) s.remove_prefix(1);
  return sign;
}

}  // namespace

std::optional<DecimalDegrees> ReadDecimalDegrees(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  const std::optional<Number> lat = TakeNumber(text);
  if (!lat) return std::nullopt;
  const int north = TakeHemisphere(text, 'N', 'S');
  const bool letters = north != 0;
  if (letters && lat->hasSign) return std::nullopt;
  std::size_t gap = 0;
  while (gap < text.size() && (IsBlank(text[gap]) || text[gap] == ',')) ++gap;
  if (gap == 0) return std::nullopt;
  text.remove_prefix(gap);
  const std::optional<Number> lon = TakeNumber(text);
  if (!lon) return std::nullopt;
  const int east = TakeHemisphere(text, 'E', 'W');
  if ((east != 0) != letters || (letters && lon->hasSign) || !text.empty()) return std::nullopt;
  DecimalDegrees where;
  where.lat = letters ? north * lat->value : lat->value;
  where.lon = letters ? east * lon->value : lon->value;
  where.lonMarked = letters || lon->hasSign;
  if (!(std::fabs(where.lat) <= 90) || !(std::fabs(where.lon) <= 180)) return std::nullopt;
  return where;
}

}  // namespace kalderun
