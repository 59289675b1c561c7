// VOR.DAT and AIRPORT.DAT: DOS text lines, their comma fields, and the
// tables read from a file's bytes. Pure: finding the files, their loading
// messages and the tables the program keeps are in classic/loaders.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calc/base.h"
#include "calc/result.h"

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
  std::string ReadLine() { return std::string(NextLine()); }
  // The same, as a view into the bytes.
  std::string_view NextLine();

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Positions as the files write them: degrees, latitude north positive,
// longitude west positive. Texts are CP437 bytes as in the file.
struct VorStation {
  std::string ident;  // at most 3
  std::string name;   // at most 16
  Real lat = 0;       // degrees north, as the file gives them
  Real lon = 0;       // degrees east positive: the file's west-positive value negated
};

struct AirportLine {
  std::string text1;  // at most 39
  std::string text2;  // at most 16
  Real lat = 0;       // degrees north
  Real lon = 0;       // degrees east positive (the file's west-positive value negated)
};

// One line of VOR.DAT or AIRPORT.DAT. The files count longitudes west
// positive; these readers (and the table readers below) give them east
// positive, negated once here (exactly; a zero becomes -0).
VorStation ParseVorLine(std::string_view line);
// "TEXT1,TEXT2,deg,min,sec,deg,min,sec,": the same rule, degrees, minutes
// and seconds; a number counts only with the comma after it.
AirportLine ParseAirportLine(std::string_view line);
// The two texts of an airport line alone, exactly as ParseAirportLine takes
// them (39 and 16 characters at most).
void ParseAirportTexts(std::string_view line, std::string& text1, std::string& text2);

// The largest number of records a file may hold (16-bit counts).
inline constexpr std::size_t kMaxRecords = 65535;
// The most bytes read of a data file: kMaxRecords lines of 256 characters
// and their line ends. A file that goes on past it without ending holds
// more records than the tables take (or lines far longer than are read).
inline constexpr std::size_t kMaxFileBytes = kMaxRecords * (kLineBound + 3);

// The stations of VOR.DAT in file order, from its first bytes (`complete`:
// they are the whole file, at most kMaxFileBytes for the classic program).
// A Failure names the file when it holds more than `maxRecords` stations,
// or goes on past the bytes given without its end (a line longer than the
// bytes allow); a bad line is no failure (see ParseVorLine). A front end
// without the 16-bit counts gives the whole file and a larger limit.
Result<std::vector<VorStation>> ReadVorStations(std::string_view bytes, bool complete,
                                                std::size_t maxRecords = kMaxRecords);

// An airport line's two texts, as views.
struct AirportTexts {
  std::string_view text1;  // at most 39
  std::string_view text2;  // at most 16
};

// The texts of many airport lines, kept in one block of characters rather
// than two strings an airport.
class AirportTextTable {
 public:
  // Keeps the texts of the next entry (cut to 39 and 16 characters).
  void Add(std::string_view text1, std::string_view text2);
  void Reserve(std::size_t entries, std::size_t characters);
  std::size_t size() const { return ends_.size() / 2; }
  // Views that stay valid until the table changes; k < size(), unchecked.
  AirportTexts operator[](std::size_t k) const;

 private:
  std::string characters_;
  std::vector<std::size_t> ends_;  // where each text ends, two an entry
};

// AIRPORT.DAT as read: entry k holds line k + 1. The end of the file is
// tested after each line, so there is always at least one entry (an empty
// file gives one airport at 0, 0).
struct AirportTable {
  std::vector<Real> lat;  // degrees north
  std::vector<Real> lon;  // degrees east positive
  AirportTextTable texts;
};

// As ReadVorStations, for AIRPORT.DAT and its airports.
Result<AirportTable> ReadAirports(std::string_view bytes, bool complete,
                                  std::size_t maxRecords = kMaxRecords);

}  // namespace kalderun
