/*
 * Compares the PC screen with the last drawn copy and passes curses one run of cells per changed
 * row. Each cell's look is worked out for the terminal's colour mode and character set, and colour
 * pairs are allotted on demand.
 */
#include "terminal/draw.h"

// Has to precede curses.h, which declares the wide-character calls only when this is set.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace kalderun {

// Colour pairs are made as combinations first appear, so the few that the
// screens use fit even a terminal with 64 pairs.
short ScreenDrawing::Pair(int fg, int bg) {
  // Text colour 15 on background 6 uses slot 111. A slot of 0 means no pair yet; when none can be
  // made, pair 0 is returned and the next call tries again.
  short& pair = pairs_[static_cast<std::size_t>(bg * 16 + fg)];
  if (pair == 0 && nextPair_ < COLOR_PAIRS &&
      init_pair(static_cast<short>(nextPair_), static_cast<short>(fg), static_cast<short>(bg)) ==
          OK) {
    pair = static_cast<short>(nextPair_++);
  }
  return pair;
}

void ScreenDrawing::Draw(const TextScreen& screen) {
  std::array<cchar_t, TextScreen::kColumns> line{};
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    int first = 0;
    int last = -1;
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const Cell& cell = screen.At(column, row);
      Cell& drawn =
          drawn_[static_cast<std::size_t>((row - 1) * TextScreen::kColumns + (column - 1))];
      if (valid_ && drawn == cell) continue;
      if (last < 0) first = column;
      last = column;
      drawn = cell;
    }
    if (last < 0) continue;
    // The run also includes unchanged cells between the first and last change: changes in columns
    // 5 and 9 send five cells.
    for (int column = first; column <= last; ++column) {
      const CellLook look = LookOf(screen.At(column, row), mode_, unicode_);
      wchar_t text[2] = {static_cast<wchar_t>(look.glyph), L'\0'};
      attr_t attrs = look.blink ? A_BLINK : A_NORMAL;
      if (look.lineDrawing) attrs |= A_ALTCHARSET;
      if (look.bold) attrs |= A_BOLD;
      const short pair = look.fg < 0 && look.bg < 0 ? 0 : Pair(look.fg, look.bg);
      setcchar(&line[static_cast<std::size_t>(column - first)], text, attrs, pair, nullptr);
    }
    // Curses counts rows and columns from 0, the PC screen from 1.
    mvwadd_wchnstr(stdscr, row - 1, first - 1, line.data(), last - first + 1);
  }
  valid_ = true;
  curs_set(screen.CursorVisible() ? 1 : 0);
  // Placed last, since writing the rows moves the curses cursor.
  wmove(stdscr, screen.CursorRow() - 1, screen.CursorColumn() - 1);
}

}  // namespace kalderun
