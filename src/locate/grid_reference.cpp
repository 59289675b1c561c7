/*
 * Turns the text of an MGRS or GARS reference into the centre, the corners and the note of the
 * square it names. Each reader trims its text and walks it once with an index that SkipBlanks and
 * Digits move on. While the shape is still open, a mismatch returns an empty optional, so the text
 * may yet be something else; once the shape fits, what is wrong comes back as a Failure with a
 * reason worded here. Ranges are checked before GeographicLib converts the text, and its
 * exceptions are caught and replaced. No state is kept between calls.
 */
#include "locate/grid_reference.h"

#include <GeographicLib/GARS.hpp>
#include <GeographicLib/MGRS.hpp>
#include <GeographicLib/UTMUPS.hpp>
#include <cmath>
#include <exception>

namespace kalderun::locate {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// Upper case only: a lower-case reference fails the shape tests, so the text must be converted
// before it comes here.
bool IsLetter(char c) {
  return c >= 'A' && c <= 'Z';
}

void SkipBlanks(std::string_view s, std::size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
}

// The digits from `i` on, passed over; their count.
std::size_t Digits(std::string_view s, std::size_t& i) {
  const std::size_t from = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  return i - from;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool LooksPolarMgrs(std::string_view upper) {
  upper = Trimmed(upper);
  if (upper.size() < 3 || std::string_view("ABYZ").find(upper[0]) == std::string_view::npos) {
    return false;
  }
  std::size_t i = 1;
  SkipBlanks(upper, i);
  // A character must follow the two letters, so a bare "ZGC" is not taken as polar, while
  // "ZGC2345067890" and "Z GC 23" are.
  return i + 2 < upper.size() && IsLetter(upper[i]) && IsLetter(upper[i + 1]) &&
         (IsDigit(upper[i + 2]) || upper[i + 2] == ' ' || upper[i + 2] == '\t');
}

Result<std::optional<Square>> ReadMgrs(std::string_view upper, bool polar) {
  const std::string_view s = Trimmed(upper);
  std::size_t i = 0;
  const std::size_t zoneDigits = polar ? 0 : Digits(s, i);
  // A zone of no digits or of three or more is a mismatch, not an error. A decimal such as "47.5"
  // also leaves here, as its point is no band letter.
  if ((!polar && (zoneDigits == 0 || zoneDigits > 2)) || i >= s.size() || !IsLetter(s[i])) {
    return std::optional<Square>();
  }
  const std::string_view zone = s.substr(0, zoneDigits);
  const char band = s[i++];
  SkipBlanks(s, i);
  if (i + 2 > s.size() || !IsLetter(s[i]) || !IsLetter(s[i + 1])) {
    return std::optional<Square>();
  }
  const std::string_view square = s.substr(i, 2);
  i += 2;
  // The easting and northing: one run of digits, or two apart.
  std::string_view halves[2];
  std::size_t runs = 0;
  // With no digits left the loop does not run, and both halves stay empty: the whole 100 km
  // square. A third run, or a character that is neither digit nor blank, means the text is no
  // reference.
  for (SkipBlanks(s, i); i < s.size(); SkipBlanks(s, i)) {
    const std::size_t from = i;
    if (runs == 2 || Digits(s, i) == 0) return std::optional<Square>();
    halves[runs++] = s.substr(from, i - from);
  }
  // Shaped as a reference from here on: what is wrong is said.
  const std::string zoneBand = std::string(zone) + band;
  if (!polar) {
    // The zone has one or two digits here, so stoi can neither throw nor overflow; "00" gets this
    // far and is refused by the range.
    const int number = std::stoi(std::string(zone));
    if (number < 1 || number > 60) {
      return Failure{"MGRS zone " + std::string(zone) + ": the zones are 1 to 60"};
    }
    if (band < 'C' || band > 'X' || band == 'I' || band == 'O') {
      return Failure{"MGRS " + zoneBand + ": the latitude bands are C to X, without I and O"};
    }
  }
  std::string easting(halves[0]), northing(halves[1]);
  // A single run is cut in the middle: "47743643" becomes 4774 and 3643. Two runs are kept as
  // written, so "4774 364" reaches the length check below with unequal halves.
  if (runs == 1) {
    if (halves[0].size() % 2 != 0) {
      return Failure{"MGRS " + zoneBand + " " + std::string(square) + " " + std::string(halves[0]) +
                     ": an odd number of digits, so the easting and northing cannot be told apart"};
    }
    easting = halves[0].substr(0, halves[0].size() / 2);
    northing = halves[0].substr(halves[0].size() / 2);
  }
  if (easting.size() != northing.size() || easting.size() > 5) {
    return Failure{"MGRS " + zoneBand + " " + std::string(square) + " " + easting + " " + northing +
                   ": the easting and northing need as many digits each, 5 at most (1 m)"};
  }
  std::string written = zoneBand + " " + std::string(square);
  if (!easting.empty()) written += " " + easting + " " + northing;
  // The library is given the parts without blanks; `written` keeps them apart for the messages and
  // the note.
  const std::string reference = zoneBand + std::string(square) + easting + northing;
  int utmZone = 0, precision = 0;
  bool north = false;
  double x = 0, y = 0;
  Square found;
  try {
    // The last argument asks for the square's centre rather than its south-west corner, which the
    // note and the corners below rely on.
    GeographicLib::MGRS::Reverse(reference, utmZone, north, x, y, precision, true);
    GeographicLib::UTMUPS::Reverse(utmZone, north, x, y, found.lat, found.lon);
  } catch (const std::exception&) {
    return Failure{"MGRS " + written + ": the 100 km square " + std::string(square) +
                   " is not in grid zone " + zoneBand};
  }
  // GeographicLib can report an invalid position as NaN without throwing, so the catch above is
  // not enough.
  if (!std::isfinite(found.lat) || !std::isfinite(found.lon)) {
    return Failure{"MGRS " + written + ": names no point"};
  }
  try {
    // Half the square's side in metres: 4 digits each give 50000 / 10^4 = 5, for a square of 10 m.
    // The corners run from low to high easting, first at the low northing, then at the high one.
    const double half = 50000 / std::pow(10.0, static_cast<double>(easting.size()));
    std::array<std::array<double, 2>, 4> corners{};
    for (std::size_t k = 0; k < 4; ++k) {
      GeographicLib::UTMUPS::Reverse(utmZone, north, x + (k % 2 == 0 ? -half : half),
                                     y + (k < 2 ? -half : half), corners[k][0], corners[k][1]);
    }
    // Stored only after all four conversions succeed, so a partly filled set is never returned.
    found.corners = corners;
  } catch (const std::exception&) {
    // Corners beyond the projection's range: the square's reach is not said.
  }
  static constexpr const char* kSizes[] = {"100 km", "10 km", "1 km", "100 m", "10 m", "1 m"};
  // The digit count indexes kSizes directly; the check for 5 at most, made earlier, keeps it
  // within the six entries.
  found.note =
      written + " (MGRS) is a square of " + kSizes[easting.size()] + "; the position is its centre";
  return std::optional<Square>(std::move(found));
}

Result<std::optional<Square>> ReadGars(std::string_view upper) {
  const std::string_view s = Trimmed(upper);
  std::size_t i = 0;
  if (Digits(s, i) != 3) return std::optional<Square>();
  const std::string_view band = s.substr(0, 3);
  SkipBlanks(s, i);
  if (i + 2 > s.size() || !IsLetter(s[i]) || !IsLetter(s[i + 1])) {
    return std::optional<Square>();
  }
  const std::string_view letters = s.substr(i, 2);
  i += 2;
  std::string digits;
  // Digits are gathered one by one, so "185LZ 2 5" reads as "185LZ25"; a third digit makes the
  // text no GARS cell.
  for (SkipBlanks(s, i); i < s.size(); SkipBlanks(s, i)) {
    if (!IsDigit(s[i]) || digits.size() == 2) return std::optional<Square>();
    digits += s[i++];
  }
  const std::string written = std::string(band) + std::string(letters) + digits;
  const int longitudeBand = std::stoi(std::string(band));
  if (longitudeBand < 1 || longitudeBand > 720) {
    return Failure{"GARS " + written + ": the longitude bands are 001 to 720"};
  }
  const auto bandLetter = [](char c, bool first) {
    return c != 'I' && c != 'O' && (!first || c <= 'Q');
  };
  if (!bandLetter(letters[0], true) || !bandLetter(letters[1], false)) {
    return Failure{"GARS " + written + ": the latitude bands are AA to QZ, without I and O"};
  }
  if (!digits.empty() && (digits[0] < '1' || digits[0] > '4')) {
    return Failure{"GARS " + written + ": the quadrant of a 15' cell is 1 to 4"};
  }
  // Only 0 needs refusing, since the loop above let nothing but digits in.
  if (digits.size() == 2 && digits[1] == '0') {
    return Failure{"GARS " + written + ": the keypad number of a 5' cell is 1 to 9"};
  }
  Square found;
  int precision = 0;
  try {
    GeographicLib::GARS::Reverse(written, found.lat, found.lon, precision, true);
  } catch (const std::exception&) {
    return Failure{"GARS " + written + ": names no cell"};
  }
  // Resolution gives the cell's side in degrees: a 15' cell has 0.25, so its edges lie 0.125 from
  // the centre. The corners follow the same order as in ReadMgrs: south before north, west before
  // east.
  const double half = GeographicLib::GARS::Resolution(precision) / 2;
  found.corners = {{{found.lat - half, found.lon - half},
                    {found.lat - half, found.lon + half},
                    {found.lat + half, found.lon - half},
                    {found.lat + half, found.lon + half}}};
  static constexpr const char* kSizes[] = {"30-minute", "15-minute", "5-minute"};
  found.note = written + " (GARS) is a " + std::string(kSizes[digits.size()]) +
               " cell; the position is its centre";
  return std::optional<Square>(std::move(found));
}

}  // namespace kalderun::locate
