/*
 * Builds the GeoJSON and ForeFlight writers directly, hands the other formats to the XML factory
 * with the part sink, and prepares polygon rings.
 */
#include "output/map_writer.h"

#include <algorithm>
#include <utility>

#include "output/xml_formats.h"

namespace kalderun::output {

Result<std::unique_ptr<MapWriter>> NewMapWriter(MapFormat format, PartSink parts,
                                                const std::string& sortie) {
  switch (format) {
    case MapFormat::kGeoJson:
      return NewGeoJsonWriter();
    case MapFormat::kForeFlight:
      return NewForeFlightWriter(sortie);
    case MapFormat::kKml:
    case MapFormat::kGpx:
    case MapFormat::kFpl:
      break;
  }
  return NewXmlMapWriter(format, std::move(parts), sortie);
}

std::vector<GeoPoint> ClosedRing(std::vector<GeoPoint> ring, bool outer) {
  if (!ring.empty() &&
      (ring.front().lat != ring.back().lat || ring.front().lon != ring.back().lon)) {
    ring.push_back(ring.front());
  }
  // Shoelace sum, positive for a counter-clockwise ring: (0,0), (1,0), (1,1), (0,0) as longitude,
  // latitude gives 0 + 1 + 0 = 1, kept when outer and reversed for a hole.
  double twiceArea = 0;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    twiceArea += ring[i].lon * ring[i + 1].lat - ring[i + 1].lon * ring[i].lat;
  }
  if ((twiceArea > 0) != outer) std::reverse(ring.begin(), ring.end());
  return ring;
}

}  // namespace kalderun::output
