// The coordinate entry screen: validation, retyping on the same row, and the
// printed latitude and longitude lines.
#include <gtest/gtest.h>

#include "classic/console.h"
#include "support/scripted_platform.h"

namespace kalderun {
namespace {

using test::ScriptedPlatform;

// One scripted entry and what it must leave behind. The keys hold each answer ended by a carriage
// return, with escape standing alone. The coordinates are given as typed, west positive, so the
// check on the stored longitude flips its sign. They are compared even when given is false: a zero
// longitude after 41.5 still leaves that latitude in the target.
struct EntryCase {
  const char* name;
  const char* keys;
  Real lat;
  Real lon;
  bool given;
  int bells;
  const char* row3;  // the latitude row as left on the screen
};

TEST(EnterTarget, Table) {
  // Range checks wait until a coordinate is complete. With 41, 60, 0 the seconds are still asked,
  // then one bell sounds and the latitude starts again at the degrees. A fraction completes it
  // early, so 180.5 as longitude degrees is refused at once, while 180 and 30 pass although they
  // give the same 180.5. A plain 0 in the minutes does not count as a fraction: 41, 0, 36 gives 41
  // + 36 / 3600 = 41.01.
  const EntryCase cases[] = {
      {"d m s", "41\r40\r0\r87\r50\r0\r", 41 + 40 / 60.0, 87 + 50 / 60.0, true, 0,
       " Enter LATITUDE:   Deg = 41  Min = 40  Sec = 0"},
      {"decimal degrees end the coordinate", "41.5\r87.5\r", 41.5, 87.5, true, 0,
       " Enter LATITUDE:   Deg = 41.5"},
      {"decimal minutes skip the seconds", "41\r30.5\r87.5\r", 41 + 30.5 / 60, 87.5, true, 0,
       " Enter LATITUDE:   Deg = 41  Min = 30.5"},
      {"zero minutes still ask the seconds", "41\r0\r36\r87.5\r", 41.01, 87.5, true, 0,
       " Enter LATITUDE:   Deg = 41  Min = 0  Sec = 36"},
      {"escape in the minutes skips the seconds",
       "41\r\x1b"
       "87.5\r",
       41, 87.5, true, 0, " Enter LATITUDE:   Deg = 41  Min ="},
      {"zero latitude ends without the longitude", "0\r", 0, 0, false, 0,
       " Enter LATITUDE:   Deg = 0"},
      {"escape latitude", "\x1b", 0, 0, false, 0, " Enter LATITUDE:   Deg ="},
      {"zero longitude", "41.5\r0\r", 41.5, 0, false, 0, " Enter LATITUDE:   Deg = 41.5"},
      {"latitude 90 refused and retyped on the row", "90\r0\r0\r45.5\r87.5\r", 45.5, 87.5, true, 1,
       " Enter LATITUDE:   Deg = 45.5"},
      {"89.999 accepted", "89.999\r87.5\r", 89.999, 87.5, true, 0,
       " Enter LATITUDE:   Deg = 89.999"},
      {"minutes of 60 refused", "41\r60\r0\r41.5\r87.5\r", 41.5, 87.5, true, 1,
       " Enter LATITUDE:   Deg = 41.5"},
      {"seconds of 60 refused", "41\r1\r60\r41.5\r87.5\r", 41.5, 87.5, true, 1,
       " Enter LATITUDE:   Deg = 41.5"},
      {"longitude 180 accepted", "41.5\r180\r0\r0\r", 41.5, 180, true, 0,
       " Enter LATITUDE:   Deg = 41.5"},
      {"longitude 180.5 refused, 180 30 accepted", "41.5\r180.5\r180\r30\r0\r", 41.5, 180.5, true,
       1, " Enter LATITUDE:   Deg = 41.5"},
      {"out-of-range degrees found only after min and sec", "95\r10\r10\r41.5\r87.5\r", 41.5, 87.5,
       true, 1, " Enter LATITUDE:   Deg = 41.5"},
  };
  // Each case gets a new platform, settings and target, so bells, screen text and leftover keys
  // cannot carry over.
  for (const auto& c : cases) {
    ScriptedPlatform pc;
    pc.AddKeys(c.keys);
    Settings settings;
    Target target;
    EnterTarget(pc, settings, target);
    EXPECT_NEAR(target.targetLat, c.lat, 1e-12) << c.name;
    EXPECT_NEAR(target.targetLon, -c.lon, 1e-12) << c.name;  // typed west positive
    EXPECT_EQ(target.targetGiven, c.given) << c.name;
    EXPECT_EQ(pc.Bells(), c.bells) << c.name;
    EXPECT_EQ(pc.Screen().RowText(3), c.row3) << c.name;
    // An empty key queue shows that exactly the expected prompts were asked; a wrongly skipped one
    // would leave keys behind.
    EXPECT_EQ(pc.KeysLeft(), 0u) << c.name;
    EXPECT_EQ(pc.Printer(), "") << c.name;  // no printed record asked for
  }
}

TEST(EnterTarget, ScreenLayoutAndRetypeKeepsTheRow) {
  ScriptedPlatform pc;
  // The first three answers form a refused latitude. Its longer traces must be gone from row 3
  // when the second try is typed there, and the longitude must still land on row 4.
  pc.AddKeys("95\r1\r1\r41\r40\r0\r87\r50\r0\r");
  Settings settings;
  Target target;
  EnterTarget(pc, settings, target);
  EXPECT_EQ(pc.Screen().RowText(1), "");
  EXPECT_EQ(pc.Screen().RowText(2), "");
  EXPECT_EQ(pc.Screen().RowText(3), " Enter LATITUDE:   Deg = 41  Min = 40  Sec = 0");
  EXPECT_EQ(pc.Screen().RowText(4), " Enter LONGITUDE:  Deg = 87  Min = 50  Sec = 0");
  EXPECT_EQ(pc.Screen().CursorRow(), 5);
  EXPECT_EQ(pc.Screen().CursorColumn(), 1);
}

TEST(EnterTarget, PrintedLinesByteForByte) {
  ScriptedPlatform pc;
  // The fraction in 7.5 skips the latitude seconds, which are still printed as 0.00. Numbers are
  // padded to five characters, and 100.00 simply runs one wider.
  pc.AddKeys("45\r7.5\r100\r5\r30\r");
  Settings settings;
  settings.printLog = true;
  Target target;
  EnterTarget(pc, settings, target);
  EXPECT_EQ(pc.Printer(),
            "\n\n\n\n"
            "Enter LATITUDE:   Deg = 45.00  Min =  7.50  Sec =  0.00\n"
            "Enter LONGITUDE:  Deg = 100.00  Min =  5.00  Sec = 30.00\n");
}

TEST(EnterTarget, ZeroCoordinateIsNotPrinted) {
  ScriptedPlatform pc;
  // Escape at the longitude degrees counts as zero: the finished latitude is printed, the
  // longitude gets no line and the target is not given.
  pc.AddKeys("41.5\r\x1b");
  Settings settings;
  settings.printLog = true;
  Target target;
  EnterTarget(pc, settings, target);
  EXPECT_FALSE(target.targetGiven);
  EXPECT_EQ(pc.Printer(), "\n\n\n\nEnter LATITUDE:   Deg = 41.50  Min =  0.00  Sec =  0.00\n");
}

TEST(EnterTarget, FailingPrinterEndsWithTheRuntimeReport) {
  ScriptedPlatform pc;
  pc.FailPrinter();
  // Both coordinates are supplied in full, so the run cannot end merely because the keys ran out.
  pc.AddKeys("41.5\r87.5\r");
  Settings settings;
  settings.printLog = true;
  Target target;
  // The printer failure does not come back through EnterTarget as a value; it ends the program, so
  // the call has to run inside RunUntilExit to be observed.
  auto result = test::RunUntilExit([&] { EnterTarget(pc, settings, target); });
  EXPECT_EQ(result.exitCode, 160);
  EXPECT_EQ(result.epilogue, "Runtime error 160 at PrinterDevice.");
}

}  // namespace
}  // namespace kalderun
