// The grid locator over the scripted platform: the located screen with its
// colours and blinking mark, the siren, the not-located message, the printed
// record and the data-box answer.
#include "classic/grid_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "calc/cp437.h"
#include "support/scripted_platform.h"

namespace kalderun {
namespace {

using test::ScriptedPlatform;

// The entry 41 40 0 / 87 50 0 in decimal degrees, about 41.6667 and -87.8333: west longitudes are
// negative. The expected screens and printed records below place the mark for exactly this point,
// so changing it means reworking them.
const Target kChicago{41 + 40.0 / 60, -(87 + 50.0 / 60), true};
// The order is north, south, west, east. The Chicago target lies inside, so tests that pass both
// expect LocateGrid to return true.
const DataBox kAroundChicago{42.5, 40.5, -88.75, -86};

Settings Make(bool colour, bool printLog) {
  Settings s;
  s.colourDisplay = colour;
  s.printLog = printLog;
  return s;
}

// What the coordinate entry leaves on the screen before the locator runs.
void WriteEntryLines(ScriptedPlatform& pc) {
  // MoveCursor takes the column first, then the row. The second line ends on row 4, and that is
  // where the not-located message starts counting its line feeds. A located target has to wipe
  // both lines.
  pc.MoveCursor(1, 3);
  pc.WriteText("Latitude  41 40 0");
  pc.MoveCursor(1, 4);
  pc.WriteText("Longitude 87 50 0");
}

// Entry 0 is screen row 1, and blanks at the end of a row are left out. The drawing fills columns
// 2 to 30 of rows 4 to 20, with the X at column 22 of row 10.
const char* const kChicagoScreen[25] = {
    "",
    " Coordinates are located on the CHICAGO sectional, grid number ORD 309",
    "",
    " ╔═════════════╤═════════════╗",
    " ║             │             ║",
    " ║             │             ║",
    " ║             │             ║",
    " ║             │             ║",
    " ║             │             ║",
    " ║             │     X       ║",
    " ║             │             ║",
    " ╟─────────────┼─────────────╢",
    " ║             │             ║",
    " ║             │             ║",
    " ║             │             ║",
    " ║             │             ║",
    " ║             │             ║",
    " ║             │             ║",
    " ║             │             ║",
    " ╚═════════════╧═════════════╝",
    "",
    "",
    "",
    "",
    "",
};

// Rows left out of the list are empty.
void ExpectScreen(const ScriptedPlatform& pc, const char* const (&rows)[25]) {
  for (int r = 1; r <= 25; ++r) {
    // An array given fewer than 25 strings holds null pointers in the rest, and comparing a string
    // with a null pointer is undefined.
    const char* row = rows[r - 1] != nullptr ? rows[r - 1] : "";
    EXPECT_EQ(pc.Screen().RowText(r), row) << "row " << r;
  }
}

// Bit 7 of a text-mode attribute is the blink bit; each comparison adds 0 or 1 to the count.
int BlinkingCells(const ScriptedPlatform& pc) {
  int count = 0;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) count += (pc.Screen().At(c, r).attr & 0x80) != 0;
  }
  return count;
}

TEST(LocateGrid, ColourScreenOfTheChicagoExample) {
  ScriptedPlatform pc;
  WriteEntryLines(pc);
  EXPECT_TRUE(LocateGrid(pc, Make(true, false), kChicago, kAroundChicago));

  ExpectScreen(pc, kChicagoScreen);
  // Blue on light grey around the drawing, black on green in it, and the
  // blinking light red mark at the X.
  const TextScreen& s = pc.Screen();
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const bool inDrawing = r >= 4 && r <= 20 && c >= 2 && c <= 30;
      // The high digit is the background and the low digit the foreground: 0x20 is black on green,
      // 0x71 blue on light grey.
      std::uint8_t expected = inDrawing ? 0x20 : 0x71;
      // 0xAC is 0x80 for blinking, 0x20 for the green background and 0x0C for light red.
      if (c == 22 && r == 10) expected = 0xAC;
      // An assertion rather than an expectation, so a wrong colour stops at the first cell instead
      // of reporting up to 2000.
      ASSERT_EQ(s.At(c, r).attr, expected) << "column " << c << " row " << r;
    }
  }
  EXPECT_EQ(s.At(22, 10).code, 'X');
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_EQ(s.CursorRow(), 25);
  // The colour in force is the surrounding one again, not the mark's, so text written next would
  // not blink.
  EXPECT_EQ(s.Attribute(), 0x71);
  EXPECT_TRUE(pc.Printer().empty());
}

