// The 80 x 25 PC text screen as a plain value: cells of (CP437 code,
// attribute), the cursor and the current colours, with the console rules of
// the PC applied exactly. The terminal back end draws it; tests compare it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalderun {

// PC attribute byte: bits 0-3 text colour, 4-6 background, 7 blink.
struct Cell {
  unsigned char code = ' ';
  std::uint8_t attr = 0x07;
  // Drawn in the terminal's own colours: the start-up colours and the
  // black-and-white text mode.
  bool plain = true;
  bool operator==(const Cell&) const = default;
};

class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  TextScreen();

  // Writes at the cursor and advances it, wrapping after column 80 and
  // scrolling at the bottom. 7 rings the bell without moving, 8 moves one
  // column left (not past column 1), 13 goes to column 1, 10 goes down one
  // row (scrolling at the bottom). Returns the number of bells rung.
  int Write(std::string_view cp437);
  // Column 1 of the next row, scrolling at the bottom.
  void LineEnd();
  // Blanks in the current colours; cursor to (1, 1).
  void Clear();
  // Blanks from the cursor to column 80 in the current colours.
  void ClearToEndOfLine();
  // 1-based; values off the screen are ignored, as the console does.
  void MoveCursor(int column, int row);
  // Text colour 0-15, +128 blinks; background 0-7.
  void SetTextColour(int colour);
  void SetTextBackground(int colour);
  // The black-and-white text mode: cleared, start-up colours, no blink.
  void SetBlackAndWhiteMode();
  void SetCursorVisible(bool visible) { cursorVisible_ = visible; }

  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }
  bool CursorVisible() const { return cursorVisible_; }
  std::uint8_t Attribute() const { return attr_; }
  bool Plain() const { return plain_; }
  const Cell& At(int column, int row) const { return cells_[Index(column, row)]; }

  // One row as UTF-8, all 80 columns, or with trailing blanks cut.
  std::string Row(int row) const;
  std::string RowText(int row) const;
  // The whole screen, one trimmed row a line.
  std::string Dump() const;

  bool operator==(const TextScreen&) const = default;

 private:
  static std::size_t Index(int column, int row) {
    return static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
  }
  void Scroll();
  Cell Blank() const { return Cell{' ', attr_, plain_}; }

  std::array<Cell, kColumns * kRows> cells_;
  int column_ = 1;
  int row_ = 1;
  std::uint8_t attr_ = 0x07;
  bool plain_ = true;
  bool cursorVisible_ = true;
};

}  // namespace kalderun
