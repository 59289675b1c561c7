// Label placement: the segment and box tests against hand-worked cases, and
// the layout's promises (no overlap, inside the area, clear of lines, a
// leader when far) over crowded scenes.
#include "calc/label_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kalderun {
namespace {

TEST(LabelLayout, ASegmentMeetsABoxWhereItPassesWithinTheClearance) {
  const LabelBox box{10, 10, 20, 10};  // x 10..30, y 10..20
  struct Case {
    LabelLine line;
    double clearance;
    bool meets;
    const char* what;
  };
  const Case cases[] = {
      {{0, 15, 40, 15}, 0, true, "straight through"},
      {{0, 0, 40, 30}, 0, true, "diagonally through"},
      {{15, 12, 16, 13}, 0, true, "wholly inside"},
      {{15, 12, 15, 12}, 0, true, "a point inside"},
      {{0, 5, 40, 5}, 0, false, "above it"},
      {{0, 5, 40, 5}, 6, true, "above it, within the clearance"},
      {{0, 10, 40, 10}, 0, false, "along its top edge"},
      {{0, 10, 40, 10}, 0.5, true, "along its top edge with a clearance"},
      {{0, 15, 9, 15}, 0, false, "stopping short of it"},
      {{0, 15, 9, 15}, 1.5, true, "stopping within the clearance"},
      {{35, 0, 35, 30}, 4, false, "beside it, beyond the clearance"},
      {{0, 60, 60, 0}, 0, false, "past its corner"},
      {{40, 15, 0, 15}, 0, true, "drawn the other way"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineMeetsBox(c.line, box, c.clearance), c.meets) << c.what;
  }
  EXPECT_TRUE(LinesCross({0, 0, 10, 10}, {0, 10, 10, 0}));
  EXPECT_FALSE(LinesCross({0, 0, 10, 10}, {0, 10, 4, 6}));  // short of it
  EXPECT_FALSE(LinesCross({0, 0, 10, 0}, {5, 0, 5, 10}));   // from a point on it
  EXPECT_FALSE(LinesCross({0, 0, 10, 0}, {2, 0, 8, 0}));    // along it
  EXPECT_TRUE(BoxesOverlap({0, 0, 10, 10}, {9, 9, 10, 10}));
  EXPECT_FALSE(BoxesOverlap({0, 0, 10, 10}, {10, 0, 10, 10}));  // touching
  EXPECT_TRUE(BoxInside({0, 0, 10, 10}, {0, 0, 10, 10}));
  EXPECT_FALSE(BoxInside({0, 0, 10, 10.5}, {0, 0, 10, 10}));
}

TEST(LabelLayout, TakesTheFirstFreePlaceAndPrefersOneClearOfSoftLines) {
  LabelLayout layout({0, 0, 100, 100});
  layout.BlockBox({0, 0, 20, 10});
  layout.SoftLine({0, 25, 100, 25}, 1);
  const std::optional<PlacedLabel> a =
      layout.Take({{5, 5, 10, 5}, {110, 0, 10, 5}, {0, 23, 10, 5}, {0, 40, 10, 5}});
  ASSERT_TRUE(a);
  EXPECT_DOUBLE_EQ(a->box.y, 40);  // the blocked, outside and soft-crossed places passed over
  EXPECT_FALSE(a->overLines);
  // Only a place over the soft line is left: taken, and said to be over it.
  const std::optional<PlacedLabel> b = layout.Take({{0, 40, 10, 5}, {0, 23, 10, 5}});
  ASSERT_TRUE(b);
  EXPECT_DOUBLE_EQ(b->box.y, 23);
  EXPECT_TRUE(b->overLines);
  // Taken places are obstacles; none free is none.
  EXPECT_FALSE(layout.Take({{0, 40, 10, 5}, {2, 22, 10, 5}}));
}

TEST(LabelLayout, ALabelBesideItsPointAvoidsTheLinesThroughIt) {
  // A leg running east from the point, and one south: the label goes to
  // the free side, never on either line.
  LabelLayout layout({0, 0, 200, 200});
  layout.BlockLine({100, 100, 190, 100}, 1.5);
  layout.BlockLine({100, 100, 100, 190}, 1.5);
  layout.BlockLine({10, 100, 100, 100}, 1.5);
  const std::optional<PlacedLabel> p = layout.TakeBeside(100, 100, 20, 7, 3, 40);
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->leader);
  EXPECT_LE(p->box.y + p->box.h, 100 - 1.5);  // above the east-west line
  EXPECT_FALSE(LineMeetsBox({100, 100, 100, 190}, p->box, 1.5));
}

