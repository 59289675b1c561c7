// What the screen value tells a back end about changed rows, and that it
// leaves the value itself alone.
#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace kalderun {
namespace {

// The rows whose version an operation moved.
std::set<int> RowsChangedBy(TextScreen& screen, const std::function<void(TextScreen&)>& change) {
  // Versions are compared for difference only, not for size of step, so a row written several
  // times still counts once.
  std::vector<std::uint64_t> before;
  for (int row = 1; row <= TextScreen::kRows; ++row) before.push_back(screen.RowVersion(row));
  change(screen);
  std::set<int> rows;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    // Rows count from 1 and the vector from 0: row 1 is held in before[0].
    if (screen.RowVersion(row) != before[static_cast<std::size_t>(row - 1)]) rows.insert(row);
  }
  return rows;
}

std::set<int> AllRows() {
  std::set<int> rows;
  for (int row = 1; row <= TextScreen::kRows; ++row) rows.insert(row);
  return rows;
}

TEST(TextScreen, RowVersionsFollowTheCellsThatChange) {
  struct Case {
    const char* what;
    std::function<void(TextScreen&)> change;
    std::set<int> rows;
  };
  // The wrapping case puts a and b in columns 79 and 80 of row 3 and c on row 4, hence {3, 4}.
  const Case cases[] = {
      {"text on one row", [](TextScreen& s) { s.MoveCursor(5, 7), s.Write("abc"); }, {7}},
      {"text wrapping past column 80",
       [](TextScreen& s) { s.MoveCursor(79, 3), s.Write("abc"); },
       {3, 4}},
      {"cursor, colours and bell alone",
       [](TextScreen& s) {
         // Nothing here writes a cell: the colours wait for a later write, and bell, CR and
         // backspace print nothing, so row 9 must not appear.
         s.MoveCursor(1, 9);
         s.SetTextColour(14);
         s.SetTextBackground(1);
         s.Write("\a\r\b");
         s.SetCursorVisible(false);
       },
       {}},
      {"clear to the end of the line",
       [](TextScreen& s) { s.MoveCursor(40, 12), s.ClearToEndOfLine(); },
       {12}},
      {"clear", [](TextScreen& s) { s.Clear(); }, AllRows()},
      {"scroll at the bottom", [](TextScreen& s) { s.MoveCursor(1, 25), s.LineEnd(); }, AllRows()},
      {"black-and-white mode", [](TextScreen& s) { s.SetBlackAndWhiteMode(); }, AllRows()},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh, blank screen. The clearing cases still expect their rows, so a
    // version may move although the cells look the same afterwards.
    TextScreen screen;
    EXPECT_EQ(RowsChangedBy(screen, c.change), c.rows) << c.what;
  }
}

TEST(TextScreen, EqualityIsTheValueNotItsHistory) {
  TextScreen a;
  TextScreen b;
  // The x lands at column 1 of row 1, where the space then replaces it. Moving back to 1, 1 leaves
  // the cursor where it began, so only the row versions tell a from b.
  a.Write("x");
  a.MoveCursor(1, 1);
  a.Write(" ");  // back to blank, but written twice
  a.MoveCursor(1, 1);
  EXPECT_TRUE(a == b);
  EXPECT_NE(a.RowVersion(1), b.RowVersion(1));
  b.Write("y");
  EXPECT_FALSE(a == b);
}

}  // namespace
}  // namespace kalderun
