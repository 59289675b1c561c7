/*
 * Compares old and new DAT texts and words the outcome as a short report. CompareWithOld fills a
 * ChangeReport and ChangeReportText only formats it, with the hadVor and hadAirports flags
 * choosing the form each file's lines take. Stations are matched by identifier and then by
 * distance, while airports are compared by line count alone. Station totals are line counts too,
 * so a repeated identifier counts each time in the totals but at most once in the lists of
 * changes.
 */
#include "change_report.h"

#include <map>
#include <set>

#include "calc/dat_tables.h"
#include "calc/geodesy.h"

namespace kalderun::tool {

namespace {

struct Place {
  double lat = 0, lon = 0;  // degrees north, east positive
};

// Stations by identifier (trailing blanks dropped); the first line of an
// identifier that occurs twice.
std::map<std::string, Place> StationsOf(const std::string& bytes) {
  std::map<std::string, Place> stations;
  DosTextReader reader(bytes);
  while (!reader.AtEnd()) {
    const VorStation s = ParseVorLine(reader.ReadLine());
    std::string ident = s.ident;
    while (!ident.empty() && ident.back() == ' ') ident.pop_back();
    // emplace leaves an existing entry alone, which is what keeps the first line of a repeated
    // identifier. The map's order later makes the removed and renamed lists come out sorted.
    stations.emplace(ident, Place{s.lat, s.lon});
  }
  return stations;
}

std::size_t LineCount(const std::string& bytes) {
  DosTextReader reader(bytes);
  std::size_t count = 0;
  for (; !reader.AtEnd(); ++count) reader.ReadLine();
  return count;
}

// Nautical miles between two places, by the program's own solver.
double MilesBetween(const Place& a, const Place& b) {
  // The units per degree passed here fix the unit of the result, so it can be compared with
  // kRenameRadiusNm.
  return SolveDistanceBearing(a.lat, a.lon, b.lat, b.lon, kNauticalMiles.unitsPerDegree).distance;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : " ") + item;
  return text;
}

}  // namespace

ChangeReport CompareWithOld(const std::optional<std::string>& oldVor, const std::string& newVor,
                            const std::optional<std::string>& oldAirports,
                            const std::string& newAirports) {
  ChangeReport report;
  const auto now = StationsOf(newVor);
  report.newStations = LineCount(newVor);
  report.newAirports = LineCount(newAirports);
  if (oldAirports) {
    report.hadAirports = true;
    report.oldAirports = LineCount(*oldAirports);
  }
  // Without an old VOR.DAT the lists stay empty instead of naming every station as added. The
  // airport figures are already set by now.
  if (!oldVor) return report;
  report.hadVor = true;
  report.oldStations = LineCount(*oldVor);
  const auto before = StationsOf(*oldVor);
  std::set<std::string> added;
  for (const auto& [ident, place] : now) {
    if (before.count(ident) == 0) added.insert(ident);
  }
  // Old stations claim new ones in identifier order, so an earlier identifier gets the first
  // choice where two compete for one candidate.
  for (const auto& [ident, place] : before) {
    if (now.count(ident) > 0) continue;
    // The nearest added station within the radius is this one renamed.
    const std::string* nearest = nullptr;
    double best = kRenameRadiusNm;
    for (const std::string& candidate : added) {
      const double miles = MilesBetween(place, now.at(candidate));
      // With candidates at 1.5 and then 0.3 miles, best falls from 2.0 to 1.5 to 0.3. A station at
      // exactly the radius still matches, and on a tie the later identifier wins.
      if (miles <= best) best = miles, nearest = &candidate;
    }
    if (nearest) {
      // The pair copies the name before the erase, because nearest points into the set. The erase
      // keeps one new station from being paired with two old ones.
      report.renamed.emplace_back(ident, *nearest);
      added.erase(*nearest);
    } else {
      report.removed.push_back(ident);
    }
  }
  report.added.assign(added.begin(), added.end());
  return report;
}

std::string ChangeReportText(const ChangeReport& report) {
  std::string text;
  if (!report.hadVor) {
    text += "VOR.DAT: new, " + std::to_string(report.newStations) + " stations\n";
  } else {
    text += "VOR.DAT: " + std::to_string(report.oldStations) + " -> " +
            std::to_string(report.newStations) + " stations, " +
            std::to_string(report.added.size()) + " added, " +
            std::to_string(report.removed.size()) + " removed, " +
            std::to_string(report.renamed.size()) + " renamed\n";
    if (!report.added.empty()) text += "VOR.DAT: added: " + Joined(report.added) + "\n";
    if (!report.removed.empty()) text += "VOR.DAT: removed: " + Joined(report.removed) + "\n";
    if (!report.renamed.empty()) {
      std::vector<std::string> pairs;
      for (const auto& [from, to] : report.renamed) pairs.push_back(from + "->" + to);
      text += "VOR.DAT: renamed: " + Joined(pairs) + "\n";
    }
  }
  if (!report.hadAirports) {
    text += "AIRPORT.DAT: new, " + std::to_string(report.newAirports) + " airports\n";
  } else {
    // The counts are unsigned, so going from 100 to 97 would wrap around without the casts; with
    // them it prints (-3).
    const long long change =
        static_cast<long long>(report.newAirports) - static_cast<long long>(report.oldAirports);
    text += "AIRPORT.DAT: " + std::to_string(report.oldAirports) + " -> " +
            std::to_string(report.newAirports) + " airports (" + (change >= 0 ? "+" : "") +
            std::to_string(change) + ")\n";
  }
  return text;
}

}  // namespace kalderun::tool
