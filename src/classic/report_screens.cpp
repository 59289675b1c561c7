#include "classic/report_screens.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kalderun {

namespace {

constexpr int kReportColumn = 35;
constexpr int kVorFirstRow = 4;
constexpr int kAirportFirstRow = 8;
constexpr int kAirportLastRow = 20;
constexpr std::size_t kAirportScreenWidth = 44;  // columns 35 to 78

const char kStandBy[] = "     .....Please Stand By.....     ";
const char kLocatedPrefix[] = "Target is located: ";
constexpr int kLocatedIndent = 19;  // lines 2 and 3 line up under line 1
const char kPagePause[] = "Press any key to continue.....";

// The texts of the airport entries, read again from AIRPORT.DAT in step
// with the table: line k + 1 for entry k.
class AirportFileTexts {
 public:
  AirportFileTexts(Platform& pc, const std::string& path)
      // At most what the loader read: the lines of the table lie within it.
      : contents_(pc.ReadFilePrefix(path, kMaxFileBytes)), file_(contents_.bytes) {}
  // The reader views the bytes held here.
  AirportFileTexts(const AirportFileTexts&) = delete;
  AirportFileTexts& operator=(const AirportFileTexts&) = delete;

  // The texts of entry k, k never less than the last asked for. A file that
  // has become shorter gives empty texts for the lines it no longer has.
  AirportTexts Texts(std::size_t k) {
    for (; read_ <= k; ++read_) {
      if (file_.AtEnd()) {
        text1_.clear();
        text2_.clear();
      } else if (read_ == k) {
        ParseAirportTexts(file_.NextLine(), text1_, text2_);
      } else {
        file_.NextLine();
      }
    }
    return {text1_, text2_};
  }

 private:
  FilePrefix contents_;
  DosTextReader file_;
  std::size_t read_ = 0;  // lines read so far
  std::string text1_;     // those of the line last asked for
  std::string text2_;
};

}  // namespace

void ReportNearestVors(Platform& pc, const Settings& settings, const Target& target,
                       const ClassicData& data) {
  if (settings.colourDisplay) {
    pc.SetTextColour(15);
    pc.SetTextBackground(6);
  }
  pc.MoveCursor(kReportColumn, kVorFirstRow);
  pc.WriteText(kStandBy);

  const std::size_t count = std::min<std::size_t>(data.vorCount, data.vorTable.size());
  const std::vector<StationChoice> choices =
      data.vorIndex.size() == count
          ? NearestStations(data.vorIndex, target.targetLat, target.targetLon,
                            settings.unitsPerDegree)
          : NearestStations(std::span(data.vorTable).first(count), target.targetLat,
                            target.targetLon, settings.unitsPerDegree);
  // With fewer than three stations loaded the lines beyond stay empty.
  for (std::size_t line = 0; line < kReportedStations; ++line) {
    pc.MoveCursor(kReportColumn, kVorFirstRow + static_cast<int>(line));
    pc.ClearToEndOfLine();
    if (line >= choices.size()) continue;
    const StationChoice& choice = choices[line];
    const std::string text = VorReportLine(choice.distance, choice.bearing,
                                           data.vorTable[choice.slot - 1].name, settings.unitLabel);
    pc.WriteText(text);
    if (settings.printLog) {
      pc.PrinterWrite((line == 0 ? std::string(kLocatedPrefix) : Spaces(kLocatedIndent)) + text +
                      "\n");
    }
  }
  if (settings.printLog) pc.PrinterWrite("\n");
}

void ReportAirports(Platform& pc, const Settings& settings, const Target& target,
                    ClassicData& data) {
  const std::size_t count = std::min<std::size_t>(
      data.airportCount, std::min(data.airportLat.size(), data.airportLon.size()));
  // The texts kept from start-up while AIRPORT.DAT is as it was then;
  // otherwise the file is read again, line k + 1 for entry k.
  const bool kept = data.keptIdentity && data.keptTexts.size() >= count &&
                    pc.IdentifyFile(data.airportPath) == data.keptIdentity;
  std::optional<AirportFileTexts> file;
  if (!kept) file.emplace(pc, data.airportPath);
  const auto textsOf = [&](std::size_t k) { return kept ? data.keptTexts[k] : file->Texts(k); };
  const std::vector<AirportHit> hits = AirportsWithinRadius(
      std::span(data.airportLat).first(count), std::span(data.airportLon).first(count),
      data.airportIndex, target.targetLat, target.targetLon, settings.unitsPerDegree,
      settings.searchRadius);
  // The list's colours are set for every airport, listed or not, so they
  // are the current ones after the list unless its last airport ended a page.
  bool listColours = false;
  const auto setListColours = [&] {
    if (settings.colourDisplay && !listColours) {
      pc.SetTextColour(0);
      pc.SetTextBackground(6);
    }
    listColours = true;
  };
  int row = kAirportFirstRow;
  for (const AirportHit& hit : hits) {
    setListColours();
    const AirportTexts texts = textsOf(hit.entry);
    pc.MoveCursor(kReportColumn, row);
    pc.ClearToEndOfLine();
    const std::string text =
        AirportReportLine(hit.distance, settings.unitLabel, texts.text1, texts.text2);
    if (settings.printLog) pc.PrinterWrite(text + "\n");
    pc.WriteText(std::string_view(text).substr(0, kAirportScreenWidth));

    ++row;
    if (row > kAirportLastRow) {
      pc.MoveCursor(2, 24);
      if (settings.colourDisplay) {
        pc.SetTextColour(1);
        pc.SetTextBackground(7);
      }
      listColours = false;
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
  if (count > 0 && (hits.empty() || hits.back().entry + 1 < count)) setListColours();
  // Every line is read, listed or not: the texts of the last one stay.
  if (count > 0) {
    const AirportTexts last = textsOf(count - 1);
    data.airportText1 = last.text1;
    data.airportText2 = last.text2;
  }
  if (settings.printLog) pc.PrinterWrite("\f");
}

}  // namespace kalderun
