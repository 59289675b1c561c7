// The base map's layers that kalderun serve's page draws, as GeoJSON
// FeatureCollections: the sectional charts' outlines, the grid cells of a
// box, the stations and the airports of a box. From the same chart table
// and data as the commands' answers; longitudes east positive.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "calc/geo_point.h"
#include "calc/result.h"
#include "locate/locate_data.h"

namespace kalderun::serve {

// The most grid cells and airports one box may ask for: past that the
// page zooms in.
inline constexpr std::size_t kMostBoxCells = 5000;
inline constexpr std::size_t kMostBoxAirports = 5000;

// A box "W,S,E,N" in decimal degrees (west and south first; west below
// east, south below north, within the globe); the reason otherwise.
Result<GeoBox> ReadBox(std::string_view text);

// The 37 charts, a Polygon each in table order, properties name (as the
// table names the chart) and ident.
std::string ChartsGeoJson();

// The grid cells a box touches that a chart holds, each the Polygon of its
// edges, properties label ("ORD 309": the first chart in table order
// holding it) ; refused past kMostBoxCells cells of the box.
Result<std::string> GridGeoJson(const GeoBox& box);

// Every station, a Point each, properties ident, name and frequency (MHz;
// null when not known).
std::string StationsGeoJson(const locate::NavigationData& data);

// The airports within a box (edges included), a Point each, properties
// ident and name; refused past kMostBoxAirports. The data's texts must be
// read (NavigationData::ReadAllAirports).
Result<std::string> AirportsGeoJson(const locate::NavigationData& data, const GeoBox& box);

}  // namespace kalderun::serve
