// Numbers and positions as the answers write them: fixed decimals, the
// shortest text that reads back, tenths, degrees-minutes-seconds and
// degrees with decimal minutes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kalderun::locate {

inline constexpr std::string_view kDegreeSign = "\xC2\xB0";

// A number with a fixed count of decimals ("41.666667").
std::string Fixed(double x, int decimals);
// The shortest text that reads back as the same number.
std::string Shortest(double x);

// Degrees as 41°40'00.0"N and 087°50'00.0"W.
std::string LatitudeDms(double lat);
std::string LongitudeDms(double lon);
// Degrees and decimal minutes, as GPS units take them: 41°52.687'N and
// 087°37.788'W (minutes rounded to thousandths, carried into the degrees).
std::string LatitudeDm(double lat);
std::string LongitudeDm(double lon);

// A distance to a tenth of its unit, half away from zero ("15.3").
std::string Tenths(double distance);
// The same text written at `first` (at most 23 characters); returns its end.
char* WriteTenths(char* first, double distance);

// A count of cells with its noun: "1 cell", "12 cells", "1 quarter", "4 quarters".
std::string CellCount(std::size_t count, bool quarters);

}  // namespace kalderun::locate
