// kalderun-navdata: what a run changes against the files it replaces, so a
// refresh of the data can be reviewed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kalderun::tool {

struct ChangeReport {
  bool hadVor = false;  // a VOR.DAT was there to compare with
  std::size_t oldStations = 0, newStations = 0;
  std::vector<std::string> added, removed;                   // identifiers, sorted
  std::vector<std::pair<std::string, std::string>> renamed;  // old, new
  bool hadAirports = false;
  std::size_t oldAirports = 0, newAirports = 0;
};

// A removed and an added station this close (nautical miles) are one
// station under a new identifier.
inline constexpr double kRenameRadiusNm = 2.0;

// Compares the DAT files there (nullopt when absent) with the new ones, as
// the program reads them: stations by identifier, airports by count.
ChangeReport CompareWithOld(const std::optional<std::string>& oldVor, const std::string& newVor,
                            const std::optional<std::string>& oldAirports,
                            const std::string& newAirports);

// The report, a few lines, each beginning with the file's name.
std::string ChangeReportText(const ChangeReport& report);

}  // namespace kalderun::tool
