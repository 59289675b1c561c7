// MGRS (USNG) references and GARS cells as targets: the centre of the
// square or cell named, and its size, through GeographicLib's MGRS and GARS
// (whose messages never reach the user).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "calc/result.h"

namespace kalderun::locate {

// The centre of a square or cell a reference names, and a note for the
// answer that gives the reference and the square's size.
struct Square {
  double lat = 0, lon = 0;
  std::string note;  // "16T DM 4774 3643 (MGRS) is a square of 10 m; ..."
  // The corners (latitude, longitude), where the system gives them.
  std::optional<std::array<std::array<double, 2>, 4>> corners;
};

// An MGRS or USNG reference in upper case, blanks allowed between its
// parts: zone and band, the 100 km square's two letters, and an even number
// of digits (0 to 10, the easting's and northing's halves apart or run
// together): "16TDM4774236435", "16T DM 47742 36435", "16T DM 4774 3643"
// (1 m, 10 m), down to "16TDM" (100 km); the polar UPS form without a zone
// ("ZGC2345067890") when `polar`. nullopt when the text is not shaped as
// one; a failure with the reason when it is but names no square.
Result<std::optional<Square>> ReadMgrs(std::string_view upper, bool polar);

// Whether an upper-case text is shaped as a polar (UPS) MGRS reference:
// A, B, Y or Z, two letters, then digits or a blank.
bool LooksPolarMgrs(std::string_view upper);

// A GARS cell in upper case: three digits of longitude band (001 to 720),
// two letters of latitude band (AA to QZ, no I or O), then a quadrant (1 to
// 4) and a keypad digit (1 to 9) for 15' and 5' cells: "185LZ" (30'),
// "185LZ2" (15'), "185LZ25" (5'). nullopt when not shaped as one; a
// failure with the reason when it is but names no cell.
Result<std::optional<Square>> ReadGars(std::string_view upper);

}  // namespace kalderun::locate
