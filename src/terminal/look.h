// How the PC screen looks in a terminal: each cell's glyph, colours, bold
// and blink for what the terminal can show, and the notice shown while the
// terminal is too small. Pure: the back end only hands the result to
// curses.
#pragma once

#include <string>
#include <vector>

#include "pc/text_screen.h"

namespace kalderun {

// What the terminal can show: no colours, eight, or sixteen.
enum class ColourMode { kNone, kEight, kSixteen };

// A terminal colour number for a PC colour 0-15. The PC numbers blue 1 and
// red 4 the other way round from the terminal (ANSI) palette; the bright
// ones are the terminal's 8-15.
int TerminalColour(int pcColour);

struct CellLook {
  char32_t glyph = U' ';
  bool lineDrawing = false;  // a letter of the terminal's line-drawing set
  // Terminal colour numbers; -1 for the terminal's own colours.
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool operator==(const CellLook&) const = default;
};

// A cell in the terminal. Plain cells (start-up colours, black-and-white
// mode) take the terminal's own colours. Otherwise: with sixteen colours
// the PC colours; with eight the low ones, bright text as bold; without
// colours the terminal's own, bright text as bold. Blink is kept. Where
// the locale cannot write Unicode the glyph comes from NarrowGlyphOf.
CellLook LookOf(const Cell& cell, ColourMode mode, bool unicode);

// A glyph for a locale that is not UTF-8: ASCII as it is, the box-drawing
// and block characters from the terminal's line-drawing set (double lines
// drawn single), a few symbols that set has, anything else as '?'.
struct NarrowGlyph {
  char code;
  bool lineDrawing;
  bool operator==(const NarrowGlyph&) const = default;
};
NarrowGlyph NarrowGlyphOf(unsigned char code);

// Breaks text into lines of at most `width` characters at blanks; a word
// longer than a line is cut.
std::vector<std::string> WrapWords(const std::string& text, int width);

// The notice for a terminal smaller than the screen.
std::string SmallTerminalNotice(int columns, int rows);

}  // namespace kalderun
