// Key reading, display classes, the siren and the entry fields, against the
// scripted platform.
#include <gtest/gtest.h>

#include "classic/console.h"
#include "support/scripted_platform.h"

namespace kalderun {
namespace {

using test::Extended;
using test::kEnter;
using test::kEscape;
using test::ScriptedPlatform;

TEST(GetKey, FoldsExtendedKeys) {
  ScriptedPlatform pc;
  // A 0 announces an extended key, whose code follows. GetKey joins the pair into one value by
  // setting bit 7: 72 becomes 72 + 128 = 200. Nine codes therefore make six keys, of which five
  // are read one by one below.
  pc.AddKeys({'a', 0, 72, 0, 83, 0, 59, 13});
  EXPECT_EQ(GetKey(pc), 'a');
  EXPECT_EQ(GetKey(pc), 200);        // Up
  EXPECT_EQ(GetKey(pc), 211);        // Delete
  EXPECT_EQ(GetKey(pc), 59 | 0x80);  // F1
  EXPECT_EQ(GetKey(pc), 13);
}

TEST(DisplayClass, EveryBiosAnswer) {
  struct Case {
    VideoBios bios;
    int want;
  };
  // A display-combination code decides alone, and codes without a class of their own (0x03, 0x06,
  // 0xFF) fall back to 2. Without one, a low byte of 0x10 in BX passes the choice to the equipment
  // list, where 0x30 gives 1 and the other values here 2. With a low byte of 0x03 the high byte
  // decides: 0 gives 4, 1 gives 3.
  const Case cases[] = {
      {{0x00, 0x0010, 0}, 0},
      {{0x01, 0x0010, 0}, 1},
      {{0x02, 0x0010, 0}, 2},
      {{0x04, 0x0010, 0}, 4},
      {{0x05, 0x0010, 0}, 3},
      {{0x07, 0x0010, 0}, 5},
      {{0x08, 0x0010, 0}, 6},
      {{0x0A, 0x0010, 0}, 8},
      {{0x0B, 0x0010, 0}, 7},
      {{0x0C, 0x0010, 0}, 8},
      {{0x03, 0x0010, 0}, 2},
      {{0x06, 0x0010, 0}, 2},
      {{0xFF, 0x0010, 0}, 2},
      // No display-combination service: EGA information, then equipment list.
      {{std::nullopt, 0x0010, 0x0030}, 1},
      {{std::nullopt, 0x0010, 0x0020}, 2},
      {{std::nullopt, 0x0010, 0x0000}, 2},
      {{std::nullopt, 0x0003, 0}, 4},
      {{std::nullopt, 0x0103, 0}, 3},
  };
  for (const Case& c : cases) {
    ScriptedPlatform pc;
    pc.SetVideoBios(c.bios);
    EXPECT_EQ(DetectDisplayClass(pc), c.want)
        << "BL " << (c.bios.displayCombination ? int(*c.bios.displayCombination) : -1) << " BX "
        << c.bios.egaInfoBx << " equipment " << c.bios.equipmentList;
  }
  // The cases above produce each class from 0 to 8, so this loop covers every result they expect.
  for (int cls = 0; cls <= 8; ++cls) {
    EXPECT_EQ(IsColourClass(cls), cls == 2 || cls == 4 || cls == 6) << cls;
  }
}

TEST(Siren, TenFallingSweepsThenSilence) {
  ScriptedPlatform pc;
  Siren(pc);
  const auto& tones = pc.Tones();
  // Ten sweeps of 241 tones each, then one entry for silence: 10 * 241 + 1 = 2411. A sweep from
  // 2500 down to 100 Hz takes 240 steps.
  ASSERT_EQ(tones.size(), 2411u);
  EXPECT_EQ(tones.front().hertz, 2500u);
  EXPECT_EQ(tones[240].hertz, 100u);
  EXPECT_EQ(tones[241].hertz, 2500u);  // the second sweep starts again at the top
  EXPECT_EQ(tones[2409].hertz, 100u);
  EXPECT_EQ(tones.back().hertz, 0u);  // stopped
  // One millisecond for each of the 2410 sounding tones; the final stop adds no time.
  EXPECT_EQ(pc.ElapsedMs(), 2410u);
}

TEST(FileExists, ReadableFilesCountAndNamesMatchWithoutCase) {
  ScriptedPlatform pc;
  // An empty file still counts as existing, and it is found under a name in other letter case.
  pc.SetFile("vor.dat", "");
  pc.SetFile("AIRPORT.DAT", "");
  pc.SetUnreadable("AIRPORT.DAT");
  EXPECT_TRUE(FileExists(pc, "VOR.DAT"));
  EXPECT_FALSE(FileExists(pc, "AIRPORT.DAT"));
  EXPECT_FALSE(FileExists(pc, "OTHER.DAT"));
}

TEST(Spaces, Lengths) {
  EXPECT_EQ(Spaces(0), "");
  EXPECT_EQ(Spaces(3), "   ");
  EXPECT_EQ(Spaces(255).size(), 255u);
}

struct RealFieldCase {
  const char* name;
  std::vector<int> keys;
  Real value;
  bool point;
  int bells;
  const char* echo;  // row 1 after the field
};

TEST(ReadRealField, Table) {
  // The flag tells 45. from 45, which have the same value. Escape also returns true, with value 0,
  // though no point was typed, and leaves the echo standing. Each refused key rings once and is
  // not echoed; an extended key counts as one, so 0, 83 and 0, 72 ring twice in all.
  const RealFieldCase cases[] = {
      {"point inside", test::Keys("45.5\r"), 45.5, true, 0, "45.5"},
      {"whole", test::Keys("45\r"), 45, false, 0, "45"},
      {"trailing point", test::Keys("45.\r"), 45, true, 0, "45."},
      {"lone point", test::Keys(".\r"), 0, true, 0, "."},
      {"empty", test::Keys("\r"), 0, false, 0, ""},
      {"second point refused", test::Keys("1..5\r"), 1.5, true, 1, "1.5"},
      {"backspace on empty", test::Keys("\b\r"), 0, false, 1, ""},
      {"backspace erases", test::Keys("47\b5\r"), 45, false, 0, "45"},
      {"DEL character erases", {'4', '7', 127, '5', 13}, 45, false, 0, "45"},
      {"escape discards", test::Keys("45\x1b"), 0, true, 0, "45"},
      {"letters refused", test::Keys("4x5\r"), 45, false, 1, "45"},
      {"minus refused", test::Keys("-4\r"), 4, false, 1, "4"},
      {"extended keys refused", {'4', 0, 83, 0, 72, 13}, 4, false, 2, "4"},
      {"leading point", test::Keys(".5\r"), 0.5, true, 0, ".5"},
  };
  for (const auto& c : cases) {
    ScriptedPlatform pc;
    pc.AddKeys(c.keys);
    // A start value no case expects shows that the field writes its result even for empty or
    // discarded input.
    Real value = -1;
    const bool point = ReadRealField(pc, value);
    EXPECT_DOUBLE_EQ(value, c.value) << c.name;
    EXPECT_EQ(point, c.point) << c.name;
    EXPECT_EQ(pc.Bells(), c.bells) << c.name;
    EXPECT_EQ(pc.Screen().RowText(1), c.echo) << c.name;
    // The field must stop at Enter or Escape and consume everything before it.
    EXPECT_EQ(pc.KeysLeft(), 0u) << c.name;
  }
}

TEST(ReadRealField, TextHoldsAtMost255CharactersButEchoesAll) {
  ScriptedPlatform pc;
  std::string digits(300, '1');
  pc.AddKeys(digits + ".5\r");
  Real value = 0;
  EXPECT_FALSE(ReadRealField(pc, value));  // the point came after the bound
  // 255 ones are about 1.1e254, still within the range of a double.
  EXPECT_DOUBLE_EQ(value, std::stod(std::string(255, '1')));
  // 302 characters echoed: the screen wrapped onto rows 2 to 4.
  EXPECT_EQ(pc.Screen().CursorRow(), 4);
  // At 80 columns, rows 1 to 3 take 240 of the 302 characters. The other 62 stand on row 4,
  // leaving the cursor in column 63.
  EXPECT_EQ(pc.Screen().CursorColumn(), 302 - 240 + 1);
}

TEST(ReadIntegerField, Table) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::int32_t value;
    int bells;
  };
  // A number above 2147483647 gives 0 without a bell, the same result as empty input or Escape. A
  // refused point is simply left out, so 2.5 reads as 25, not 2.
  const Case cases[] = {
      {"number", test::Keys("25\r"), 25, 0},
      {"empty", test::Keys("\r"), 0, 0},
      {"escape", test::Keys("25\x1b"), 0, 0},
      {"point refused", test::Keys("2.5\r"), 25, 1},
      {"too large", test::Keys("2147483648\r"), 0, 0},
      {"largest", test::Keys("2147483647\r"), 2147483647, 0},
      {"backspace", test::Keys("257\b\r"), 25, 0},
  };
  for (const auto& c : cases) {
    ScriptedPlatform pc;
    pc.AddKeys(c.keys);
    EXPECT_EQ(ReadIntegerField(pc), c.value) << c.name;
    EXPECT_EQ(pc.Bells(), c.bells) << c.name;
  }
}

TEST(ReadField, RunsOutOfKeysInsteadOfHanging) {
  ScriptedPlatform pc;
  pc.AddKeys("12");
  Real value = 0;
  // The script has no Enter, so the field asks for a third key; the scripted platform throws then,
  // which ends the test where a real keyboard would wait.
  EXPECT_THROW(ReadRealField(pc, value), test::ScriptExhausted);
}

TEST(Break, TakenAtTheNextKeyReadAndDropsPendingKeys) {
  ScriptedPlatform pc;
  pc.AddKeys({'4', test::kBreak, '5', 13});
  Real value = 0;
  // Break ends the program from inside the key read, so ReadRealField never returns; RunUntilExit
  // catches that exit and hands over its code and closing text.
  auto result = test::RunUntilExit([&] { ReadRealField(pc, value); });
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.epilogue, "^C\n");
  // The 5 and the Enter behind the break were never read as input: they were dropped.
  EXPECT_EQ(pc.KeysLeft(), 0u);
}

}  // namespace
}  // namespace kalderun
