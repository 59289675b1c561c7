// Angles as degrees, minutes and seconds text: the same characters as
// GeographicLib's DMS::Encode(angle, trailing, prec, ind) of GeographicLib 2
// (proven against it over every rounding boundary), without its string
// streams. Pure; the standard library only.
#pragma once

#include <string>
#include <string_view>

namespace kalderun {

// The last component written; it carries the decimals.
enum class DmsTrailing { kDegree, kMinute, kSecond };
// The sign as a hemisphere letter after the text (S or N, W or E; the
// integer degrees padded with zeros to 2 or 3 digits), or as a leading
// minus (kNone).
enum class DmsHemisphere { kNone, kLatitude, kLongitude };

// Appends `angle` (degrees) to `out`: integer degrees, then `degreeMark`
// where GeographicLib writes 'd', minutes and seconds as two digits each
// with ' and ", the trailing component rounded to `decimals` places (at
// most 15, 13, 11 for degrees, minutes, seconds; more are taken as the
// most) by the exact decimal value, halves to even, its carry going up
// through the components. The sign is taken from the sign bit (-0 is south
// or west). Any angle is accepted and not range-checked: 200 degrees gives
// "200d00'00.0\"N"; infinities and NaN give "inf", "-inf", "nan" with no
// hemisphere.
void AppendDms(std::string& out, double angle, DmsTrailing trailing, unsigned decimals,
               DmsHemisphere hemisphere, std::string_view degreeMark = "d");

// The same text as a string.
std::string Dms(double angle, DmsTrailing trailing, unsigned decimals, DmsHemisphere hemisphere,
                std::string_view degreeMark = "d");

}  // namespace kalderun
