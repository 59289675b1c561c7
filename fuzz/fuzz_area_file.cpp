// The area file reader over any bytes (GeoJSON through nlohmann-json, KML
// through pugixml): an area is read or refused with a reason, never by an
// exception or a crash; every point read is a finite position; and a small
// area read gives cells that hold their own centres and coverages in [0, 1].
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "calc/search_area.h"
#include "fuzz_support.h"
#include "output/area_file.h"

using namespace kalderun;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Result<SearchPolygons> area = output::ReadAreaText(bytes);
  if (!area) {
    FUZZ_CHECK(!area.reason().empty());
    return 0;
  }
  double south = 90, north = -90, west = 180, east = -180;
  std::size_t points = 0;
  for (const auto& polygon : area->polygons) {
    for (const GeoRing& ring : polygon) {
      for (const GeoPoint& p : ring) {
        FUZZ_CHECK(std::isfinite(p.lat) && std::isfinite(p.lon) && std::fabs(p.lat) <= 90 &&
                   std::fabs(p.lon) <= 180);
        south = std::min(south, p.lat);
        north = std::max(north, p.lat);
        west = std::min(west, p.lon);
        east = std::max(east, p.lon);
        ++points;
      }
    }
  }
  // The cells only of small areas, so that a run stays quick.
  if (points > 200 || north - south > 2 || east - west > 2) return 0;
  const SphereMeasure sphere(60);
  const Result<CellsCovered> cells = CellsOfPolygons(*area, false, sphere);
  if (!cells) return 0;
  for (const CoveredCell& c : cells->cells) {
    FUZZ_CHECK(c.coverage >= 0 && c.coverage <= 1);
    FUZZ_CHECK(c.south < c.centre.lat && c.centre.lat < c.north && c.west < c.centre.lon &&
               c.centre.lon < c.east);
  }
  return 0;
}
