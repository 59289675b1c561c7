// VOR.DAT and AIRPORT.DAT: DOS text lines, their comma fields, and the
// tables loaded from them at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.h"
#include "base/result.h"
#include "grid/grid.h"
#include "platform/platform.h"

namespace kalderun {

inline constexpr std::size_t kLineBound = 255;

// Reads lines of a DOS text file held in memory. A line ends at CR
// (optionally followed by LF) or at LF; a 1Ah character ends the file;
// only the first 255 characters of a line are kept.
class DosTextReader {
 public:
  explicit DosTextReader(std::string_view bytes) : bytes_(bytes) {}
  // No character left, or the next one is 1Ah.
  bool AtEnd() const;
  // The next line (empty at the end of the file).
  std::string ReadLine();

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

struct VorStation {
  std::string Ident;  // at most 3
  std::string Name;   // at most 16
  Real Lat = 0;
  Real Lon = 0;
  std::uint16_t Distance = 0;  // rounded, from the current target
  std::uint16_t Bearing = 0;   // rounded, of the current target from the station
};

struct AirportLine {
  std::string Text1;  // at most 39
  std::string Text2;  // at most 16
  Real Lat = 0;
  Real Lon = 0;
};

VorStation ParseVorLine(std::string_view line);
AirportLine ParseAirportLine(std::string_view line);
// The two texts of an airport line alone, exactly as ParseAirportLine takes
// them (39 and 16 characters at most); the airport report rereads them.
void ParseAirportTexts(std::string_view line, std::string& text1, std::string& text2);

struct NavData {
  std::vector<VorStation> VorTable;  // slot k is VorTable[k - 1]
  std::uint16_t VorCount = 0;
  std::vector<Real> AirportLat;  // entry k is line k + 1 of AIRPORT.DAT
  std::vector<Real> AirportLon;
  std::uint16_t AirportCount = 0;
  std::string AirportText1;  // texts of the airport line last read
  std::string AirportText2;
  bool VorDataPresent = false;
  bool AirportDataPresent = false;
  std::string AirportPath;  // the name AIRPORT.DAT resolved to
};

// The largest number of records a file may hold (16-bit counts).
inline constexpr std::size_t kMaxRecords = 65535;
// The most bytes read of a data file: kMaxRecords lines of 256 characters
// and their line ends. A file that goes on past it without ending holds
// more records than the tables take (or lines far longer than are read).
inline constexpr std::size_t kMaxFileBytes = kMaxRecords * (kLineBound + 3);

// Each loads its file when present, writing its loading message, and grows
// the data box with every point. More than kMaxRecords records, or more
// than kMaxFileBytes before the end of the file, give a Failure naming the
// file (the rest is not read); the caller ends the program with it.
Result<Done> LoadVorData(Platform& pc, NavData& data, DataBox& box);
Result<Done> LoadAirportData(Platform& pc, NavData& data, DataBox& box);

}  // namespace kalderun
