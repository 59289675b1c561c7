#include "platform/key_map.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <linux/kd.h>

#include "console/console.h"
#include "support/scripted_platform.h"

namespace kalderun {
namespace {

struct KeyCase {
  const char* name;
  int key;
  bool function_key;
  std::vector<int> pc;
};

TEST(KeyMap, CursesKeysToPcCodes) {
  const KeyCase cases[] = {
      {"letter", 'a', false, {'a'}},
      {"digit", '7', false, {'7'}},
      {"point", '.', false, {'.'}},
      {"Ctrl-C as a character", 3, false, {3}},
      {"line feed", '\n', false, {13}},
      {"carriage return", '\r', false, {13}},
      {"KEY_ENTER", KEY_ENTER, true, {13}},
      {"KEY_BACKSPACE", KEY_BACKSPACE, true, {8}},
      {"Ctrl-H", 8, false, {8}},
      {"DEL character", 127, false, {127}},
      {"Escape", 27, false, {27}},
      {"Tab", 9, false, {9}},
      {"Ctrl-@", 0, false, {0, 3}},
      {"Up", KEY_UP, true, {0, 72}},
      {"Down", KEY_DOWN, true, {0, 80}},
      {"Left", KEY_LEFT, true, {0, 75}},
      {"Right", KEY_RIGHT, true, {0, 77}},
      {"Home", KEY_HOME, true, {0, 71}},
      {"End", KEY_END, true, {0, 79}},
      {"PgUp", KEY_PPAGE, true, {0, 73}},
      {"PgDn", KEY_NPAGE, true, {0, 81}},
      {"Ins", KEY_IC, true, {0, 82}},
      {"Del", KEY_DC, true, {0, 83}},
      {"F1", KEY_F(1), true, {0, 59}},
      {"F5", KEY_F(5), true, {0, 63}},
      {"F10", KEY_F(10), true, {0, 68}},
      {"F11", KEY_F(11), true, {0, 133}},
      {"F12", KEY_F(12), true, {0, 134}},
      {"Shift-Tab", KEY_BTAB, true, {0, 15}},
      {"keypad 7", KEY_A1, true, {'7'}},
      {"keypad 9", KEY_A3, true, {'9'}},
      {"keypad 5", KEY_B2, true, {'5'}},
      {"keypad 1", KEY_C1, true, {'1'}},
      {"keypad 3", KEY_C3, true, {'3'}},
      {"e acute in CP437", 0xE9, false, {130}},
      {"double line in CP437", 0x2550, false, {205}},
      {"no CP437 code", 0x4E2D, false, {}},
      {"resize", KEY_RESIZE, true, {}},
      {"mouse", KEY_MOUSE, true, {}},
      {"F13", KEY_F(13), true, {}},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(MapCursesKey(c.key, c.function_key), c.pc) << c.name;
  }
}

// The codes reach GetKey as the PC keyboard would give them.
TEST(KeyMap, GetKeyFoldsExtendedKeys) {
  struct Case {
    const char* name;
    int key;
    int get_key;
  };
  const Case cases[] = {
      {"Up", KEY_UP, 200},       {"Delete", KEY_DC, 211},  {"F1", KEY_F(1), 59 | 0x80},
      {"keypad 3", KEY_C3, '3'}, {"Enter", KEY_ENTER, 13}, {"Backspace", KEY_BACKSPACE, 8},
  };
  for (const Case& c : cases) {
    test::ScriptedPlatform pc;
    pc.AddKeys(MapCursesKey(c.key, true));
    EXPECT_EQ(GetKey(pc), c.get_key) << c.name;
    EXPECT_EQ(pc.KeysLeft(), 0u) << c.name;
  }
}

TEST(KeyMap, LedFlagsAndStatusByte) {
  EXPECT_EQ(LedFlagsToPcBits(LED_NUM), 0x20);
  EXPECT_EQ(LedFlagsToPcBits(LED_CAP), 0x40);
  EXPECT_EQ(LedFlagsToPcBits(LED_SCR), 0x10);
  EXPECT_EQ(PcBitsToLedFlags(0x20), static_cast<unsigned>(LED_NUM));
  // Shift and Insert states have no LED.
  EXPECT_EQ(PcBitsToLedFlags(0x8F), 0u);
  for (unsigned led = 0; led < 8; ++led) {
    EXPECT_EQ(PcBitsToLedFlags(LedFlagsToPcBits(led)), led) << led;
    EXPECT_EQ(LedFlagsToPcBits(led) & ~kPcLockBits, 0) << led;
  }
}

}  // namespace
}  // namespace kalderun
