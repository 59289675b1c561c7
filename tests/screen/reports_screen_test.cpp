// The VOR report and the airport list on the scripted platform: rows,
// colours, the page pause and the printed record.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "classic/loaders.h"
#include "classic/report_screens.h"
#include "support/fixtures.h"
#include "support/scripted_platform.h"

namespace kalderun {
namespace {

using test::ScriptedPlatform;

// The text is 35 characters wide. Written from column 35 it ends in column 69 and leaves 11 blanks
// to the edge, as the row expected further down spells out.
const std::string kStandBy = "     .....Please Stand By.....     ";
// Stations and airports below share the longitude -90, so distances follow from the latitude
// difference alone and bearings are 0 or 180.
const Target kTarget{40, -90, true};
constexpr std::uint8_t kWhiteOnBrown = 0x6F;
constexpr std::uint8_t kBlueOnGrey = 0x71;

// N 25 P+ on a colour display.
Settings ColourSettings() {
  // The unit keeps its default, which the expected lines show as NM; the radius is counted in the
  // same unit.
  return {.colourDisplay = true, .printLog = true, .searchRadius = 25};
}

// Stations on the target's meridian: a degree is 60 NM exactly.
ClassicData Stations(const std::vector<std::pair<std::string, Real>>& nameAndLat) {
  // The order of the list is kept in the table, so a test can hand over stations unsorted and
  // leave the choice of the nearest to the report.
  std::vector<test::StationAt> list;
  for (const auto& [name, lat] : nameAndLat) list.push_back({name, lat, -90});
  ClassicData data;
  data.vorTable = test::StationsAt(list);
  data.vorCount = static_cast<std::uint16_t>(list.size());
  data.vorDataPresent = true;
  return data;
}

struct AirportAt {
  std::string text1;
  std::string text2;
  Real lat;
};

// The tables as loaded, and AIRPORT.DAT holding the first fileLines of them.
ClassicData Airports(ScriptedPlatform& pc, const std::vector<AirportAt>& list,
                     std::size_t fileLines = SIZE_MAX) {
  ClassicData data;
  std::string file;
  for (std::size_t k = 0; k < list.size(); ++k) {
    // The table takes every entry, whatever fileLines says. Distances come from here and texts
    // from the file, so a short file leaves airports with a distance but no name.
    data.airportLat.push_back(list[k].lat);
    data.airportLon.push_back(-90);
    if (k < fileLines) {
      // West longitude is a positive 90 in the file but -90 in the table.
      file += list[k].text1 + "," + list[k].text2 + "," + std::to_string(list[k].lat) +
              ",0,0,90,0,0,\r\n";
    }
  }
  data.airportCount = static_cast<std::uint16_t>(list.size());
  data.airportDataPresent = true;
  data.airportPath = "AIRPORT.DAT";
  pc.SetFile("AIRPORT.DAT", file);
  return data;
}

// AIRPORT.DAT holding the list, loaded as at start-up (texts kept).
ClassicData LoadedAirports(ScriptedPlatform& pc, const std::vector<AirportAt>& list) {
  ClassicData data = Airports(pc, list);
  DataBox box;
  // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in a
  // function that returns data.
  EXPECT_TRUE(LoadAirportData(pc, data, box));
  return data;
}

// Near airport i lies 1.8 * i NM north of the target; far ones 300 NM.
AirportAt Near(int i) {
  // At 60 NM to the degree, 0.03 degrees are 1.8 NM. The largest number used here, 13, gives 23.4
  // NM and is still inside the radius of 25; 14 would give 25.2 and fall outside.
  return {"NEAR" + std::to_string(i), "TOWN" + std::to_string(i), 40 + 0.03 * i};
}
AirportAt Far(int i) {
  return {"FAR" + std::to_string(i), "AWAY", 45};
}
std::string NearLine(int i) {
  // The distance is rounded and padded to two places: airport 1 gives 1.8, shown as " 2", and
  // airport 13 gives 23.4, shown as "23". Multiples of 1.8 never end in .5, so the rule for ties
  // plays no part.
  return FormatInt(Round(1.8 * i), 2) + " NM   NEAR" + std::to_string(i) + " -- TOWN" +
         std::to_string(i);
}

// Text from column 35 on, as the reports use it.
std::string Right(const TextScreen& screen, int row) {
  const std::string text = screen.RowText(row);
  // Trailing blanks are not part of the row text, so a row can be shorter than 34 characters, and
  // substr would then throw. Such a row has nothing on the right.
  return text.size() > 34 ? text.substr(34) : "";
}

// Puts a mark in columns 1 to 6 of each row, so that a report which clears more than its own
// right-hand part is noticed.
void FillLeft(ScriptedPlatform& pc, int fromRow, int toRow) {
  for (int r = fromRow; r <= toRow; ++r) {
    pc.MoveCursor(1, r);
    pc.WriteText("|grid|");
  }
}

// The stations lie 180, 60, 30, 90 and 120 NM away in table order, so the report has to pick and
// sort the lowest three. Bearings run from the station to the target: D30 lies south of it and
// gives 0, the two to the north give 180.
TEST(ReportNearestVors, ThreeLinesInColourAndPrinted) {
  ScriptedPlatform pc;
  ClassicData data =
      Stations({{"FAR", 43}, {"D60", 41}, {"D30", 39.5}, {"D90", 41.5}, {"D120", 38}});
  ReportNearestVors(pc, ColourSettings(), kTarget, data);
  const std::string lines[] = {"30 NM @   0 Deg from D30 VOR", "60 NM @ 180 Deg from D60 VOR",
                               "90 NM @ 180 Deg from D90 VOR"};
  EXPECT_EQ(pc.Screen().RowText(4), Spaces(34) + lines[0]);
  EXPECT_EQ(pc.Screen().RowText(5), Spaces(34) + lines[1]);
  EXPECT_EQ(pc.Screen().RowText(6), Spaces(34) + lines[2]);
  for (int row = 4; row <= 6; ++row) {
    EXPECT_EQ(pc.Screen().At(35, row).attr, kWhiteOnBrown) << row;
    EXPECT_EQ(pc.Screen().At(80, row).attr, kWhiteOnBrown) << row;  // cleared in colour
    // Column 34 must keep the old colour, which shows that the clearing starts at column 35.
    EXPECT_EQ(pc.Screen().At(34, row).attr, 0x07) << row;
  }
  // The heading with its blank is 19 characters long, so the second and third lines are indented
  // by 19 to stand under the first. An empty line closes the block.
  EXPECT_EQ(pc.Printer(), "Target is located: " + lines[0] + "\n" + Spaces(19) + lines[1] + "\n" +
                              Spaces(19) + lines[2] + "\n\n");
}

TEST(ReportNearestVors, MonochromeWithoutPrinterKeepsColoursAndPrintsNothing) {
  ScriptedPlatform pc;
  ClassicData data = Stations({{"D60", 41}, {"D30", 39.5}, {"D90", 41.5}});
  Settings settings = ColourSettings();
  settings.colourDisplay = false;
  settings.printLog = false;
  ReportNearestVors(pc, settings, kTarget, data);
  EXPECT_EQ(pc.Screen().RowText(4), Spaces(34) + "30 NM @   0 Deg from D30 VOR");
  EXPECT_EQ(pc.Screen().At(35, 4).attr, 0x07);
  EXPECT_TRUE(pc.Screen().At(35, 4).plain);
  EXPECT_EQ(pc.Printer(), "");
}

// Sees every console change, to look at the screen between the writes.
class WatchedPlatform : public ScriptedPlatform {
 public:
  std::function<void()> onChange;

