/*
 * Keeps a grid of character cells with a cursor and a current attribute, and renders it as UTF-8
 * text. Write acts on four control codes and stores other codes at the cursor; moving below the
 * last row scrolls the cells up instead. Columns and rows count from 1, and the moves here keep
 * them inside the grid, which the cell indexing relies on.
 */
#include "pc/text_screen.h"

#include <algorithm>

#include "calc/cp437.h"

namespace kalderun {

namespace {
constexpr std::uint8_t kStartupAttribute = 0x07;  // light grey on black
}

TextScreen::TextScreen() {
  cells_.fill(Cell{});
}

int TextScreen::Write(std::string_view text) {
  int bells = 0;
  for (char c : text) {
    auto code = static_cast<unsigned char>(c);
    switch (code) {
      case 7:
        ++bells;
        break;
      case 8:
        if (column_ > 1) --column_;
        break;
      // Only the row changes here; LineEnd also returns to column 1.
      case 10:
        if (row_ == kRows) {
          Scroll();
        } else {
          ++row_;
        }
        break;
      case 13:
        column_ = 1;
        break;
      default:
        cells_[Index(column_, row_)] = Cell{code, attr_, plain_};
        // Wraps at once, so a character in the last cell of the bottom row already scrolls the
        // screen.
        if (++column_ > kColumns) LineEnd();
        break;
    }
  }
  return bells;
}

void TextScreen::LineEnd() {
  column_ = 1;
  if (row_ == kRows) {
    Scroll();
  } else {
    ++row_;
  }
}

void TextScreen::Scroll() {
  std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kColumns, cells_.end(), Blank());
}

void TextScreen::Clear() {
  cells_.fill(Blank());
  column_ = 1;
  row_ = 1;
}

void TextScreen::ClearToEndOfLine() {
  for (int c = column_; c <= kColumns; ++c) cells_[Index(c, row_)] = Blank();
}

void TextScreen::MoveCursor(int column, int row) {
  // A position with either part out of range is ignored whole, leaving the cursor where it was.
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  column_ = column;
  row_ = row;
}

void TextScreen::SetTextColour(int colour) {
  // The background bits survive: attribute 0x17 with colour 14 becomes 0x1E.
  attr_ = static_cast<std::uint8_t>((attr_ & 0x70) | (colour & 0x8F));
  plain_ = false;
}

void TextScreen::SetTextBackground(int colour) {
  attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | ((colour & 0x07) << 4));
  plain_ = false;
}

void TextScreen::SetBlackAndWhiteMode() {
  attr_ = kStartupAttribute;
  plain_ = true;
  Clear();
}

std::string TextScreen::Row(int row) const {
  std::string out;
  for (int c = 1; c <= kColumns; ++c) AppendUtf8(out, Cp437Glyph(At(c, row).code));
  return out;
}

std::string TextScreen::RowText(int row) const {
  std::string out = Row(row);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string TextScreen::Dump() const {
  std::string out;
  for (int r = 1; r <= kRows; ++r) {
    out += RowText(r);
    out += '\n';
  }
  return out;
}

}  // namespace kalderun