TEST(LocateGrid, MonochromeScreenHasNoColoursAndNothingBlinks) {
  ScriptedPlatform pc;
  WriteEntryLines(pc);
  EXPECT_TRUE(LocateGrid(pc, Make(false, false), kChicago, kAroundChicago));

  ExpectScreen(pc, kChicagoScreen);
  EXPECT_EQ(BlinkingCells(pc), 0);
  EXPECT_EQ(pc.Screen().At(22, 10).attr, 0x07);
  EXPECT_EQ(pc.Screen().At(1, 2).attr, 0x07);
  EXPECT_EQ(pc.Screen().CursorRow(), 25);
  EXPECT_EQ(pc.Screen().CursorColumn(), 1);
}

// The right border is at column 30, so this mark falls one column outside the drawing, at 31.
// Colour shows it there and leaves the border whole; monochrome shows no mark at all.
TEST(LocateGrid, MarkPastTheDrawingOnlyBlinksRightOfIt) {
  // 0.0031 degree before the cell's east edge: mark column 30.
  const Target target{41.7, -87.7531, true};
  ScriptedPlatform colour;
  LocateGrid(colour, Make(true, false), target, kAroundChicago);
  EXPECT_EQ(colour.Screen().RowText(8), " ║             │             ║X");
  EXPECT_EQ(colour.Screen().At(31, 8).attr, 0xAC);
  EXPECT_EQ(BlinkingCells(colour), 1);

  ScriptedPlatform mono;
  LocateGrid(mono, Make(false, false), target, kAroundChicago);
  EXPECT_EQ(mono.Screen().RowText(8), " ║             │             ║");
  EXPECT_EQ(mono.Screen().Dump().find('X'), std::string::npos);
}

// The counterpart of the test above: at column 30 the mark is still on the drawing, so it replaces
// the corner character in both modes, and only its blinking depends on colour.
TEST(LocateGrid, TargetOnAChartsEastEdgeIsMarkedOnTheRightBorder) {
  // 44 30 0 / 117 0 0: SEATTLE's south-east corner, in its last cell, on
  // the drawing's bottom line and right border.
  const Target target{44.5, -117, true};
  ScriptedPlatform colour;
  LocateGrid(colour, Make(true, false), target, kAroundChicago);
  EXPECT_EQ(colour.Screen().RowText(2),
            " Coordinates are located on the SEATTLE sectional, grid number SEA 576");
  EXPECT_EQ(colour.Screen().RowText(20), " ╚═════════════╧═════════════X");
  EXPECT_EQ(colour.Screen().At(30, 20).attr, 0xAC);
  EXPECT_EQ(BlinkingCells(colour), 1);

  ScriptedPlatform mono;
  LocateGrid(mono, Make(false, false), target, kAroundChicago);
  EXPECT_EQ(mono.Screen().RowText(20), " ╚═════════════╧═════════════X");
  EXPECT_EQ(BlinkingCells(mono), 0);
}

TEST(LocateGrid, SirenAfterTheDrawing) {
  ScriptedPlatform pc;
  LocateGrid(pc, Make(true, false), kChicago, kAroundChicago);
  const std::vector<test::ToneEvent>& tones = pc.Tones();
  // Checked first because the lines below index from the end of the list: 2410 tone starts and one
  // final stop, which is recorded as 0 hertz.
  ASSERT_EQ(tones.size(), 2411u);
  int starts = 0;
  for (const test::ToneEvent& t : tones) starts += t.hertz != 0;
  EXPECT_EQ(starts, 2410);
  EXPECT_EQ(tones.front().hertz, 2500u);
  EXPECT_EQ(tones.front().timeMs, 0u);
  // The last entry is the stop, so the last tone sounded is the one before it.
  EXPECT_EQ(tones[tones.size() - 2].hertz, 100u);
  EXPECT_EQ(tones.back().hertz, 0u);
  EXPECT_EQ(tones.back().timeMs, 2410u);
  EXPECT_EQ(pc.ElapsedMs(), 2410u);
}

TEST(LocateGrid, NotLocatedWritesTheMessageBelowTheEntryLines) {
  ScriptedPlatform pc;
  WriteEntryLines(pc);
  // Logging is on, so the message is checked on the printer as well as on the screen.
  EXPECT_FALSE(LocateGrid(pc, Make(true, true), Target{30, -120, true}, kAroundChicago));

  const char* const rows[25] = {
      "",
      "",
      "Latitude  41 40 0",
      "Longitude 87 50 0",
      "",
      "Coordinates are not located within the continental United States.",
  };
  ExpectScreen(pc, rows);
  EXPECT_EQ(pc.Screen().CursorColumn(), 1);
  // From row 4, two line feeds lead to the message on row 6, and the one after it leaves the
  // cursor on row 7.
  EXPECT_EQ(pc.Screen().CursorRow(), 7);
  // No colour change, no siren.
  EXPECT_EQ(pc.Screen().Attribute(), 0x07);
  EXPECT_TRUE(pc.Screen().Plain());
  EXPECT_TRUE(pc.Tones().empty());
  EXPECT_EQ(pc.ElapsedMs(), 0u);
  EXPECT_EQ(pc.Printer(),
            "\n\nCoordinates are not located within the continental United States.\n");
}

