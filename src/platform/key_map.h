// Keys as curses decodes them, turned into the codes a PC keyboard gives,
// and the keyboard LED flags of a Linux console turned into the PC keyboard
// status byte. Pure: no terminal needed.
#pragma once

#include <cstdint>
#include <vector>

namespace kalderun {

// One key as wget_wch reports it: `function_key` true for a KEY_* code
// (KEY_CODE_YES), false for a character (a Unicode code point). Returns the
// PC codes in order: an ordinary key as its CP437 code (Enter 13, Backspace
// 8, the DEL character 127, Escape 27), an extended key as 0 and its scan
// code (Up 0,72; Delete 0,83; F1 0,59), keypad keys as the digit they carry.
// Keys the PC keyboard has no code for give nothing.
std::vector<int> MapCursesKey(int key, bool function_key);

// Linux console keyboard flags (LED_SCR, LED_NUM, LED_CAP) and the PC status
// byte bits for them (Scroll Lock 10h, Num Lock 20h, Caps Lock 40h).
std::uint8_t LedFlagsToPcBits(unsigned led_flags);
unsigned PcBitsToLedFlags(std::uint8_t pc_flags);
// The PC status byte bits that the LED flags carry.
inline constexpr std::uint8_t kPcLockBits = 0x70;

}  // namespace kalderun
