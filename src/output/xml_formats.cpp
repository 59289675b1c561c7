/*
 * Picks the writer of an XML format; the part sink and the sortie go to GPX and the flight plan,
 * not to KML.
 */
#include "output/xml_formats.h"

#include <utility>

namespace kalderun::output {

Result<std::unique_ptr<MapWriter>> NewXmlMapWriter(MapFormat format, PartSink parts,
                                                   const std::string& sortie) {
  switch (format) {
    case MapFormat::kKml:
      return NewKmlWriter();
    case MapFormat::kGpx:
      return NewGpxWriter(std::move(parts), sortie);
    case MapFormat::kFpl:
      return NewFplWriter(std::move(parts), sortie);
    case MapFormat::kGeoJson:
    case MapFormat::kForeFlight:
      break;
  }
  // A format without XML gets a failure, not a null writer.
  return Failure{"not an XML format"};
}

}  // namespace kalderun::output
