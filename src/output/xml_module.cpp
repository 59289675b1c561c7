// The module's side: the table over the formats linked into it.
#include "output/xml_module.h"

#include "output/xml_formats.h"

namespace kalderun::output {
namespace {

constexpr XmlTable kTable{kXmlVersion,      sizeof(std::string), sizeof(MapTarget),
                          sizeof(MapRoute), sizeof(MapArea),     sizeof(SearchPolygons),
                          NewXmlMapWriter,  ReadKmlArea};

}  // namespace
}  // namespace kalderun::output

extern "C" __attribute__((visibility("default"))) const kalderun::output::XmlTable*
KalderunXmlV1() {
  return &kalderun::output::kTable;
}
