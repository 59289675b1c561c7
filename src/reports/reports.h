// The nearest VOR report and the airports within the search radius.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/base.h"
#include "console/console.h"
#include "navdata/navdata.h"
#include "platform/platform.h"

namespace kalderun {

// One report line's station: its slot (1-based; 0 for a line left empty
// because fewer stations are loaded) and its rounded distance when chosen,
// before the table's Distance is set to 10000.
struct VorChoice {
  int Slot = 0;
  std::uint16_t Distance = 0;
};

// Fills Distance and Bearing of every station for the target, then picks
// the report's stations in order.
std::array<VorChoice, 3> ChooseNearestVors(NavData& data, const Target& target,
                                           Real unitsPerDegree);
// One report line: "75 NM @ 142 Deg from NAME VOR".
std::string VorReportLine(const VorStation& station, const std::string& unitLabel);

// The distance of an airport from the target when within the radius
// (latitude filter first), else nullopt.
std::optional<Real> AirportWithinRadius(Real targetLat, Real targetLon, Real airportLat,
                                        Real airportLon, Real unitsPerDegree, std::uint16_t radius);
// One airport line: distance, unit, three blanks, text 1, " -- ", text 2.
std::string AirportReportLine(Real distance, const std::string& unitLabel, const std::string& text1,
                              const std::string& text2);

void ReportNearestVors(Platform& pc, const Settings& settings, const Target& target, NavData& data);
void ReportAirports(Platform& pc, const Settings& settings, const Target& target, NavData& data);

}  // namespace kalderun
