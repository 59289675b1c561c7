#include "calc/progress.h"

#include <gtest/gtest.h>

#include <string>

namespace kalderun {
namespace {

struct LineCase {
  ProgressFigures figures;
  std::size_t width;
  const char* line;
};

TEST(ProgressText, Table) {
  // Figures: command, what, done, total, share, and the pace: seconds,
  // items done and share gained in them.
  const LineCase cases[] = {
      // No pace yet: the count alone.
      {{"kalderun cells", "drawing pages", 0, 901, {}, 0, 0, 0},
       80,
       "kalderun cells: drawing pages 0 of 901 (0%)"},
      // Of a known total: the share from the counts, the rate and the time
      // left at the pace (here 3 a second), whatever the first items took.
      {{"kalderun cells", "drawing pages", 120, 901, {}, 5, 15, 0},
       80,
       "kalderun cells: drawing pages 120 of 901 (13%), 3.0/s, about 4 min 21 s left"},
      // A total not known: the count so far and the rate only.
      {{"kalderun locate", "answering targets", 51200, {}, {}, 2, 51200, 0},
       80,
       "kalderun locate: answering targets 51200, 25600/s"},
      // An estimated share (the input file's bytes read) gives the time
      // left at the pace it grows by: 10% in 2 s, 75% to go.
      {{"kalderun locate", "answering targets", 51200, {}, 0.25, 2, 20000, 0.1},
       80,
       "kalderun locate: answering targets 51200 (25%), 10000/s, about 15 s left"},
      // No time left until the pace spans a second; nothing is estimated
      // from nothing done.
      {{"kalderun-navdata", "storing rows", 10, 100, {}, 0.6, 5, 0},
       80,
       "kalderun-navdata: storing rows 10 of 100 (10%), 8.3/s"},
      {{"kalderun-navdata", "storing rows", 0, 100, {}, 3, 0, 0},
       80,
       "kalderun-navdata: storing rows 0 of 100 (0%), 0.0/s"},
      {{"kalderun locate", "answering targets", 10, {}, 0.5, 3, 0, 0},
       80,
       "kalderun locate: answering targets 10 (50%), 0.0/s"},
      // A share past the ends is held to them; a count past the total too.
      {{"kalderun locate", "answering targets", 10, {}, 1.5, 2, 10, 0.5},
       80,
       "kalderun locate: answering targets 10 (100%), 5.0/s, about 0 s left"},
      {{"kalderun locate", "answering targets", 10, {}, -0.5, 2, 10, 0},
       80,
       "kalderun locate: answering targets 10 (0%), 5.0/s"},
      {{"kalderun cells", "drawing pages", 12, 10, {}, 2, 4, 0},
       80,
       "kalderun cells: drawing pages 12 of 10 (100%), 2.0/s, about 0 s left"},
      // Cut to the terminal's width, never wrapped; nothing for no width.
      {{"kalderun cells", "drawing pages", 120, 901, {}, 5, 15, 0}, 20, "kalderun cells: draw"},
      {{"kalderun cells", "drawing pages", 120, 901, {}, 5, 15, 0}, 0, ""},
      // A control byte never reaches the terminal raw.
      {{"kalderun locate", "reading \x1b[2J", 1, {}, {}, 0, 0, 0},
       80,
       "kalderun locate: reading \\x1b[2J 1"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(ProgressText(c.figures, c.width), c.line) << c.line;
  }
}

TEST(ProgressText, Durations) {
  const std::pair<double, const char*> cases[] = {
      {-3, "0 s"},           {0, "0 s"},
      {0.2, "1 s"},          {59.5, "1 min 0 s"},
      {250.1, "4 min 11 s"}, {3599, "59 min 59 s"},
      {3600, "1 h 00 min"},  {7501, "2 h 06 min"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(DurationText(seconds), text) << seconds;
}

TEST(ProgressPace, FirstAfterTheDelayThenAtMostOneAPeriod) {
  ProgressPace pace;
  EXPECT_FALSE(pace.Due(0));
  EXPECT_FALSE(pace.Due(0.49));
  EXPECT_TRUE(pace.Due(0.5));
  EXPECT_FALSE(pace.Due(0.5));
  EXPECT_FALSE(pace.Due(0.74));
  EXPECT_TRUE(pace.Due(0.75));
  // A long gap gives one line, not a burst.
  EXPECT_TRUE(pace.Due(10));
  EXPECT_FALSE(pace.Due(10.1));
  ProgressPace slow(0.5, 1);
  EXPECT_TRUE(slow.Due(0.6));
  EXPECT_FALSE(slow.Due(1.5));
  EXPECT_TRUE(slow.Due(1.6));
}

}  // namespace
}  // namespace kalderun
