#include "calc/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace kalderun {

void AppendShortest(std::string& out, double x) {
  char text[24];
  out.append(text, WriteShortest(text, x));
}

char* WriteShortest(char* first, double x) {
  // n / 10^d is x for the fewest decimals d: then n with d decimals is the
  // shortest text that reads back as x (a shorter one would have been found
  // with fewer decimals), the only one of its length (its neighbours are
  // far more than a unit in the last place away below 10 000), and shorter
  // than the exponent form. Minus zero, NaN and the rest go to to_chars.
  if (std::fabs(x) < 1e4 && (x != 0 || !std::signbit(x))) {
    constexpr double kScales[] = {1, 10, 100};
    for (int decimals = 0; decimals < 3; ++decimals) {
      const double n = std::round(x * kScales[decimals]);
      if (n / kScales[decimals] != x) continue;
      auto units = static_cast<std::int64_t>(std::fabs(n));
      char text[16];
      char* end = text + sizeof text;
      char* p = end;
      for (int place = 0; place < decimals || units > 0 || place == decimals; ++place) {
        if (place == decimals && decimals > 0) *--p = '.';
        *--p = static_cast<char>('0' + units % 10);
        units /= 10;
      }
      if (n < 0) *--p = '-';
      return std::copy(p, end, first);
    }
  }
  return std::to_chars(first, first + 24, x).ptr;
}

std::to_chars_result ToFixed(char* first, char* last, double x, int decimals) {
  constexpr double kScales[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (decimals >= 0 && decimals < 16 && std::isfinite(x)) {
    // Rounding to the nearest double keeps the order: the scaled value is
    // above a half of its last place exactly when the exact product is, or
    // it is that half itself (then the exact value decides: to_chars).
    const double scaled = std::fabs(x) * kScales[decimals];
    if (scaled < 9e15) {
      const double whole = std::floor(scaled);
      const double fraction = scaled - whole;  // exact
      if (fraction != 0.5) {
        const auto units = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
        const auto scale = static_cast<std::uint64_t>(kScales[decimals]);
        // Sign, whole part, point and decimals: at most 1 + 16 + 1 + 15.
        char text[40];
        char* p = text;
        if (std::signbit(x)) *p++ = '-';
        p = std::to_chars(p, text + sizeof text, units / scale).ptr;
        if (decimals > 0) {
          *p++ = '.';
          std::uint64_t rest = units % scale;
          for (int place = decimals - 1; place >= 0; --place) {
            p[place] = static_cast<char>('0' + rest % 10);
            rest /= 10;
          }
          p += decimals;
        }
        const auto size = static_cast<std::size_t>(p - text);
        if (static_cast<std::size_t>(last - first) < size)
          return {last, std::errc::value_too_large};
        std::copy(text, p, first);
        return {first + size, std::errc()};
      }
    }
  }
  return std::to_chars(first, last, x, std::chars_format::fixed, decimals);
}

}  // namespace kalderun
