#include "platform/key_map.h"

#include <curses.h>
#include <linux/kd.h>

#include "base/cp437.h"

namespace kalderun {

namespace {

struct ExtendedKey {
  int curses;
  int scan;
};

// PC scan codes of the keys that arrive as 0 and a second code.
constexpr ExtendedKey kExtendedKeys[] = {
    {KEY_UP, 72},     {KEY_DOWN, 80},   {KEY_LEFT, 75},  {KEY_RIGHT, 77}, {KEY_HOME, 71},
    {KEY_END, 79},    {KEY_PPAGE, 73},  {KEY_NPAGE, 81}, {KEY_IC, 82},    {KEY_DC, 83},
    {KEY_F(1), 59},   {KEY_F(2), 60},   {KEY_F(3), 61},  {KEY_F(4), 62},  {KEY_F(5), 63},
    {KEY_F(6), 64},   {KEY_F(7), 65},   {KEY_F(8), 66},  {KEY_F(9), 67},  {KEY_F(10), 68},
    {KEY_F(11), 133}, {KEY_F(12), 134}, {KEY_BTAB, 15},
};

// The keypad keys curses names, as typed with Num Lock on.
struct KeypadKey {
  int curses;
  int digit;
};
constexpr KeypadKey kKeypadKeys[] = {
    {KEY_A1, '7'}, {KEY_A3, '9'}, {KEY_B2, '5'}, {KEY_C1, '1'}, {KEY_C3, '3'},
};

}  // namespace

std::vector<int> MapCursesKey(int key, bool function_key) {
  if (function_key) {
    if (key == KEY_ENTER) return {13};
    if (key == KEY_BACKSPACE) return {8};
    for (const ExtendedKey& e : kExtendedKeys) {
      if (e.curses == key) return {0, e.scan};
    }
    for (const KeypadKey& k : kKeypadKeys) {
      if (k.curses == key) return {k.digit};
    }
    return {};
  }
  if (key < 0) return {};
  // Ctrl-@ is an extended key on the PC (0, 3): a bare 0 would be read as the
  // start of one.
  if (key == 0) return {0, 3};
  if (key == '\n' || key == '\r') return {13};
  if (key < 128) return {key};
  if (auto code = UnicodeToCp437(static_cast<char32_t>(key))) return {*code};
  return {};
}

std::uint8_t LedFlagsToPcBits(unsigned led_flags) {
  std::uint8_t pc = 0;
  if (led_flags & LED_SCR) pc |= 0x10;
  if (led_flags & LED_NUM) pc |= 0x20;
  if (led_flags & LED_CAP) pc |= 0x40;
  return pc;
}

unsigned PcBitsToLedFlags(std::uint8_t pc_flags) {
  unsigned led = 0;
  if (pc_flags & 0x10) led |= LED_SCR;
  if (pc_flags & 0x20) led |= LED_NUM;
  if (pc_flags & 0x40) led |= LED_CAP;
  return led;
}

}  // namespace kalderun