TEST(LabelLayout, ACrowdedPointGetsALeaderThatCrossesNoLabel) {
  LabelLayout layout({0, 0, 200, 200});
  layout.BlockBox({80, 80, 40, 40});  // a mark round the point
  const std::optional<PlacedLabel> p = layout.TakeBeside(100, 100, 20, 7, 3, 60);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->leader);
  EXPECT_DOUBLE_EQ(p->leaderLine.x1, 100);
  EXPECT_DOUBLE_EQ(p->leaderLine.y1, 100);
  // The leader ends on the label's edge.
  const LabelBox& b = p->box;
  EXPECT_TRUE(p->leaderLine.x2 >= b.x && p->leaderLine.x2 <= b.x + b.w);
  EXPECT_TRUE(p->leaderLine.y2 >= b.y && p->leaderLine.y2 <= b.y + b.h);
  // A leader never crosses a line that does not pass through its point:
  // the only room is past one, so there is none.
  LabelLayout fenced({0, 0, 200, 200});
  fenced.BlockBox({0, 0, 124, 200});
  fenced.BlockLine({125, 0, 125, 200}, 1);
  EXPECT_FALSE(fenced.TakeBeside(100, 100, 20, 7, 3, 60));
  // Nor along a line through its point, hidden under it: the place
  // straight over the end of the leg is passed over for one aside.
  LabelLayout along({0, 0, 200, 200});
  along.BlockBox({0, 36, 200, 164});
  along.BlockLine({100, 100, 100, 40}, 1);
  const std::optional<PlacedLabel> up = along.TakeBeside(100, 100, 20, 7, 4, 80);
  ASSERT_TRUE(up);
  ASSERT_TRUE(up->leader);
  EXPECT_GT(std::fabs(up->leaderLine.x2 - 100), 5) << up->leaderLine.x2 << "," << up->leaderLine.y2;
  LabelLayout open({0, 0, 200, 200});
  open.BlockBox({0, 0, 124, 200});
  open.BlockLine({100, 100, 180, 100}, 1);
  EXPECT_TRUE(open.TakeBeside(100, 100, 20, 7, 3, 60));
  // A point walled in beyond its reach gets none.
  LabelLayout walled({0, 0, 200, 200});
  walled.BlockBox({50, 50, 100, 100});
  EXPECT_FALSE(walled.TakeBeside(100, 100, 20, 7, 3, 40));
}

TEST(LabelLayout, ACellsLabelStandsAtItsTopLeftCornerClearOfTheNextCell) {
  const LabelBox cell{100, 100, 80, 60};
  const std::vector<LabelBox> places = CellLabelPlaces(cell, {0, 0, 500, 500}, 30, 8, 2);
  ASSERT_FALSE(places.empty());
  EXPECT_DOUBLE_EQ(places.front().x, 102);
  EXPECT_DOUBLE_EQ(places.front().y, 102);
  for (const LabelBox& p : places) {
    EXPECT_TRUE(BoxInside(p, cell));
    EXPECT_LE(p.x + p.w, cell.x + cell.w - 12);  // never against the next cell's label
    EXPECT_LE(p.y + p.h, cell.y + cell.h / 2);   // in the cell's upper half
  }
  // A cell cut by the drawing's edge: the corner of the part shown.
  const std::vector<LabelBox> cut = CellLabelPlaces(cell, {130, 120, 500, 500}, 30, 8, 2);
  ASSERT_FALSE(cut.empty());
  EXPECT_DOUBLE_EQ(cut.front().x, 132);
  EXPECT_DOUBLE_EQ(cut.front().y, 122);
  // Too little of it shown, or too small a cell, for the label: none.
  EXPECT_TRUE(CellLabelPlaces(cell, {160, 0, 500, 500}, 30, 8, 2).empty());
  EXPECT_TRUE(CellLabelPlaces({0, 0, 25, 60}, {0, 0, 500, 500}, 30, 8, 2).empty());
}

TEST(LabelLayout, ManyLabelsNeverOverlapLeaveTheAreaOrCrossATrack) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> at(0, 300);
  for (int scene = 0; scene < 20; ++scene) {
    const LabelBox area{0, 0, 300, 300};
    LabelLayout layout(area);
    std::vector<LabelLine> track;
    double x = at(random), y = at(random);
    for (int k = 0; k < 12; ++k) {
      const double nx = at(random), ny = at(random);
      track.push_back({x, y, nx, ny});
      layout.BlockLine(track.back(), 1.5);
      x = nx, y = ny;
    }
    std::vector<PlacedLabel> placed;
    for (int k = 0; k < 60; ++k) {
      if (std::optional<PlacedLabel> p = layout.TakeBeside(at(random), at(random), 25, 7, 3, 40)) {
        placed.push_back(*p);
      }
    }
    EXPECT_GT(placed.size(), 20u);
    for (std::size_t i = 0; i < placed.size(); ++i) {
      EXPECT_TRUE(BoxInside(placed[i].box, area));
      for (const LabelLine& l : track) EXPECT_FALSE(LineMeetsBox(l, placed[i].box, 1.5));
      for (std::size_t j = i + 1; j < placed.size(); ++j) {
        EXPECT_FALSE(BoxesOverlap(placed[i].box, placed[j].box)) << i << " " << j;
        // A later label's leader crosses no earlier label.
        if (placed[j].leader) {
          EXPECT_FALSE(LineMeetsBox(placed[j].leaderLine, placed[i].box, 0));
        }
      }
    }
  }
}

}  // namespace
}  // namespace kalderun
