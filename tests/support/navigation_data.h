// Navigation data made up by hand for the locate tests and the benchmarks:
// airports appended one by one with their texts known, as no data file
// gives them.
#pragma once

#include <utility>

#include "locate/locate_data.h"

namespace kalderun::locate::test {

// Appends an airport whose texts are known.
inline void AddAirport(NavigationData& data, Airport airport) {
  data.airportLat.push_back(airport.lat);
  data.airportLon.push_back(airport.lon);
  data.airportRead.push_back(true);
  data.Record(data.airportLat.size() - 1) = std::move(airport);
}

}  // namespace kalderun::locate::test
