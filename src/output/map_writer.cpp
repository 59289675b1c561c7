#include "output/map_writer.h"

namespace kalderun::output {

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
