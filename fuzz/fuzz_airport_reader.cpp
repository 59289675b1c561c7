// AIRPORT.DAT: the line reader, the airport fields and the loader over any
// bytes.
#include <cstddef>
#include <cstdint>

#include "classic/loaders.h"
#include "fuzz_support.h"
#include "support/scripted_platform.h"

using namespace kalderun;

// Takes the same bytes along two paths and compares them: split and parsed line by line here, then
// read as a file by the loader through the scripted platform.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines = fuzz::ReaderLines(bytes);
  // Two splitters must agree on the lines, so an error in one shows as a difference.
  FUZZ_CHECK(lines == fuzz::ModelLines(bytes));
  // The loader always takes one line, even from an empty file.
  if (lines.empty()) lines.emplace_back();

  std::vector<AirportLine> parsed;
  for (const std::string& line : lines) {
    AirportLine a = ParseAirportLine(line);
    FUZZ_CHECK(a.text1.size() <= 39);
    FUZZ_CHECK(a.text2.size() <= 16);
    FUZZ_CHECK(a.text1.find(',') == std::string::npos);
    FUZZ_CHECK(a.text2.find(',') == std::string::npos);
    // The first text is an exact prefix of its line, so nothing may be trimmed or altered in it.
    FUZZ_CHECK(line.substr(0, a.text1.size()) == a.text1);
    // No comma: both texts are empty and so are the numbers.
    if (line.find(',') == std::string::npos) {
      FUZZ_CHECK(a.text1.empty() && a.text2.empty() && a.lat == 0 && a.lon == 0);
    }
    parsed.push_back(std::move(a));
  }

  test::ScriptedPlatform pc;
  pc.SetFile("AIRPORT.DAT", std::string(bytes));
  ClassicData nav;
  DataBox box;
  FUZZ_CHECK(LoadAirportData(pc, nav, box).ok());
  FUZZ_CHECK(nav.airportDataPresent);
  FUZZ_CHECK(nav.airportPath == "AIRPORT.DAT");
  // One table entry per line, blank or malformed lines included; the indexing below relies on
  // these three sizes.
  FUZZ_CHECK(nav.airportCount == parsed.size());
  FUZZ_CHECK(nav.airportLat.size() == parsed.size());
  FUZZ_CHECK(nav.airportLon.size() == parsed.size());
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    FUZZ_CHECK(fuzz::SameReal(nav.airportLat[i], parsed[i].lat));
    FUZZ_CHECK(fuzz::SameReal(nav.airportLon[i], parsed[i].lon));
  }
  // The loader leaves the texts of the last line behind. back() is valid because at least one line
  // was ensured above.
  FUZZ_CHECK(nav.airportText1 == parsed.back().text1);
  FUZZ_CHECK(nav.airportText2 == parsed.back().text2);
  FUZZ_CHECK(pc.Screen().RowText(1) == " .....Loading  AIRPORT  data.....");
  FUZZ_CHECK(pc.Screen().CursorRow() == 3);
  return 0;
}
