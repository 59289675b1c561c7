// The plainest form of a position, decimal degrees ("36.853578N 77.812858W",
// "41.5, -87.75"), read without GeographicLib's general decoder: the same
// values as its DMS::DecodeLatLon gives for these texts (proven against it),
// at a small part of the cost. Pure; the standard library only.
#pragma once

#include <optional>
#include <string_view>

namespace kalderun {

struct DecimalDegrees {
  double lat = 0;  // north positive, [-90, 90]
  double lon = 0;  // east positive, [-180, 180]
  // The longitude was written with a sign or a hemisphere letter.
  bool lonMarked = false;
};

// Blanks (space, tab) around; a latitude, then blanks or commas, then a
// longitude. Each is digits with an optional fraction (digits on both sides
// of the point; 15 digits at most before it, 30 characters at most in
// all). Either both carry a hemisphere letter right after the number (N or
// S, then E or W, either case) and neither a sign, or neither has a letter
// and each may have a sign. Nullopt for any other text and for a latitude
// beyond 90 or a longitude beyond 180: those are for the general decoder,
// which reads every form and says what is wrong.
std::optional<DecimalDegrees> ReadDecimalDegrees(std::string_view text);

}  // namespace kalderun
