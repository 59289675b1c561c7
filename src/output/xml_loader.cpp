// The program's side of the XML formats: opens their module the first time
// a run writes or reads one, and hands each call to it.
#include <string>
#include <utility>

#include "output/xml_formats.h"
#include "output/xml_module.h"
#include "pc/program_module.h"

namespace kalderun::output {

namespace {

using Loaded = ProgramTable<XmlTable>;

bool Fits(const XmlTable& table) {
  return table.version == kXmlVersion && table.stringSize == sizeof(std::string) &&
         table.targetSize == sizeof(MapTarget) && table.routeSize == sizeof(MapRoute) &&
         table.areaSize == sizeof(MapArea) && table.polygonsSize == sizeof(SearchPolygons);
}

// The module, loaded once.
const Loaded& Module() {
  static const Loaded kLoaded =
      LoadProgramTable("the XML formats' module", kXmlModule, kXmlEntry, &Fits);
  return kLoaded;
}

}  // namespace

Result<std::unique_ptr<MapWriter>> NewXmlMapWriter(MapFormat format, PartSink parts,
                                                   const std::string& sortie) {
  const Loaded& module = Module();
  if (module.table == nullptr) return Failure{module.why};
  return module.table->newWriter(format, std::move(parts), sortie);
}

Result<SearchPolygons> ReadKmlArea(std::string_view bytes) {
  const Loaded& module = Module();
  if (module.table == nullptr) return Failure{module.why};
  return module.table->readKml(bytes);
}

}  // namespace kalderun::output
