// VOR.DAT: the line reader, the station fields and the loader over any bytes.
#include <cstddef>
#include <cstdint>

#include "classic/loaders.h"
#include "fuzz_support.h"
#include "support/scripted_platform.h"

using namespace kalderun;

// Takes the bytes along two routes that must agree. Lines from ReaderLines are parsed one at a
// time, then LoadVorData reads the same bytes as VOR.DAT and its table is compared entry by entry
// with that result.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = fuzz::ReaderLines(bytes);
  FUZZ_CHECK(lines == fuzz::ModelLines(bytes));

  std::vector<VorStation> parsed;
  for (const std::string& line : lines) {
    VorStation s = ParseVorLine(line);
    // On a line shorter than three characters substr gives what there is, so "AB" has ident "AB".
    FUZZ_CHECK(s.ident == line.substr(0, 3));
    // The name starts at index 4, past one separator. Without the size test, substr(4) would throw
    // on shorter lines.
    const std::string_view afterIdent =
        line.size() > 4 ? std::string_view(line).substr(4) : std::string_view{};
    FUZZ_CHECK(s.name.size() <= 16);
    FUZZ_CHECK(s.name.find(',') == std::string::npos);
    FUZZ_CHECK(afterIdent.substr(0, s.name.size()) == s.name);
    parsed.push_back(std::move(s));
  }

  test::ScriptedPlatform pc;
  pc.SetFile("VOR.DAT", std::string(bytes));
  ClassicData nav;
  DataBox box;
  FUZZ_CHECK(LoadVorData(pc, nav, box).ok());
  FUZZ_CHECK(nav.vorDataPresent);
  // One station per line: the loader may drop none, not even an empty line.
  FUZZ_CHECK(nav.vorCount == parsed.size());
  FUZZ_CHECK(nav.vorTable.size() == parsed.size());
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    FUZZ_CHECK(nav.vorTable[i].ident == parsed[i].ident);
    FUZZ_CHECK(nav.vorTable[i].name == parsed[i].name);
    FUZZ_CHECK(fuzz::SameReal(nav.vorTable[i].lat, parsed[i].lat));
    FUZZ_CHECK(fuzz::SameReal(nav.vorTable[i].lon, parsed[i].lon));
  }
  FUZZ_CHECK(pc.Screen().RowText(1) == " .....Loading    VOR    data.....");
  return 0;
}
