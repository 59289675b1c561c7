// Where the labels of a drawing go: each in a free place, covering no label
// set before it, no mark and no line, and inside the drawing's area. Pure
// geometry on the page: units are points, x grows to the right and y down.
// The drawing code measures the texts and draws what this decides.
#pragma once

#include <optional>
#include <vector>

namespace kalderun {

// A label's or a mark's box: its top-left corner, width and height (>= 0).
struct LabelBox {
  double x = 0, y = 0, w = 0, h = 0;
};

// A straight piece of a drawn line, from (x1, y1) to (x2, y2).
struct LabelLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// True when the boxes' insides meet (boxes that only touch do not).
bool BoxesOverlap(const LabelBox& a, const LabelBox& b);
// True when `inner` lies wholly within `outer` (edges may touch).
bool BoxInside(const LabelBox& inner, const LabelBox& outer);
// True when the segment comes nearer than `clearance` (>= 0) to the box's
// inside: it passes through the box grown by `clearance` on every side.
bool LineMeetsBox(const LabelLine& line, const LabelBox& box, double clearance);

// True when the segments cross at a point inside both (touching or lying
// along each other does not count).
bool LinesCross(const LabelLine& a, const LabelLine& b);

// The places tried for a label w x h that names the point (x, y), nearest
// first: on rings `gap`, 2 `gap`, ... out to `reach` from the point, each
// ring right, left, above, below, then the four corners, then the places
// between, then level with the point just over and under a line through it
// on either side. The first ring has the first eight.
std::vector<LabelBox> PlacesBeside(double x, double y, double w, double h, double gap,
                                   double reach);

// The places tried for the label w x h of a grid cell, so that every
// cell's label stands at the same place: the top-left corner of the part of
// `cell` inside `area`, `inset` in; then, where a mark sits there, stepping
// right along the top and down the left side, always well clear of the
// cell's right edge so that it never reads as the next cell's. None when
// that part cannot hold the label.
std::vector<LabelBox> CellLabelPlaces(const LabelBox& cell, const LabelBox& area, double w,
                                      double h, double inset);

// A label set by LabelLayout. A label set away from its point (beyond the
// layout's `leaderFrom`) has a leader line, from the point to the box's
// nearest edge; `overLines` is true when it lies over a soft line and wants
// a white ground under it.
struct PlacedLabel {
  LabelBox box;
  bool leader = false;
  LabelLine leaderLine;
  bool overLines = false;
};

// The labels of one drawing. Obstacles are hard (a label never covers them:
// labels, marks, the lines of a track) or soft (a label covers them only
// when no place clear of them is free, and is then drawn on a ground:
// grid lines, the dashed lines to stations).
class LabelLayout {
 public:
  // Every label lies inside `area`. A label farther than `leaderFrom`
  // points from its point gets a leader line.
  explicit LabelLayout(LabelBox area, double leaderFrom = 10);

  void BlockBox(const LabelBox& box);
  // A line no label may come nearer to than `clearance` (its half-width
  // and a margin).
  void BlockLine(const LabelLine& line, double clearance);
  void SoftLine(const LabelLine& line, double clearance);

  // True when the box is inside the area and meets no hard obstacle (and,
  // with `soft`, no soft one).
  bool Free(const LabelBox& box, bool soft = true) const;

  // The first place of `places` clear of every obstacle, else the first
  // clear of the hard ones; it becomes an obstacle. None when no place is
  // free: the caller then lists the label beside the drawing.
  std::optional<PlacedLabel> Take(const std::vector<LabelBox>& places);

  // A label naming the point (x, y): PlacesBeside's places in order, near
  // ones before far ones, a place clear of soft lines before one over them
  // on the same ring. A far place's leader must cross no label and no hard
  // line but those through the point, nor run along one of those; it
  // becomes an obstacle too.
  std::optional<PlacedLabel> TakeBeside(double x, double y, double w, double h, double gap,
                                        double reach);

  const LabelBox& Area() const { return area_; }

 private:
  struct Line {
    LabelLine line;
    double clearance = 0;
  };
  bool LeaderClear(const LabelLine& leader) const;
  // The obstacles are filed by the squares of a grid over the area that
  // they reach, so that a place is weighed against its neighbours only.
  struct Squares {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  };
  Squares SquaresOf(double left, double top, double right, double bottom) const;
  void File(std::vector<std::vector<int>>& index, const Squares& at, int item);
  void FileLine(std::vector<std::vector<int>>& index, const Line& line, int item);

  LabelBox area_;
  double leaderFrom_;
  int columns_ = 1, rows_ = 1;
  std::vector<LabelBox> boxes_;
  std::vector<LabelBox> labels_;  // of the boxes, those that are labels
  std::vector<Line> hard_;
  std::vector<Line> soft_;
  std::vector<std::vector<int>> boxIndex_, hardIndex_, softIndex_;  // per square
};

}  // namespace kalderun
