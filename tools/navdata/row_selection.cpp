/*
 * Tests rows against a selection and names the reasons for leaving them out. CheckPosition has to
 * succeed before InBoxes is asked, because it fills in the point only on success. The box and
 * region tests are independent, and neither looks at the country, airport types or neighbours.
 */
#include "row_selection.h"

#include <algorithm>
#include <cmath>

#include "csv_reader.h"

namespace kalderun::tool {

Selection ContiguousUs() {
  Selection selection;
  selection.country = "US";
  std::set<std::string> regions;
  for (const char* state :
       {"AL", "AZ", "AR", "CA", "CO", "CT", "DE", "DC", "FL", "GA", "ID", "IL", "IN",
        "IA", "KS", "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT", "NE",
        "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH", "OK", "OR", "PA", "RI", "SC",
        "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY", "U-A"}) {
    // The prefix gives the full code that InRegions looks up: "IL" is stored as "US-IL", "U-A" as
    // "US-U-A".
    regions.insert(std::string("US-") + state);
  }
  selection.regions = std::move(regions);
  // Key West to the Northwest Angle, West Quoddy Head to Cape Alava.
  selection.boxes.push_back(GeoBox{50.0, 24.0, -125.0, -66.0});
  selection.airportTypes = DefaultAirportTypes();
  selection.neighbours = {"CA", "MX"};
  return selection;
}

std::set<std::string> DefaultAirportTypes() {
  return {"small_airport", "medium_airport", "large_airport", "seaplane_base"};
}

const char* SkipName(Skip kind) {
  switch (kind) {
    case Skip::kMalformed:
      return "malformed";
    case Skip::kNoPosition:
      return "no position";
    case Skip::kSouth:
      return "south of the equator";
    case Skip::kEast:
      return "east of Greenwich";
    case Skip::kOutsideRegion:
      return "outside region";
    case Skip::kNoFrequency:
      return "no frequency";
    case Skip::kLongIdent:
      return "identifier too long";
    case Skip::kBadVariation:
      return "magnetic variation out of range";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

std::optional<Skip> CheckPosition(std::string_view latText, std::string_view lonText,
                                  GeoPoint& position) {
  const auto lat = ParseDecimal(latText);
  const auto lon = ParseDecimal(lonText);
  // The range check comes first, so latitude -95 counts as no position, not as south. Exactly 0
  // passes both hemisphere tests below.
  if (!lat || !lon || std::fabs(*lat) > 90 || std::fabs(*lon) > 180) return Skip::kNoPosition;
  if (*lat < 0) return Skip::kSouth;
  if (*lon > 0) return Skip::kEast;
  position.lat = *lat;
  position.lon = *lon;
  return std::nullopt;
}

bool InBoxes(const Selection& selection, const GeoPoint& p) {
  // all_of is true for an empty list, so a selection without boxes keeps every point.
  return std::all_of(selection.boxes.begin(), selection.boxes.end(),
                     [&](const GeoBox& box) { return Within(box, p); });
}

bool InRegions(const Selection& selection, const std::string& region) {
  // An unset optional lets every region through; a set that is present but empty lets none.
  return !selection.regions || selection.regions->count(region) > 0;
}

std::string StateOfRegion(std::string_view isoRegion) {
  const std::size_t dash = isoRegion.find('-');
  if (dash == std::string_view::npos) return "";
  const std::string_view code = isoRegion.substr(dash + 1);
  // "US-U-A" leaves "U-A", whose dash rules it out; "US-" leaves nothing.
  if (code.empty() || code.find('-') != std::string_view::npos) return "";
  return std::string(code);
}

}  // namespace kalderun::tool
