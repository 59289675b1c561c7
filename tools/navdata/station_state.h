// kalderun-navdata: the state of a station whose source gives none, from
// the airports around it.
#pragma once

#include <string>
#include <vector>

#include "row_selection.h"

namespace kalderun::tool {

// An airport of the chosen country with a usable position, for the vote.
struct PlacedAirport {
  std::string ident;
  std::string region;
  GeoPoint position;
};

// The region most of the five airports nearest to p share (on a tie, the
// one of the nearer airport); empty when there are none.
std::string NearbyRegion(const std::vector<PlacedAirport>& airports, const GeoPoint& p);

}  // namespace kalderun::tool
