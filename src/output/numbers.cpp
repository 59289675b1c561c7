/*
 * Turns numbers into text and longitudes into the half-open range some formats need.
 */
#include "output/numbers.h"

#include <charconv>

namespace kalderun::output {

std::string Decimal(double x) {
  char buffer[400];  // a fixed double's longest text
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

double BelowAntimeridian(double lon) {
  // 180 becomes -180; 179.5 stays.
  return lon >= 180 ? lon - 360 : lon;
}

}  // namespace kalderun::output
