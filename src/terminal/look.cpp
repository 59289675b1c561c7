/*
 * Translates a PC screen cell into terminal terms and breaks a notice into lines. LookOf takes the
 * glyph from Cp437Glyph, or from NarrowGlyphOf without Unicode, then splits the attribute byte and
 * passes its colours through TerminalColour as far as the mode allows. No function here keeps
 * state, so they can be called in any order.
 */
#include "terminal/look.h"

#include <array>

#include "calc/cp437.h"

namespace kalderun {

int TerminalColour(int pcColour) {
  // The table swaps bits 0 and 2 and leaves bit 3 alone: 12 gives kAnsi[4] + 8 = 9.
  constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[static_cast<std::size_t>(pcColour & 7)] + (pcColour & 8);
}

CellLook LookOf(const Cell& cell, ColourMode mode, bool unicode) {
  CellLook look;
  look.glyph = Cp437Glyph(cell.code);
  if (!unicode) {
    const NarrowGlyph narrow = NarrowGlyphOf(cell.code);
    look.glyph = static_cast<unsigned char>(narrow.code);
    look.lineDrawing = narrow.lineDrawing;
  }
  // Blink is read before the plain cells leave, so they keep it too. With attribute 1Eh, fg is 14
  // and bg 1: sixteen colours give 11 on 4, eight give bold 3 on 4.
  look.blink = (cell.attr & 0x80) != 0;
  if (cell.plain) return look;
  const int fg = cell.attr & 0x0F;
  const int bg = (cell.attr >> 4) & 0x07;
  if (mode == ColourMode::kSixteen) {
    look.fg = TerminalColour(fg);
    look.bg = TerminalColour(bg);
    return look;
  }
  look.bold = fg >= 8;  // bright text as bold
  if (mode == ColourMode::kEight) {
    look.fg = TerminalColour(fg & 7);
    look.bg = TerminalColour(bg);
  }
  return look;
}

NarrowGlyph NarrowGlyphOf(unsigned char code) {
  if (code == 0) return {' ', false};
  if (code >= 32 && code < 127) return {static_cast<char>(code), false};
  // The letters of the VT100 line-drawing set for CP437 B3h to DAh.
  constexpr char kBoxes[] = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
  // One letter for each of the 40 codes, in code order: C4h is index 17, 'q', the horizontal line.
  if (code >= 0xB3 && code <= 0xDA) return {kBoxes[code - 0xB3], true};
  switch (code) {
    case 0xB0:
    case 0xB1:
    case 0xB2:
      return {'a', true};  // shades: checker board
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
    case 0xFE:
      return {'0', true};  // blocks: solid block
    case 0xF8:
      return {'f', true};  // degree
    case 0xF1:
      return {'g', true};  // plus or minus
    case 0xF3:
      return {'y', true};  // less or equal
    case 0xF2:
      return {'z', true};  // greater or equal
    case 0xE3:
      return {'{', true};  // pi
    case 0x9C:
      return {'}', true};  // pound sign
    case 0x07:
    case 0xF9:
    case 0xFA:
      return {'~', true};  // bullet
    case 0xFF:
      return {' ', false};
    default:
      return {'?', false};
  }
}

std::vector<std::string> WrapWords(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t pos = 0;
  // At least 1, because with a limit of 0 the cutting loop below would erase nothing and not end.
  const auto limit = static_cast<std::size_t>(width > 0 ? width : 1);
  while (pos < text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > limit) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    // The rest of a cut word stays in the line, where the next word may join it: "ab cdefgh i" at
    // width 4 gives "ab", "cdef", "gh i".
    while (line.size() > limit) {
      lines.push_back(line.substr(0, limit));
      line.erase(0, limit);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string SmallTerminalNotice(int columns, int rows) {
  return "KALDERUN needs a terminal of at least " + std::to_string(TextScreen::kColumns) + " x " +
         std::to_string(TextScreen::kRows) + "; this one is " + std::to_string(columns) + " x " +
         std::to_string(rows) + ".";
}

}  // namespace kalderun
