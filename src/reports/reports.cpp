#include "reports/reports.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "geodesy/geodesy.h"

namespace kalderun {

namespace {

// A station already reported on line 1 or 2 gets this distance so that the
// next scan passes it over.
constexpr std::uint16_t kReported = 10000;

constexpr int kReportColumn = 35;
constexpr int kVorFirstRow = 4;
constexpr int kAirportFirstRow = 8;
constexpr int kAirportLastRow = 20;
constexpr std::size_t kAirportScreenWidth = 44;  // columns 35 to 78

const char kStandBy[] = "     .....Please Stand By.....     ";
const char kLocatedPrefix[] = "Target is located: ";
constexpr int kLocatedIndent = 19;  // lines 2 and 3 line up under line 1
const char kPagePause[] = "Press any key to continue.....";

}  // namespace

std::array<VorChoice, 3> ChooseNearestVors(NavData& data, const Target& target,
                                           Real unitsPerDegree) {
  const std::size_t count = std::min<std::size_t>(data.VorCount, data.VorTable.size());
  for (std::size_t k = 0; k < count; ++k) {
    VorStation& station = data.VorTable[k];
    const DistanceBearing db = SolveDistanceBearing(target.TargetLat, target.TargetLon, station.Lat,
                                                    station.Lon, unitsPerDegree);
    station.Distance = static_cast<std::uint16_t>(Round(db.Distance));
    station.Bearing = static_cast<std::uint16_t>(Round(db.Bearing));
  }

  // The scan alone would, with fewer than three stations, report a station
  // again (now at distance 10000) or, with none, an empty slot 1. Instead
  // each loaded station is reported once and the lines beyond stay empty.
  std::array<VorChoice, 3> choices{};
  for (std::size_t line = 0; line < choices.size() && line < count; ++line) {
    std::size_t best = 0;
    for (std::size_t r = 1; r < count; ++r) {
      if (data.VorTable[r].Distance < data.VorTable[best].Distance) best = r;
    }
    choices[line] = VorChoice{static_cast<int>(best + 1), data.VorTable[best].Distance};
    if (line < 2) data.VorTable[best].Distance = kReported;
  }
  return choices;
}

std::string VorReportLine(const VorStation& station, const std::string& unitLabel) {
  return FormatInt(station.Distance, 2) + " " + unitLabel + " @ " + FormatInt(station.Bearing, 3) +
         " Deg from " + station.Name + " VOR";
}

std::optional<Real> AirportWithinRadius(Real targetLat, Real targetLon, Real airportLat,
                                        Real airportLon, Real unitsPerDegree,
                                        std::uint16_t radius) {
  // No point is nearer than its latitude difference along the meridian, so
  // this spares the solution without losing an airport.
  if (std::abs(airportLat - targetLat) * unitsPerDegree > radius) return std::nullopt;
  const DistanceBearing db =
      SolveDistanceBearing(targetLat, targetLon, airportLat, airportLon, unitsPerDegree);
  if (db.Distance > radius) return std::nullopt;
  return db.Distance;
}

std::string AirportReportLine(Real distance, const std::string& unitLabel, const std::string& text1,
                              const std::string& text2) {
  return FormatInt(Round(distance), 2) + " " + unitLabel + "   " + text1 + " -- " + text2;
}

void ReportNearestVors(Platform& pc, const Settings& settings, const Target& target,
                       NavData& data) {
  if (settings.ColorDisplay) {
    pc.SetTextColor(15);
    pc.SetTextBackground(6);
  }
  pc.MoveCursor(kReportColumn, kVorFirstRow);
  pc.WriteText(kStandBy);

  const std::array<VorChoice, 3> choices = ChooseNearestVors(data, target, settings.UnitsPerDegree);
  for (std::size_t line = 0; line < choices.size(); ++line) {
    pc.MoveCursor(kReportColumn, kVorFirstRow + static_cast<int>(line));
    pc.ClearToEndOfLine();
    const VorChoice& choice = choices[line];
    if (choice.Slot == 0) continue;  // fewer stations than lines: left empty
    VorStation shown = data.VorTable[static_cast<std::size_t>(choice.Slot - 1)];
    shown.Distance = choice.Distance;
    const std::string text = VorReportLine(shown, settings.UnitLabel);
    pc.WriteText(text);
    if (settings.PrintLog) {
      pc.PrinterWrite((line == 0 ? std::string(kLocatedPrefix) : Spaces(kLocatedIndent)) + text +
                      "\n");
    }
  }
  if (settings.PrintLog) pc.PrinterWrite("\n");
}

void ReportAirports(Platform& pc, const Settings& settings, const Target& target, NavData& data) {
  // The texts are not kept in memory: the file is read again in step with
  // the stored coordinates, line k + 1 for entry k.
  // At most what the loader read: the lines of the table lie within it.
  const FilePrefix contents = pc.ReadFilePrefix(data.AirportPath, kMaxFileBytes);
  DosTextReader file(contents.bytes);
  const std::size_t count = std::min<std::size_t>(
      data.AirportCount, std::min(data.AirportLat.size(), data.AirportLon.size()));
  int row = kAirportFirstRow;
  for (std::size_t k = 0; k < count; ++k) {
    // Every line is read, listed or not; a file that has become shorter
    // gives empty texts for the lines it no longer has.
    if (file.AtEnd()) {
      data.AirportText1.clear();
      data.AirportText2.clear();
    } else {
      // Only the texts: converting the numbers again would cost most of the
      // report's time.
      ParseAirportTexts(file.ReadLine(), data.AirportText1, data.AirportText2);
    }
    if (settings.ColorDisplay) {
      pc.SetTextColor(0);
      pc.SetTextBackground(6);
    }
    const std::optional<Real> distance =
        AirportWithinRadius(target.TargetLat, target.TargetLon, data.AirportLat[k],
                            data.AirportLon[k], settings.UnitsPerDegree, settings.SearchRadius);
    if (!distance) continue;

    pc.MoveCursor(kReportColumn, row);
    pc.ClearToEndOfLine();
    const std::string text =
        AirportReportLine(*distance, settings.UnitLabel, data.AirportText1, data.AirportText2);
    if (settings.PrintLog) pc.PrinterWrite(text + "\n");
    pc.WriteText(std::string_view(text).substr(0, kAirportScreenWidth));

    ++row;
    if (row > kAirportLastRow) {
      pc.MoveCursor(2, 24);
      if (settings.ColorDisplay) {
        pc.SetTextColor(1);
        pc.SetTextBackground(7);
      }
      pc.WriteText(kPagePause);
      GetKey(pc);
      pc.MoveCursor(1, 24);
      pc.ClearToEndOfLine();
      for (int r = kAirportLastRow; r >= kAirportFirstRow; --r) {
        pc.MoveCursor(kReportColumn, r);
        pc.ClearToEndOfLine();
      }
      row = kAirportFirstRow;
    }
  }
  if (settings.PrintLog) pc.PrinterWrite("\f");
}

}  // namespace kalderun
