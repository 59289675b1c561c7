// Drawing the PC screen with curses, at the top left of the current curses
// screen. A copy of what was last handed to curses is kept, so that each
// drawing builds and hands over only the cells that changed, a run per row
// (curses then sends the terminal only what differs from what it shows).
// Curses itself is included only by the .cpp file.
#pragma once

#include <array>

#include "pc/text_screen.h"
#include "terminal/look.h"

namespace kalderun {

class ScreenDrawing {
 public:
  ScreenDrawing() = default;
  ScreenDrawing(ColourMode mode, bool unicode) : mode_(mode), unicode_(unicode) {}

  // Hands curses the cells that differ from the last drawing (every cell
  // after Forget) and places the cursor; the caller refreshes.
  void Draw(const TextScreen& screen);
  // What curses holds is no longer the last drawing (the terminal was
  // resized, something else was drawn): the next Draw hands every cell.
  void Forget() { valid_ = false; }

 private:
  short Pair(int fg, int bg);

  ColourMode mode_ = ColourMode::kNone;
  bool unicode_ = true;
  std::array<Cell, TextScreen::kColumns * TextScreen::kRows> drawn_{};
  bool valid_ = false;
  std::array<short, 128> pairs_{};  // by background * 16 + text colour
  int nextPair_ = 1;
};

}  // namespace kalderun
