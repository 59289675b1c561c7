#include "calc/dms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "calc/number_text.h"

namespace kalderun {

namespace {

// A double in fixed notation: up to 309 integer digits, the point and 15
// decimals.
constexpr std::size_t kFixedSize = 340;

// Fixed notation with `decimals` places, rounded by the exact value, halves
// to even: std::to_chars gives what printf's "%.*f" (and so an ostream in
// fixed format) gives.
std::string_view Fixed(char (&buffer)[kFixedSize], double x, int decimals) {
  const auto end = ToFixed(buffer, buffer + kFixedSize, x, decimals);
  return {buffer, static_cast<std::size_t>(end.ptr - buffer)};
}

// `text` at `p` after zeros up to `width` characters; returns its end.
char* ZeroPadded(char* p, std::string_view text, std::size_t width) {
  for (std::size_t n = text.size(); n < width; ++n) *p++ = '0';
  return std::copy(text.begin(), text.end(), p);
}

// 0 to 59 as two digits at `p`; returns their end.
char* TwoDigits(char* p, std::int64_t value) {
  *p++ = static_cast<char>('0' + value / 10);
  *p++ = static_cast<char>('0' + value % 10);
  return p;
}

}  // namespace

void AppendDms(std::string& out, double angle, DmsTrailing trailing, unsigned decimals,
               DmsHemisphere hemisphere, std::string_view degreeMark) {
  if (!std::isfinite(angle)) {
    out += angle < 0 ? "-inf" : (angle > 0 ? "inf" : "nan");
    return;
  }
  // More decimals than a double holds for an angle up to 90 degrees are
  // not written.
  const int places = static_cast<int>(std::min(decimals, 15 - 2 * static_cast<unsigned>(trailing)));
  const std::size_t fractionWidth = places > 0 ? static_cast<std::size_t>(places) + 1 : 0;
  const bool negative = std::signbit(angle);
  angle = std::fabs(angle);
  // The trailing component is rounded on its own, the whole degrees taken
  // off first so that the fraction keeps every bit.
  const double perDegree =
      trailing == DmsTrailing::kSecond ? 3600 : (trailing == DmsTrailing::kMinute ? 60 : 1);
  const double wholeDegrees = trailing == DmsTrailing::kDegree ? 0 : std::floor(angle);
  char digits[kFixedSize];
  const std::string_view rounded = Fixed(digits, (angle - wholeDegrees) * perDegree, places);

  // The text before the degree mark and after it, each made here and
  // appended whole.
  char head[kFixedSize + 24];
  char* h = head;
  char tail[kFixedSize + 8];
  char* t = tail;
  if (hemisphere == DmsHemisphere::kNone && negative) *h++ = '-';
  // Latitude degrees in two digits at least, longitude in three.
  const std::size_t degreeWidth =
      hemisphere == DmsHemisphere::kNone ? 0 : (hemisphere == DmsHemisphere::kLatitude ? 2 : 3);
  const bool mark = trailing != DmsTrailing::kDegree;
  if (!mark) {
    h = ZeroPadded(h, rounded, degreeWidth == 0 ? 0 : degreeWidth + fractionWidth);
  } else {
    // Whole units of the trailing component (up to 60 or 3600 once the
    // rounding has carried), and its decimals with their point.
    const std::size_t point = std::min(rounded.find('.'), rounded.size());
    const std::string_view fraction = rounded.substr(point);
    std::int64_t units = 0;
    for (const char c : rounded.substr(0, point)) units = units * 10 + (c - '0');
    const std::int64_t last = units % 60;
    units /= 60;
    std::int64_t minutes = 0;
    if (trailing == DmsTrailing::kSecond) {
      minutes = units % 60;
      units /= 60;
    }
    char degreeDigits[kFixedSize];
    h = ZeroPadded(h, Fixed(degreeDigits, static_cast<double>(units) + wholeDegrees, 0),
                   degreeWidth);
    if (trailing == DmsTrailing::kSecond) {
      t = TwoDigits(t, minutes);
      *t++ = '\'';
    }
    t = TwoDigits(t, last);
    t = std::copy(fraction.begin(), fraction.end(), t);
    *t++ = trailing == DmsTrailing::kSecond ? '"' : '\'';
  }
  if (hemisphere != DmsHemisphere::kNone) {
    const bool latitude = hemisphere == DmsHemisphere::kLatitude;
    *t++ = latitude ? (negative ? 'S' : 'N') : (negative ? 'W' : 'E');
  }
  out.append(head, h);
  if (mark) out += degreeMark;
  out.append(tail, t);
}

std::string Dms(double angle, DmsTrailing trailing, unsigned decimals, DmsHemisphere hemisphere,
                std::string_view degreeMark) {
  std::string out;
  AppendDms(out, angle, trailing, decimals, hemisphere, degreeMark);
  return out;
}

}  // namespace kalderun
