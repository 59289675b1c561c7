// The XML formats as a module the program opens when a run first writes or
// reads one (dlopen), so that the other formats load neither libxml2 nor
// pugixml. The module and the program are built together; the table's
// version and the sizes of what crosses it must match, or the module is
// refused.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "calc/result.h"
#include "calc/search_area.h"
#include "output/map_values.h"
#include "output/map_writer.h"

namespace kalderun::output {

// The module's file name (pc/program_module.h says where it is found) and
// the entry it gives, as dlsym finds it.
inline constexpr char kXmlModule[] = "kalderun-xml.so";
inline constexpr char kXmlEntry[] = "KalderunXmlV1";
inline constexpr int kXmlVersion = 1;

// What the module does for the program: xml_formats.h's two calls.
struct XmlTable {
  int version;
  std::size_t stringSize;    // sizeof(std::string)
  std::size_t targetSize;    // sizeof(MapTarget)
  std::size_t routeSize;     // sizeof(MapRoute)
  std::size_t areaSize;      // sizeof(MapArea)
  std::size_t polygonsSize;  // sizeof(SearchPolygons)
  Result<std::unique_ptr<MapWriter>> (*newWriter)(MapFormat format, PartSink parts,
                                                  const std::string& sortie);
  Result<SearchPolygons> (*readKml)(std::string_view bytes);
};

}  // namespace kalderun::output

extern "C" {
using KalderunXmlEntry = const kalderun::output::XmlTable* (*)();
}