 protected:
  void ScreenChanged() override {
    // The hook may be empty: the console can change before a test has set it, and calling an empty
    // std::function throws.
    if (onChange) onChange();
  }
};

// The stand-by text stays on row 4 from when it is written until row 4 is
// cleared for the first report line: nothing is drawn in between, while
// the stations are computed.
TEST(ReportNearestVors, StandByShownWhileStationsAreComputed) {
  WatchedPlatform pc;
  ClassicData data = Stations({{"D60", 41}, {"D30", 39.5}, {"D90", 41.5}, {"D120", 38}});
  std::vector<std::string> row4;
  pc.onChange = [&] {
    // Row 4 is recorded only when it differs from the last entry, so moves of the cursor and
    // writes to other rows add nothing. The list then reads as the history of the row: blank,
    // stand-by text, blank, first report line. Any drawing in between would add an entry.
    if (row4.empty() || row4.back() != pc.Screen().Row(4)) row4.push_back(pc.Screen().Row(4));
  };
  ReportNearestVors(pc, ColourSettings(), kTarget, data);

  const std::string line1 = "30 NM @   0 Deg from D30 VOR";
  EXPECT_EQ(row4, (std::vector<std::string>{
                      Spaces(80), Spaces(34) + kStandBy + Spaces(11), Spaces(80),
                      Spaces(34) + line1 + Spaces(80 - 34 - static_cast<int>(line1.size()))}));
}

TEST(ReportNearestVors, FewerThanThreeStationsLeaveLinesEmpty) {
  struct Case {
    std::vector<std::pair<std::string, Real>> stations;
    std::string rows[3];
    std::string printed;
  };
  const Case cases[] = {
      {{{"D60", 41}, {"D30", 39.5}},
       {"30 NM @   0 Deg from D30 VOR", "60 NM @ 180 Deg from D60 VOR", ""},
       "Target is located: 30 NM @   0 Deg from D30 VOR\n" + Spaces(19) +
           "60 NM @ 180 Deg from D60 VOR\n\n"},
      {{{"D60", 41}},
       {"60 NM @ 180 Deg from D60 VOR", "", ""},
       "Target is located: 60 NM @ 180 Deg from D60 VOR\n\n"},
      {{}, {"", "", ""}, "\n"},
  };
  for (const Case& c : cases) {
    ScriptedPlatform pc;
    // Old text is put on the three rows first; a station that is missing must blank its row and
    // not leave the previous target's line standing.
    for (int row = 4; row <= 6; ++row) {  // the last target's lines
      pc.MoveCursor(35, row);
      pc.WriteText("99 NM @ 999 Deg from OLD VOR");
    }
    ClassicData data = Stations(c.stations);
    ReportNearestVors(pc, ColourSettings(), kTarget, data);
    for (int row = 4; row <= 6; ++row) {
      EXPECT_EQ(Right(pc.Screen(), row), c.rows[row - 4])
          << c.stations.size() << " stations, row " << row;
    }
    EXPECT_EQ(pc.Printer(), c.printed) << c.stations.size() << " stations";
  }
}

// Rows 8 to 20 hold 13 lines. The pause comes once they are full, even when no airport follows, so
// both counts need the one key; a fourteenth line starts again on row 8.
TEST(ReportAirports, PagePauseAfterThirteenLines) {
  for (int count : {13, 14}) {
    SCOPED_TRACE(std::to_string(count) + " airports within the radius");
    ScriptedPlatform pc;
    FillLeft(pc, 8, 20);  // the grid drawing on the left stays
    std::vector<AirportAt> list;
    for (int i = 0; i < count; ++i) {
      list.push_back(Near(i));
      // Far airports alternate with near ones, so the pause must count the lines listed and not
      // the records read: with 13 near ones, 26 records pass through.
      list.push_back(Far(i));  // read but not listed
    }
    ClassicData data = Airports(pc, list);
    pc.AddKeys("x");
    std::vector<std::string> atPause;
    pc.OnKey([&](ScriptedPlatform& p, std::size_t read) {
      // Only the first key read is of interest; a second picture would be appended and upset the
      // size check below.
      if (read != 0) return;
      for (int row = 1; row <= 25; ++row) atPause.push_back(p.Screen().RowText(row));
      EXPECT_EQ(p.Screen().At(2, 24).attr, kBlueOnGrey);
    });
    ReportAirports(pc, ColourSettings(), kTarget, data);

    ASSERT_EQ(atPause.size(), 25u) << "no pause";
    for (int i = 0; i < 13; ++i) {
      // The vector counts from 0, so index 7 is row 8. The mark takes 6 columns and 28 blanks lead
      // to column 35.
      EXPECT_EQ(atPause[static_cast<std::size_t>(7 + i)], "|grid|" + Spaces(28) + NearLine(i));
    }
    EXPECT_EQ(atPause[20], "");  // row 21 is never used
    EXPECT_EQ(atPause[23], " Press any key to continue.....");

    EXPECT_EQ(pc.KeysLeft(), 0u);
    const TextScreen& screen = pc.Screen();
    EXPECT_EQ(screen.RowText(24), "");
    EXPECT_EQ(screen.At(1, 24).attr, kBlueOnGrey);  // the row turned light grey
    EXPECT_EQ(screen.At(80, 24).attr, kBlueOnGrey);
    // After the key the right-hand part is cleared down to row 20 while the marks on the left
    // stay, so with 13 airports nothing but the mark is left on row 8.
    EXPECT_EQ(screen.RowText(8), count == 14 ? "|grid|" + Spaces(28) + NearLine(13) : "|grid|");
    for (int row = 9; row <= 20; ++row) EXPECT_EQ(screen.RowText(row), "|grid|") << row;
    EXPECT_EQ(screen.At(35, 12).attr, kBlueOnGrey);

    std::string printed;
    for (int i = 0; i < count; ++i) printed += NearLine(i) + "\n";
    // The pause leaves no trace on paper: the lines run on without a break, and a single form feed
    // ends the list.
    EXPECT_EQ(pc.Printer(), printed + "\f");
  }
}

TEST(ReportAirports, KeyAtThePauseIsConsumedThere) {
  const std::vector<int> keys[] = {{test::kEscape}, {0, 59}};  // Escape; F1
  for (const std::vector<int>& key : keys) {
    ScriptedPlatform pc;
    std::vector<AirportAt> list;
    for (int i = 0; i < 13; ++i) list.push_back(Near(i));
    ClassicData data = Airports(pc, list);
    pc.AddKeys(key);
    const test::RunResult result =
        test::RunUntilExit([&] { ReportAirports(pc, ColourSettings(), kTarget, data); });
    // -1 stands for a report that returned by itself. Escape therefore just continues here, unlike
    // at the prompt between targets, where it ends the program.
    EXPECT_EQ(result.exitCode, -1) << "the report ended the program";
    EXPECT_FALSE(result.ranOut);
    // For F1 both codes, 0 and 59, must be gone, or the 59 would be taken as input by the next
    // prompt.
    EXPECT_EQ(pc.KeysLeft(), 0u) << key[0];
  }
}

TEST(ReportAirports, LongLineCutOnScreenPrintedWhole) {
  ScriptedPlatform pc;
  const std::string text1 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abc";  // 39
  const std::string text2 = "SIXTEEN-CHARS-XY";                         // 16
  ClassicData data = Airports(pc, {{text1, text2, 40.2}});
  ReportAirports(pc, ColourSettings(), kTarget, data);
  const std::string line = "12 NM   " + text1 + " -- " + text2;
  ASSERT_EQ(line.size(), 67u);
  // The screen takes 44 of the 67 characters, columns 35 to 78, and leaves the last two columns
  // blank instead of running on to the next row.
  EXPECT_EQ(pc.Screen().Row(8), Spaces(34) + line.substr(0, 44) + "  ");
  EXPECT_EQ(pc.Printer(), line + "\n\f");
}

TEST(ReportAirports, NothingWithinTheRadius) {
  for (bool printLog : {true, false}) {
    ScriptedPlatform pc;
    ClassicData data = Airports(pc, {Far(0), Far(1)});
    Settings settings = ColourSettings();
    settings.printLog = printLog;
    ReportAirports(pc, settings, kTarget, data);
    for (int row = 8; row <= 20; ++row) EXPECT_EQ(pc.Screen().RowText(row), "") << row;
    EXPECT_EQ(pc.KeysRead(), 0u);
    // The form feed is sent even for an empty list, as long as printing is on.
    EXPECT_EQ(pc.Printer(), printLog ? "\f" : "");
  }
}

TEST(ReportAirports, ShorterFileGivesEmptyTexts) {
  ScriptedPlatform pc;
  // Three airports are in the table but only the first has a line in the file. The others still
  // appear with the distances 3.6 and 5.4, rounded to 4 and 5, and with empty texts around the
  // dashes.
  ClassicData data = Airports(pc, {Near(1), Near(2), Near(3)}, 1);
  ReportAirports(pc, ColourSettings(), kTarget, data);
  EXPECT_EQ(Right(pc.Screen(), 8), NearLine(1));
  EXPECT_EQ(Right(pc.Screen(), 9), " 4 NM    --");
  EXPECT_EQ(Right(pc.Screen(), 10), " 5 NM    --");
  EXPECT_EQ(data.airportText1, "");
  EXPECT_EQ(data.airportText2, "");
  // The printed lines keep the blank after the dashes, which the row text of the screen drops.
  EXPECT_EQ(pc.Printer(), NearLine(1) + "\n 4 NM    -- \n 5 NM    -- \n\f");
}

// A file that has grown without end since start-up is read no further than
// the loader would read it: its first lines still give the texts.
TEST(ReportAirports, FileGrownHugeIsReadOnlyUpToTheBound) {
  ScriptedPlatform pc;
  ClassicData data = Airports(pc, {Near(1), Near(2)});
  pc.SetEndlessFile("AIRPORT.DAT", 'x');
  ReportAirports(pc, ColourSettings(), kTarget, data);
  // Checks the size asked for and not the time taken: a read without a limit would never come to
  // an end on this file.
  EXPECT_LE(pc.LargestReadLimit(), kMaxFileBytes);
  // One endless line without a comma: no texts for either airport.
  EXPECT_EQ(Right(pc.Screen(), 8), " 2 NM    --");
  EXPECT_EQ(Right(pc.Screen(), 9), " 4 NM    --");
}

// While AIRPORT.DAT is as it was at start-up, the texts kept then are used
// and the file is not read again.
TEST(ReportAirports, TextsKeptFromStartUp) {
  ScriptedPlatform pc;
  ClassicData data = LoadedAirports(pc, {Near(1), Far(1), Near(2)});
  ASSERT_EQ(pc.FileReads(), 1);
  for (int target = 0; target < 2; ++target) {
    ReportAirports(pc, ColourSettings(), kTarget, data);
    EXPECT_EQ(Right(pc.Screen(), 8), NearLine(1));
    EXPECT_EQ(Right(pc.Screen(), 9), NearLine(2));
  }
  // Still the one read made by the loader; neither target added another.
  EXPECT_EQ(pc.FileReads(), 1);
  EXPECT_EQ(data.airportText1, "NEAR2");  // the last line's texts, as after a reading
  EXPECT_EQ(pc.Printer(),
            NearLine(1) + "\n" + NearLine(2) + "\n\f" + NearLine(1) + "\n" + NearLine(2) + "\n\f");
}

// Once AIRPORT.DAT has changed it is read again for every target, exactly
// as when no texts are kept.
TEST(ReportAirports, ChangedFileIsReadAgain) {
  const std::vector<AirportAt> loaded = {Near(1), Near(2), Near(3)};
  struct Case {
    const char* what;
    std::function<void(ScriptedPlatform&)> change;
    std::vector<std::string> rows;  // rows 8 to 10 from column 35
    int error;                      // the runtime error, or 0
  };
  const Case cases[] = {
      {"texts rewritten",
       [](ScriptedPlatform& p) {
         // The new file has two lines for three airports. Rows 8 and 9 take the new names, row 10
         // has no text, and the distances stay those of the table loaded at start-up.
         p.SetFile("AIRPORT.DAT", "NEW1,TOWN,40.03,0,0,90,0,0,\r\nNEW2,TOWN,40.06,0,0,90,0,0,\r\n");
       },
       {" 2 NM   NEW1 -- TOWN", " 4 NM   NEW2 -- TOWN", " 5 NM    --"},
       0},
      {"shorter",
       [](ScriptedPlatform& p) { p.SetFile("AIRPORT.DAT", "ONLY,ONE,40.03,0,0,90,0,0,\r\n"); },
       {" 2 NM   ONLY -- ONE", " 4 NM    --", " 5 NM    --"},
       0},
      {"unreadable",
       [](ScriptedPlatform& p) { p.SetUnreadable("AIRPORT.DAT"); },
       {},
       error::kAccessDenied},
      {"removed",
       [](ScriptedPlatform& p) { p.RemoveFile("AIRPORT.DAT"); },
       {},
       error::kFileNotFound},
  };
  for (const Case& c : cases) {
    ScriptedPlatform pc;
    ClassicData data = LoadedAirports(pc, loaded);
    c.change(pc);
    for (int target = 0; target < 2; ++target) {
      try {
        ReportAirports(pc, ColourSettings(), kTarget, data);
        // Reached only when no exception was thrown, so a row that expects an error fails here if
        // the report went through.
        EXPECT_EQ(c.error, 0) << c.what << ": no error";
      } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, c.error) << c.what;
      }
      for (std::size_t i = 0; i < c.rows.size(); ++i) {
        EXPECT_EQ(Right(pc.Screen(), 8 + static_cast<int>(i)), c.rows[i]) << c.what;
      }
    }
    // A read that fails counts as well: 1 at start-up and 1 for each of the two targets make 3, so
    // a failure is not remembered and the file is tried again.
    EXPECT_EQ(pc.FileReads(), 3) << c.what;  // at start-up and for each target
  }
}

TEST(ReportAirports, FileGoneSinceStartUpIsFatal) {
  struct Case {
    const char* what;
    std::function<void(ScriptedPlatform&)> spoil;
    int number;
  };
  const Case cases[] = {
      {"unreadable", [](ScriptedPlatform& p) { p.SetUnreadable("AIRPORT.DAT"); },
       error::kAccessDenied},
      {"removed", [](ScriptedPlatform& p) { p.RemoveFile("AIRPORT.DAT"); }, error::kFileNotFound},
  };
  for (const Case& c : cases) {
    ScriptedPlatform pc;
    // The table is filled without the loader, so no texts are kept and the report has to open the
    // file.
    ClassicData data = Airports(pc, {Near(1)});
    c.spoil(pc);
    try {
      ReportAirports(pc, ColourSettings(), kTarget, data);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number, c.number) << c.what;
    }
    // The error comes before anything is sent to the printer, neither a line nor the closing form
    // feed.
    EXPECT_EQ(pc.Printer(), "") << c.what;
  }
}

}  // namespace
}  // namespace kalderun
