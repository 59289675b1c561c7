#include "output/map_writer.h"

namespace kalderun::output {

bool MapWriter::Route(const MapRoute&, std::string&, std::string& why) {
  why = "routes are given as GPX only so far";
  return false;
}

std::unique_ptr<MapWriter> NewMapWriter(MapFormat format) {
  switch (format) {
    case MapFormat::kGeoJson:
      return NewGeoJsonWriter();
    case MapFormat::kKml:
      return NewKmlWriter();
    case MapFormat::kGpx:
      return NewGpxWriter();
    case MapFormat::kFpl:
      return NewFplWriter();
    case MapFormat::kForeFlight:
      return NewForeFlightWriter();
  }
  return nullptr;
}

}  // namespace kalderun::output
