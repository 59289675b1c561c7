// kalderun locate's target reader over any text: positions (the aviation
// forms, the pasted ones: NMEA, APRS, map links, labelled, wrapped and
// encyclopaedia pairs; and GeographicLib's DMS decoder), MGRS and GARS
// squares, station fixes and grid labels on both earth models. A target
// is read or refused with a reason, never by an exception; a
// position read is finite and on the globe; the case of its letters does
// not matter; and the grid label of a position read leads back to the same
// cell and quarter.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "calc/base.h"
#include "fuzz_support.h"
#include "locate/locator.h"
#include "locate/target.h"

using namespace kalderun;
using namespace kalderun::locate;

namespace {

// Stations for the fixes: with and without a magnetic variation, an ident
// given twice, and stations by the poles and the date line, where a fix
// leaves the range of latitudes and longitudes unless it is brought back.
NavigationData Stations() {
  NavigationData data;
  data.source = "fuzz";
  data.stations = {
      {"JOT", "JOLIET", "VOR/DME", 112.3, 41.5468, -88.3182, -3.0},
      {"BDF", "BRADFORD", "VORTAC", 114.7, 41.1595, -89.5881, std::nullopt},
      {"DUP", "ONE", "VOR", 110.0, 40.0, -90.0, 1.0},
      {"dup", "TWO", "VOR", 111.0, 40.5, -90.5, 1.0},
      {"NPL", "NORTH", "VOR", 112.0, 89.9, 10.0, 25.0},
      {"SPL", "SOUTH", "VOR", 113.0, -89.95, -170.0, -40.0},
      {"IDL", "DATE LINE", "VOR", 114.0, 10.0, 179.95, 180.0},
      {"A1B2", "DIGITS", "VOR", 115.0, 0.0, -180.0, -180.0},
  };
  return data;
}

const Locator& OnSphere() {
  static const Locator kLocator(Stations(), LocateSettings{});
  return kLocator;
}

const Locator& OnEllipsoid() {
  LocateSettings settings;
  settings.model.wgs84 = true;
  static const Locator kLocator(Stations(), settings);
  return kLocator;
}

std::optional<Position> Read(std::string_view text, const Locator& locator) {
  Result<Position> read = Failure{};
  try {
    read = ReadTarget(text, locator);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "exception: %s\n", e.what());
    FUZZ_CHECK(false);
  }
  if (!read) {
    FUZZ_CHECK(!read.reason().empty());
    return std::nullopt;
  }
  const Position& where = *read;
  FUZZ_CHECK(std::isfinite(where.lat) && std::isfinite(where.lon));
  FUZZ_CHECK(where.lat >= -90 && where.lat <= 90);
  FUZZ_CHECK(where.lon >= -180 && where.lon <= 180);
  return where;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool Same(const std::optional<Position>& a, const std::optional<Position>& b) {
  return a.has_value() == b.has_value() && (!a || (a->lat == b->lat && a->lon == b->lon));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const Locator* locator : {&OnSphere(), &OnEllipsoid()}) {
    const std::optional<Position> where = Read(text, *locator);
    FUZZ_CHECK(Same(where, Read(UpperStr(text), *locator)));
    FUZZ_CHECK(Same(where, Read(Lower(text), *locator)));
    if (!where) continue;

    // The cell and quarter the position lies in, named by their label,
    // give a point in the same cell and quarter, and the cell holds the
    // position (a chart's south and east edges are in its last row and
    // column).
    const std::optional<GridCell> cell = FindCell(where->lat, where->lon);
    if (!cell) continue;
    constexpr double kDust = 1e-9;  // the cell index is taken from a difference
    FUZZ_CHECK(cell->south - kDust <= where->lat && where->lat <= cell->north + kDust);
    FUZZ_CHECK(cell->west - kDust <= where->lon && where->lon <= cell->east + kDust);
    const std::string label = cell->location.gridLabel + cell->quarter;
    const std::optional<Position> centre = Read(label, *locator);
    FUZZ_CHECK(centre);
    const std::optional<GridCell> again = FindCell(centre->lat, centre->lon);
    FUZZ_CHECK(again && again->location.gridLabel == cell->location.gridLabel &&
               again->quarter == cell->quarter);
  }

  try {
    if (const Result<Position> p = ReadPosition(text)) {
      FUZZ_CHECK(std::isfinite(p->lat) && std::isfinite(p->lon));
      FUZZ_CHECK(p->lat >= -90 && p->lat <= 90 && p->lon >= -180 && p->lon <= 180);
    } else {
      FUZZ_CHECK(!p.reason().empty());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "exception: %s\n", e.what());
    FUZZ_CHECK(false);
  }
  return 0;
}
