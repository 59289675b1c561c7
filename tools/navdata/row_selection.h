// kalderun-navdata: which rows are kept (country, regions, boxes, airport
// types) and why the others are left out.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "calc/geo_point.h"

namespace kalderun::tool {

// Which rows are kept.
struct Selection {
  std::string country = "US";                    // iso_country
  std::optional<std::set<std::string>> regions;  // iso_region codes; nullopt: all
  std::vector<GeoBox> boxes;                     // a row must lie in every box
  std::set<std::string> airportTypes;            // airports.csv type values
  // Countries whose NASR stations are kept when inside every box: across a
  // border the nearest station may be theirs.
  std::set<std::string> neighbours;
};

// The 48 contiguous states and DC, plus the unassigned US-U-A, all within
// the box around the contiguous United States; Canada and Mexico as
// neighbours.
Selection ContiguousUs();
std::set<std::string> DefaultAirportTypes();

// Why a row of the chosen country and type was left out.
enum class Skip {
  kMalformed,      // not as many fields as the header
  kNoPosition,     // latitude or longitude missing, not a number or impossible
  kSouth,          // south of the equator
  kEast,           // east of Greenwich
  kOutsideRegion,  // not in the chosen states or box
  kNoFrequency,    // a NASR station without a usable VOR frequency
  kLongIdent,      // an identifier longer than VOR.DAT's three characters
  kBadVariation,   // a magnetic variation beyond 180 degrees either way
};
inline constexpr std::size_t kSkipKinds = 8;
const char* SkipName(Skip kind);

// A position the program can use: degrees, latitude north of the equator,
// longitude east positive and not east of Greenwich.
// The position of a row from its decimal degrees (north and east
// positive), or why it has none the program can use.
std::optional<Skip> CheckPosition(std::string_view latText, std::string_view lonText,
                                  GeoPoint& position);

bool InBoxes(const Selection& selection, const GeoPoint& p);
bool InRegions(const Selection& selection, const std::string& region);

// The state or province of a region code ("US-IL" -> "IL"); "" for a code
// with no plain one ("US-U-A", "").
std::string StateOfRegion(std::string_view isoRegion);

}  // namespace kalderun::tool