std::string Repeat(const char* piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The printer gets CP437 bytes, while the screen rows above are compared as UTF-8. On paper the
// drawing is indented 20 columns instead of one.
TEST(LocateGrid, PrintedRecordOfTheChicagoExample) {
  ScriptedPlatform pc;
  EXPECT_TRUE(LocateGrid(pc, Make(true, true), kChicago, kAroundChicago));

  const std::string field(20, ' ');
  const std::string top =
      std::string("\xC9") + Repeat("\xCD", 13) + "\xD1" + Repeat("\xCD", 13) + "\xBB";
  const std::string open =
      std::string("\xBA") + Repeat(" ", 13) + "\xB3" + Repeat(" ", 13) + "\xBA";
  const std::string middle =
      std::string("\xC7") + Repeat("\xC4", 13) + "\xC5" + Repeat("\xC4", 13) + "\xB6";
  const std::string bottom =
      std::string("\xC8") + Repeat("\xCD", 13) + "\xCF" + Repeat("\xCD", 13) + "\xBC";
  std::string marked = open;
  // Index 20 is the sixth blank after the divider at index 14, matching screen column 22 less its
  // one-column margin. Indexing works because each CP437 character is one byte; in UTF-8 a box
  // character takes three.
  marked[20] = 'X';
  std::string expected =
      "\n\nCoordinates are located on the CHICAGO sectional, grid number ORD 309\n\n";
  expected += field + top + "\n";
  for (int j = 2; j <= 16; ++j) {
    expected += field + (j == 9 ? middle : j == 7 ? marked : open) + "\n";
  }
  expected += field + bottom + "\n";
  expected += "\n\n\n\n\n";
  EXPECT_EQ(pc.Printer(), expected);

  // The same record as a terminal or file would show it.
  const std::string utf8 = Cp437ToUtf8(pc.Printer());
  const std::string pad(20, ' ');
  std::string lines = pad + "╔═════════════╤═════════════╗\n";
  for (int j = 2; j <= 16; ++j) {
    lines += pad +
             (j == 9 ? "╟─────────────┼─────────────╢"
              : j == 7 ? "║             │     X       ║"
                       : "║             │             ║") +
             "\n";
  }
  lines += pad + "╚═════════════╧═════════════╝\n";
  EXPECT_EQ(utf8, "\n\nCoordinates are located on the CHICAGO sectional, grid number ORD 309\n\n" +
                      lines + "\n\n\n\n\n");
}

TEST(LocateGrid, CutChartNameShownAsStored) {
  ScriptedPlatform pc;
  // This target lies outside the box, but the answer is ignored: only the chart name, cut to 16
  // characters, matters here.
  LocateGrid(pc, Make(false, true), Target{33, -98, true}, kAroundChicago);
  EXPECT_EQ(pc.Screen().RowText(2),
            " Coordinates are located on the DALLAS - FT WORT sectional, grid number GSW 353");
  const std::string line =
      "\n\nCoordinates are located on the DALLAS - FT WORT sectional, grid number GSW 353\n\n";
  EXPECT_EQ(pc.Printer().substr(0, line.size()), line);
}

TEST(LocateGrid, InDataBoxAtTheBoxEdges) {
  struct Case {
    const char* what;
    DataBox box;
    bool inside;
  };
  // The edge cases reuse the target's own values, so they test exact equality without rounding
  // from a second calculation.
  const Real lat = kChicago.targetLat;
  const Real lon = kChicago.targetLon;
  const Real d = 1e-9;
  // Each box lists north, south, west, east. Points on an edge count as inside, while an edge
  // moved past the target by 1e-9 degree shuts it out. In the last box south, 998.75, lies above
  // north, 0.25, so no point can be inside.
  const Case cases[] = {
      {"around it", kAroundChicago, true},
      {"on the north edge", {lat, 40, -88.75, -86}, true},
      {"on the south edge", {42.5, lat, -88.75, -86}, true},
      {"on the west edge", {42.5, 40.5, lon, -86}, true},
      {"on the east edge", {42.5, 40.5, -88.75, lon}, true},
      {"just north of it", {lat - d, 40, -88.75, -86}, false},
      {"just south of it", {42.5, lat + d, -88.75, -86}, false},
      {"just west of it", {42.5, 40.5, lon + d, -86}, false},
      {"just east of it", {42.5, 40.5, -88.75, lon - d}, false},
      {"no data loaded", {0.25, 998.75, -0.25, -998.75}, false},
  };
  for (const Case& c : cases) {
    ScriptedPlatform pc;
    EXPECT_EQ(LocateGrid(pc, Make(true, false), kChicago, c.box), c.inside) << c.what;
    // Located and drawn either way.
    EXPECT_EQ(pc.Screen().RowText(10), kChicagoScreen[9]) << c.what;
  }
}

}  // namespace
}  // namespace kalderun
