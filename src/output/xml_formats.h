// The formats written and read through the XML libraries: KML, GPX and the
// Garmin flight plan (libxml2's writer), and the KML of an area file
// (pugixml). The program takes them from a module it opens the first time a
// run needs one (xml_loader.cpp, kalderun-xml.so), so that a run of any
// other format loads neither library nor what they load in turn; the
// tests, benchmarks and fuzz targets link them in (kalderun_output_xml).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "calc/result.h"
#include "calc/search_area.h"
#include "output/map_writer.h"

namespace kalderun::output {

// The writer of an XML format (kKml, kGpx, kFpl), as NewMapWriter says.
// Fails only when the module cannot be opened.
Result<std::unique_ptr<MapWriter>> NewXmlMapWriter(MapFormat format, PartSink parts,
                                                   const std::string& sortie);

// The polygons of a KML area file, as ReadAreaText says (which checks
// that there are some), or the reason there are none.
Result<SearchPolygons> ReadKmlArea(std::string_view bytes);

// The writers, one file each (in the module, or linked in).
std::unique_ptr<MapWriter> NewKmlWriter();
std::unique_ptr<MapWriter> NewGpxWriter(PartSink parts, const std::string& sortie);
std::unique_ptr<MapWriter> NewFplWriter(PartSink parts, const std::string& sortie);

}  // namespace kalderun::output
