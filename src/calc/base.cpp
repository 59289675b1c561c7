#include "calc/base.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "calc/utf8.h"

namespace kalderun {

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

// A mantissa of up to 15 digits and a power of ten up to 22 are both exact
// in a double.
constexpr int kFastDigits = 15;
constexpr int kExactPowers = 22;
constexpr Real kPowersOfTen[kExactPowers + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

std::string_view SkipBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return text.substr(i);
}

}  // namespace

bool ParseReal(std::string_view text, Real& value) {
  value = 0;
  text = SkipBlanks(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t numberStart = i;
  // Digits with at most one point, read into a 64-bit mantissa while no
  // more than 15 of them count (leading zeros do not).
  std::uint64_t mantissa = 0;
  int significant = 0;
  int fractionDigits = 0;
  bool point = false;
  bool digit = false;
  std::size_t pointAt = std::string_view::npos;
  std::size_t firstNonZero = std::string_view::npos;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      digit = true;
      if (c != '0' && firstNonZero == std::string_view::npos) firstNonZero = i;
      if (firstNonZero != std::string_view::npos && ++significant <= kFastDigits) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      }
      if (point) ++fractionDigits;
    } else if (c == '.' && !point) {
      point = true;
      pointAt = i;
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
      if (exponent > 63) return false;
    }
    if (expNegative) exponent = -exponent;
  }
  if (i != text.size()) return false;
  if (!digit) return true;  // a lone point is 0
  Real magnitude = 0;
  const int scale = exponent - fractionDigits;
  if (significant <= kFastDigits && scale >= -kExactPowers && scale <= kExactPowers) {
    // Mantissa and power of ten are exact, so one operation rounds once:
    // the correctly rounded value, as a full conversion gives it.
    const Real m = static_cast<Real>(mantissa);
    magnitude = scale >= 0 ? m * kPowersOfTen[scale] : m / kPowersOfTen[-scale];
  } else {
    // from_chars, unlike strtod, ignores the locale's decimal separator.
    const char* first = text.data() + numberStart;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), magnitude);
    if (ec == std::errc::result_out_of_range) {
      // Too many digits for the real type. With the exponent within 63 either
      // way, the value is too large when a digit before the point is not 0
      // (pointAt is npos without a point), else too small. One too large does
      // not convert, like any other text that is no number; one too small is 0.
      if (firstNonZero < pointAt) return false;
      magnitude = 0;
    }
    (void)end;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

Real TextToReal(std::string_view text) {
  Real value = 0;
  ParseReal(text, value);
  return value;
}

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
  const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int d = base == 16 ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (d < 0) return false;
    magnitude = magnitude * base + d;
    if (magnitude > limit) return false;
  }
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

std::string Bounded(std::string_view text, std::size_t bound) {
  return std::string(text.substr(0, bound));
}

std::string FormatInt(std::int64_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  }
  return digits;
}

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

std::optional<std::string> UniqueNameIgnoringCase(std::string_view name,
                                                  const std::vector<std::string>& entries) {
  const std::string wanted = UpperStr(name);
  std::optional<std::string> found;
  for (const std::string& entry : entries) {
    if (UpperStr(entry) != wanted) continue;
    if (found) return std::nullopt;  // several: none is the one
    found = entry;
  }
  return found;
}

}  // namespace kalderun

namespace kalderun {

namespace {

// The length of the harmless character at the start of `text`, 0 when its
// first byte must be escaped.
std::size_t Harmless(std::string_view text) {
  const auto c = static_cast<unsigned char>(text[0]);
  if (c < 0x20 || c == 0x7F) return 0;
  const std::size_t n = Utf8Length(text);
  // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
  if (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0) return 0;
  // The bidirectional embeddings and overrides (U+202A to U+202E, E2 80 AA
  // to AE) and isolates (U+2066 to U+2069, E2 81 A6 to A9), which can make
  // a line read as another.
  if (n == 3 && c == 0xE2) {
    const auto second = static_cast<unsigned char>(text[1]);
    const auto third = static_cast<unsigned char>(text[2]);
    if ((second == 0x80 && third >= 0xAA && third <= 0xAE) ||
        (second == 0x81 && third >= 0xA6 && third <= 0xA9)) {
      return 0;
    }
  }
  return n;
}

// The length of the run of printable ASCII at the start of `text`: each of
// its bytes is a harmless character of its own.
std::size_t PrintableRun(std::string_view text) {
  std::size_t run = 0;
  while (run < text.size() && static_cast<unsigned char>(text[run]) >= 0x20 &&
         static_cast<unsigned char>(text[run]) < 0x7F) {
    ++run;
  }
  return run;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    if (const std::size_t run = PrintableRun(text); run > 0) {
      out.append(text.data(), run);
      text.remove_prefix(run);
      continue;
    }
    std::size_t n = Harmless(text);
    if (n == 0) {
      const auto c = static_cast<unsigned char>(text[0]);
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      n = 1;
    } else {
      out += text.substr(0, n);
    }
    text.remove_prefix(n);
  }
  return out;
}

bool HasControls(std::string_view text) {
  while (!text.empty()) {
    std::size_t n = PrintableRun(text);
    if (n == 0) n = Harmless(text);
    if (n == 0) return true;
    text.remove_prefix(n);
  }
  return false;
}

}  // namespace kalderun
