/*
 * Checks how a screen cell, a PC character code with an attribute byte, becomes a glyph with
 * colours, bold and blink in each colour mode, with and without Unicode. It also covers the colour
 * numbering, the glyphs used without Unicode, and the wrapping and wording of messages. The calls
 * are compared with expected values, so no terminal is needed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/look.h"

namespace kalderun {
namespace {

// The last member false makes LookOf take the colours from `attr`. Where it is true, the cell
// keeps the terminal's own colours and only the blink bit still shows.
Cell Coloured(unsigned char code, std::uint8_t attr) {
  return Cell{code, attr, false};
}

// `look` lists the character, whether it is a line-drawing letter, foreground, background, bold
// and blink. Trailing members left out take their defaults, and -1 is the terminal's own colour.
struct LookCase {
  const char* name;
  Cell cell;
  ColourMode mode;
  bool unicode;
  CellLook look;
};

TEST(TerminalLook, CellsInEachColourMode) {
  const Cell plain{'A', 0x07, true};
  const Cell lightCyanOnBlack = Coloured('K', 0x0B);
  // 0x1F is foreground 15 on background 1. PC blue 1 is terminal colour 4, hence 15 on 4 with
  // sixteen colours; with eight, 15 becomes 7 plus bold.
  const Cell whiteOnBlue = Coloured('K', 0x1F);
  const Cell blueOnGrey = Coloured('P', 0x71);
  // In 0x8C the top bit is blink, the background 0 and the foreground 12, which becomes terminal
  // colour 9.
  const Cell blinkingRed = Coloured('X', 0x8C);
  const LookCase cases[] = {
      {"plain: the terminal's own colours", plain, ColourMode::kSixteen, true, {U'A'}},
      {"plain without colours", plain, ColourMode::kNone, true, {U'A'}},
      {"sixteen: light cyan is bright cyan",
       lightCyanOnBlack,
       ColourMode::kSixteen,
       true,
       {U'K', false, 14, 0}},
      {"sixteen: white on blue", whiteOnBlue, ColourMode::kSixteen, true, {U'K', false, 15, 4}},
      {"sixteen: blue on light grey", blueOnGrey, ColourMode::kSixteen, true, {U'P', false, 4, 7}},
      {"eight: bright as bold",
       lightCyanOnBlack,
       ColourMode::kEight,
       true,
       {U'K', false, 6, 0, true}},
      {"eight: white is grey, bold",
       whiteOnBlue,
       ColourMode::kEight,
       true,
       {U'K', false, 7, 4, true}},
      {"eight: dark text not bold", blueOnGrey, ColourMode::kEight, true, {U'P', false, 4, 7}},
      {"none: own colours, bright as bold",
       whiteOnBlue,
       ColourMode::kNone,
       true,
       {U'K', false, -1, -1, true}},
      {"blink kept", blinkingRed, ColourMode::kSixteen, true, {U'X', false, 9, 0, false, true}},
      {"blink kept on a plain cell",
       Cell{'X', 0x87, true},
       ColourMode::kSixteen,
       true,
       {U'X', false, -1, -1, false, true}},
      {"box drawing in Unicode",
       Coloured(0xC9, 0x1F),
       ColourMode::kSixteen,
       true,
       {U'\u2554', false, 15, 4}},
      {"box drawing without Unicode",
       Coloured(0xC9, 0x1F),
       ColourMode::kSixteen,
       false,
       {U'l', true, 15, 4}},
  };
  for (const LookCase& c : cases) {
    EXPECT_EQ(LookOf(c.cell, c.mode, c.unicode), c.look) << c.name;
  }
  // The PC has blue in bit 0 and red in bit 2, the terminal the reverse, so 1 and 4 change places,
  // as do 3 and 6. The bright half follows the same order: 12 is 4 + 8 and gives 1 + 8 = 9.
  for (int pc = 0; pc < 16; ++pc) {
    constexpr int kAnsi[] = {0, 4, 2, 6, 1, 5, 3, 7};
    EXPECT_EQ(TerminalColour(pc), kAnsi[pc % 8] + (pc >= 8 ? 8 : 0)) << pc;
  }
}

TEST(TerminalLook, NarrowGlyphs) {
  struct Case {
    unsigned char code;
    NarrowGlyph glyph;
  };
  // A true flag marks a letter of the terminal's line-drawing set, where 'q' is a horizontal and
  // 'x' a vertical line. Single and double lines share a letter, as 0xB3 and 0xBA do. Codes 0 and
  // 0xFF are blanks, and a code with no counterpart becomes '?'.
  const Case cases[] = {
      {'A', {'A', false}},  {' ', {' ', false}},  {0, {' ', false}},   {0xB3, {'x', true}},
      {0xBA, {'x', true}},  {0xC4, {'q', true}},  {0xCD, {'q', true}}, {0xC9, {'l', true}},
      {0xBB, {'k', true}},  {0xC8, {'m', true}},  {0xBC, {'j', true}}, {0xC5, {'n', true}},
      {0xD1, {'w', true}},  {0xCF, {'v', true}},  {0xC7, {'t', true}}, {0xB6, {'u', true}},
      {0xDA, {'l', true}},  {0xB1, {'a', true}},  {0xDB, {'0', true}}, {0xF8, {'f', true}},
      {0xF1, {'g', true}},  {0x9C, {'}', true}},  {0xFA, {'~', true}}, {0xFF, {' ', false}},
      {0x82, {'?', false}}, {0x01, {'?', false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NarrowGlyphOf(c.code), c.glyph) << static_cast<int>(c.code);
  }
}

TEST(TerminalLook, WrapWordsAndTheNotice) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  };
  // A word wider than the line is cut, so "three" in width 3 gives "thr" and "ee". Empty text
  // gives no lines at all, and width 0 still puts one character on a line.
  const Case cases[] = {
      {"one two three", 80, {"one two three"}},
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 3, {"one", "two", "thr", "ee"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"", 10, {}},
      {"a b", 0, {"a", "b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapWords(c.text, c.width), c.lines) << c.text << " in " << c.width;
  }
  EXPECT_EQ(SmallTerminalNotice(60, 20),
            "KALDERUN needs a terminal of at least 80 x 25; this one is 60 x 20.");
}

}  // namespace
}  // namespace kalderun
