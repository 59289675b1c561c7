#include "locate/figures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "calc/base.h"
#include "calc/dms.h"
#include "calc/number_text.h"

namespace kalderun::locate {

std::string Shortest(double x) {
  std::string text;
  AppendShortest(text, x);
  return text;
}

// A number too long for the buffer (1e300 in fixed notation) is written
// in the shortest form instead of leaving the buffer unwritten.
std::string Fixed(double x, int decimals) {
  char buffer[64];
  const auto result = ToFixed(buffer, buffer + sizeof buffer, x, decimals);
  if (result.ec != std::errc()) return Shortest(x);
  return std::string(buffer, result.ptr);
}

std::string LatitudeDms(double lat) {
  return Dms(lat, DmsTrailing::kSecond, 1, DmsHemisphere::kLatitude, kDegreeSign);
}

std::string LongitudeDms(double lon) {
  return Dms(lon, DmsTrailing::kSecond, 1, DmsHemisphere::kLongitude, kDegreeSign);
}

namespace {

// Writes `value`'s digits, at least `width` of them, at `p`.
char* ZeroPadded(char* p, std::int64_t value, int width) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  for (auto n = static_cast<int>(end - digits); n < width; ++n) *p++ = '0';
  return std::copy(digits, end, p);
}

std::string DegreesMinutes(double degrees, int degreeDigits, const char* letters) {
  const std::int64_t thousandths = Round(std::fabs(degrees) * 60000);
  const std::int64_t minutes = thousandths % 60000;
  char text[64];
  char* p = ZeroPadded(text, thousandths / 60000, degreeDigits);
  p = std::copy(kDegreeSign.begin(), kDegreeSign.end(), p);
  p = ZeroPadded(p, minutes / 1000, 2);
  *p++ = '.';
  p = ZeroPadded(p, minutes % 1000, 3);
  *p++ = '\'';
  *p++ = letters[degrees < 0 ? 1 : 0];
  return std::string(text, p);
}

}  // namespace

std::string LatitudeDm(double lat) {
  return DegreesMinutes(lat, 2, "NS");
}

std::string LongitudeDm(double lon) {
  return DegreesMinutes(lon, 3, "EW");
}

std::string Tenths(double distance) {
  char buffer[24];
  return std::string(buffer, WriteTenths(buffer, distance));
}

char* WriteTenths(char* first, double distance) {
  const std::int64_t tenths = Round(distance * 10);
  // The whole units (a sign and at most 19 digits), the point and the tenth.
  char* point = std::to_chars(first, first + 20, tenths / 10).ptr;
  *point = '.';
  return std::to_chars(point + 1, point + 3, tenths % 10).ptr;
}

std::string CellCount(std::size_t count, bool quarters) {
  return std::to_string(count) + (quarters ? " quarter" : " cell") + (count == 1 ? "" : "s");
}

}  // namespace kalderun::locate
