#include "calc/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace kalderun {

void AppendShortest(std::string& out, double x) {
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
      out.append(p, end);
      return;
    }
  }
  char text[32];
  out.append(text, std::to_chars(text, text + sizeof text, x).ptr);
}

}  // namespace kalderun
