// Loading VOR.DAT and AIRPORT.DAT at start-up: whether each is present,
// its loading message, and the tables and data box the program keeps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calc/base.h"
#include "calc/choice.h"
#include "calc/dat_tables.h"
#include "calc/grid.h"
#include "calc/result.h"
#include "pc/platform.h"

namespace kalderun {

// The navigation data as the classic program keeps them (its own tables,
// apart from locate's NavigationData).
struct ClassicData {
  std::vector<VorStation> vorTable;  // slot k is VorTable[k - 1]
  std::uint16_t vorCount = 0;
  std::vector<Real> airportLat;  // entry k is line k + 1 of AIRPORT.DAT
  std::vector<Real> airportLon;
  std::uint16_t airportCount = 0;
  std::string airportText1;  // texts of the airport line last read
  std::string airportText2;
  bool vorDataPresent = false;
  bool airportDataPresent = false;
  std::string airportPath;  // the name AIRPORT.DAT resolved to
  // The texts of every airport line, kept from start-up, and the identity
  // of AIRPORT.DAT they were read from (none when it changed during the
  // read): the report reads the file again only when it has changed.
  AirportTextTable keptTexts;
  std::optional<FileIdentity> keptIdentity;
  // The stations' positions and the airports by latitude, for the reports'
  // searches.
  StationIndex vorIndex;
  LatitudeIndex airportIndex;
};

// Each loads its file when present, writing its loading message first, and
// grows the data box with every point. More than kMaxRecords records, or
// more than kMaxFileBytes before the end of the file, give a Failure naming
// the file (the rest is not read); the caller ends the program with it.
Result<Done> LoadVorData(Platform& pc, ClassicData& data, DataBox& box);
Result<Done> LoadAirportData(Platform& pc, ClassicData& data, DataBox& box);

}  // namespace kalderun
