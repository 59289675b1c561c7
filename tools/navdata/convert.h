// kalderun-navdata: the conversion of the CSV sources into the DAT files
// and the records the navigation database keeps beside them, with the
// counts of what was kept and skipped.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/progress_meter.h"
#include "row_selection.h"
#include "tool_result.h"

namespace kalderun::tool {

struct FileResult {
  std::string bytes;  // the file: CP437 text, CR LF line ends
  std::size_t kept = 0;
  std::array<std::size_t, kSkipKinds> skipped{};
  std::size_t Skipped() const;
  void Count(Skip kind) { ++skipped[static_cast<std::size_t>(kind)]; }
};

// What the database keeps of a station besides its VOR.DAT line. Texts are
// UTF-8, as the source gives them; nullopt where the source has no value.
struct StationRecord {
  std::string ident;
  std::string name;
  std::string type;            // "VOR", "VOR/DME" or "VORTAC"
  std::optional<double> freq;  // MHz
  std::optional<std::string> channel;
  std::optional<double> elevation;  // feet
  std::optional<double> magVar;     // degrees, east positive
  std::optional<int> magVarYear;
  std::optional<std::string> state;
  std::string country;
  std::optional<std::string> status;
  std::optional<int> publicUse;  // 1 or 0
  std::string source;            // "FAA NASR" or "OurAirports"
};

// What the database keeps of an airport besides its AIRPORT.DAT line.
struct AirportRecord {
  std::string ident;  // as written to AIRPORT.DAT
  std::optional<std::string> localCode;
  std::optional<std::string> icaoCode;
  std::string name;
  std::optional<std::string> municipality;
  std::optional<std::string> state;
  std::string type;
  std::optional<double> elevation;  // feet
};

// A station chosen from a source, before its VOR.DAT line is written.
struct Station {
  GeoPoint position;
  StationRecord record;
};

struct Conversion {
  FileResult vor;
  FileResult airports;
  std::vector<StationRecord> stations;        // one for each VOR.DAT line, in order
  std::vector<AirportRecord> airportRecords;  // one for each AIRPORT.DAT line
  std::size_t localCodeIdents = 0;            // airports written under their local code
  std::vector<std::string> longIdents;        // stations refused for their identifier
  std::string stationsCycle;                  // NASR's effective date, 2026-01-22; "" otherwise
};

// A CSV source: its bytes and the name the messages give it.
struct CsvSource {
  std::string_view bytes;
  std::string name;
};

// Stations come from the FAA NASR navaid table when `nasr` is given, else
// from OurAirports' navaids.csv.
struct Sources {
  CsvSource airports{{}, "airports.csv"};
  CsvSource navaids{{}, "navaids.csv"};
  std::optional<CsvSource> nasr;
};

// Converts the sources.
//
// Airports: rows of the chosen types; the ident is the FAA local code
// wherever the row has one that differs from its OurAirports ident.
//
// Stations from navaids.csv: rows of type VOR, VOR-DME and VORTAC; navaids
// carry no region, so a station takes the region of its associated airport,
// or else the one most of its five nearest airports of the country share.
// Stations from NASR: rows of type VOR, VOR/DME and VORTAC whose status is
// not SHUTDOWN, of the chosen country and state, or of a neighbour country
// of the selection inside its boxes; a row without a VOR frequency is
// skipped. A station whose identifier has more than the three characters
// VOR.DAT holds is refused and named in long_idents.
//
// Fails (kExitInput) for a missing header or column, a NASR table with a
// wrong header or date, or a broken CSV, naming file, line and column.
// `progress`, when given, is told of the airports' rows as they are read.
ToolResult<Conversion> Convert(const Sources& sources, const Selection& selection,
                               ProgressMeter* progress = nullptr);

// The OurAirports pair alone.
ToolResult<Conversion> Convert(std::string_view navaidsCsv, std::string_view airportsCsv,
                               const Selection& selection,
                               std::string_view navaidsName = "navaids.csv",
                               std::string_view airportsName = "airports.csv");

// "VOR.DAT: 998 kept, 52 skipped (52 outside region); AIRPORT.DAT: 15957
// kept, 892 skipped (...), 5050 idents from local codes"
std::string Summary(const Conversion& conversion);

}  // namespace kalderun::tool
