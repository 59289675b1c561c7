// The text-to-number rules: each result is checked against a plainly written
// model of the rule and against the other rule where they overlap.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "calc/base.h"
#include "fuzz_support.h"

using namespace kalderun;

namespace {

bool Digit(char c) {
  return c >= '0' && c <= '9';
}
bool HexDigit(char c) {
  return Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Blanks, sign, digits with at most one point (a digit or the point), then
// E/e, an optional sign and digits worth at most 63.
bool ModelRealAccepts(std::string_view t) {
  std::size_t i = t.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  if (t[i] == '+' || t[i] == '-') ++i;
  const std::size_t start = i;
  bool point = false;
  while (i < t.size() && (Digit(t[i]) || (t[i] == '.' && !point))) {
    if (t[i] == '.') point = true;
    ++i;
  }
  if (i == start) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i == t.size()) return false;
    long exponent = 0;
    for (; i < t.size(); ++i) {
      if (!Digit(t[i])) return false;
      exponent = exponent * 10 + (t[i] - '0');
      if (exponent > 63) return false;
    }
  }
  return i == t.size();
}

// Blanks, sign, then decimal digits or "$" and hex digits, within 32 bits.
bool ModelInteger(std::string_view t, std::int64_t& value) {
  value = 0;
  std::size_t i = t.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  bool negative = false;
  if (t[i] == '+' || t[i] == '-') negative = t[i++] == '-';
  const bool hex = i < t.size() && t[i] == '$';
  if (hex) ++i;
  if (i == t.size()) return false;
  for (; i < t.size(); ++i) {
    if (hex ? !HexDigit(t[i]) : !Digit(t[i])) return false;
    const int d = Digit(t[i]) ? t[i] - '0' : (t[i] | 0x20) - 'a' + 10;
    value = value * (hex ? 16 : 10) + d;
    if (value > (std::int64_t{1} << 32)) return false;  // far out of range: stop early
  }
  if (negative) value = -value;
  return value >= INT32_MIN && value <= INT32_MAX;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  Real real = 1;
  const bool realOk = ParseReal(text, real);
  // A number too large for the real type does not convert.
  const bool modelFinite =
      ModelRealAccepts(text) && std::isfinite(std::strtod(text.c_str(), nullptr));
  FUZZ_CHECK(realOk == modelFinite);
  FUZZ_CHECK(!std::isnan(real));
  if (!realOk) FUZZ_CHECK(real == 0 && !std::signbit(real));
  FUZZ_CHECK(TextToReal(text) == real);
  if (realOk) {
    // Blanks may lead; nothing may follow.
    Real again = 1;
    FUZZ_CHECK(ParseReal(" " + text, again) && again == real);
    FUZZ_CHECK(!ParseReal(text + " ", again) && again == 0);
    FUZZ_CHECK(!ParseReal(text + ",", again) && again == 0);
    // The value is the correctly rounded one (a lone point is 0).
    const std::size_t first = text.find_first_not_of(' ');
    const bool lonePoint = text.find_first_of("0123456789", first) == std::string::npos;
    if (!lonePoint) FUZZ_CHECK(real == std::strtod(text.c_str() + first, nullptr));
  }

  std::int32_t integer = 1;
  const bool intOk = ParseInteger(text, integer);
  std::int64_t model = 0;
  FUZZ_CHECK(intOk == ModelInteger(text, model));
  if (!intOk) FUZZ_CHECK(integer == 0);
  if (intOk) {
    FUZZ_CHECK(integer == model);
    std::int32_t back = 1;
    FUZZ_CHECK(ParseInteger(std::to_string(integer), back) && back == integer);
    // A decimal integer is a real too, with the same value.
    if (text.find('$') == std::string::npos) {
      FUZZ_CHECK(realOk && real == static_cast<Real>(integer));
    }
  }
  return 0;
}
