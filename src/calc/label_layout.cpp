/*
 * Finds free places for text labels in a drawing area whose y grows downwards. PlacesBeside and
 * CellLabelPlaces list candidate boxes in order of preference; LabelLayout takes the first one
 * that keeps clear of what is already there. Boxes, hard lines and soft lines lie in vectors, and
 * a grid of squares holds their indices, so that a test looks just at the squares a candidate
 * touches. Soft lines give way when no candidate avoids them. A placed label becomes an obstacle
 * itself, so the order of calls decides the result, and obstacles must be filed before the labels
 * that should avoid them.
 */
#include "calc/label_layout.h"

#include <algorithm>
#include <cmath>

namespace kalderun {

// Strict comparisons: boxes sharing just an edge do not overlap, such as one from x 0 to 10 beside
// one from 10 to 20.
bool BoxesOverlap(const LabelBox& a, const LabelBox& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool BoxInside(const LabelBox& inner, const LabelBox& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

// The box is grown by the clearance on every side, corners staying square. A line from (0, 0) to
// (10, 0) against a box with x from 4 to 6 and y from -1 to 1 is inside for t from 0.4 to 0.6, so
// it meets it.
bool LineMeetsBox(const LabelLine& line, const LabelBox& box, double clearance) {
  // The segment's parameters t in [0, 1] inside the grown box's open
  // interval, axis by axis.
  double lo = 0, hi = 1;
  const auto axis = [&](double from, double delta, double min, double max) {
    // A line parallel to the edges has no t to solve for: it lies between them all the way or not
    // at all, and running along an edge is not meeting.
    if (delta == 0) return from > min && from < max;
    double t1 = (min - from) / delta, t2 = (max - from) / delta;
    if (t1 > t2) std::swap(t1, t2);
    lo = std::max(lo, t1);
    hi = std::min(hi, t2);
    return true;
  };
  if (!axis(line.x1, line.x2 - line.x1, box.x - clearance, box.x + box.w + clearance)) return false;
  if (!axis(line.y1, line.y2 - line.y1, box.y - clearance, box.y + box.h + clearance)) return false;
  if (line.x1 == line.x2 && line.y1 == line.y2) return lo <= hi;
  // Equal bounds mean a touch at a single point, such as a corner, which does not count.
  return lo < hi;
}

std::vector<LabelBox> PlacesBeside(double x, double y, double w, double h, double gap,
                                   double reach) {
  std::vector<LabelBox> places;
  // The small addend keeps a quotient just under a whole number from losing a ring: 0.3 / 0.1
  // comes out slightly below 3. A reach shorter than the gap still gives one ring; the gap must be
  // above zero.
  const int rings = std::max(1, static_cast<int>(std::floor(reach / gap + 1e-9)));
  for (int k = 1; k <= rings; ++k) {
    const double d = gap * k;
    places.push_back({x + d, y - h / 2, w, h});
    places.push_back({x - d - w, y - h / 2, w, h});
    places.push_back({x - w / 2, y - d - h, w, h});
    places.push_back({x - w / 2, y + d, w, h});
    places.push_back({x + d, y - d - h, w, h});
    places.push_back({x + d, y + d, w, h});
    places.push_back({x - d - w, y - d - h, w, h});
    places.push_back({x - d - w, y + d, w, h});
    // The first ring has 8 places and each later one 20; TakeBeside cuts the list by these counts.
    if (k == 1) continue;
    // Farther out, the places between: over and under the point, flush
    // with it on either side, and level with it a half ring up and down.
    places.push_back({x, y - d - h, w, h});
    places.push_back({x - w, y - d - h, w, h});
    places.push_back({x, y + d, w, h});
    places.push_back({x - w, y + d, w, h});
    places.push_back({x + d, y - h - d / 2, w, h});
    places.push_back({x + d, y + d / 2, w, h});
    places.push_back({x - d - w, y - h - d / 2, w, h});
    places.push_back({x - d - w, y + d / 2, w, h});
    // Along a line through the point: just over or under it, a ring away.
    places.push_back({x + d, y - h - gap, w, h});
    places.push_back({x + d, y + gap, w, h});
    places.push_back({x - d - w, y - h - gap, w, h});
    places.push_back({x - d - w, y + gap, w, h});
  }
  return places;
}

// Works on the part of the cell inside the area, from its top left corner, in steps of a quarter
// width and half a height. The list is empty when the label does not fit with the inset on both
// sides.
std::vector<LabelBox> CellLabelPlaces(const LabelBox& cell, const LabelBox& area, double w,
                                      double h, double inset) {
  const double left = std::max(cell.x, area.x), top = std::max(cell.y, area.y);
  const double right = std::min(cell.x + cell.w, area.x + area.w);
  const double bottom = std::min(cell.y + cell.h, area.y + area.h);
  std::vector<LabelBox> places;
  if (right - left < w + 2 * inset || bottom - top < h + 2 * inset) return places;
  // Room kept at the right: the next cell's label starts just past it.
  const double keep = std::max(inset, std::min(12.0, (right - left - w) / 2));
  for (int row = 0; row < 6; ++row) {
    const double y = top + inset + row * h / 2;
    // Rows after the first must end in the upper half: with height 40, h 10 and inset 2, row 1
    // ends at 17 and stays, row 2 would end at 22 and stops the loop.
    if (row > 0 && y + h > top + (bottom - top) / 2) break;
    for (int step = 0; step < 8; ++step) {
      const double x = left + inset + step * w / 4;
      if (step > 0 && x + w > right - keep) break;
      places.push_back({x, y, w, h});
    }
  }
  return places;
}

namespace {
constexpr double kSquare = 24;  // points, a grid square's side
}  // namespace

LabelLayout::LabelLayout(LabelBox area, double leaderFrom) : area_(area), leaderFrom_(leaderFrom) {
  // An area 100 wide gets 5 columns, which SquaresOf then makes 20 wide each. The clamp leaves one
  // square for an empty area and bounds the index for a huge one, whose squares grow instead.
  columns_ = std::clamp(static_cast<int>(std::ceil(area.w / kSquare)), 1, 400);
  rows_ = std::clamp(static_cast<int>(std::ceil(area.h / kSquare)), 1, 400);
  const auto squares = static_cast<std::size_t>(columns_ * rows_);
  boxIndex_.resize(squares);
  hardIndex_.resize(squares);
  softIndex_.resize(squares);
}

LabelLayout::Squares LabelLayout::SquaresOf(double left, double top, double right,
                                            double bottom) const {
  const double sw = area_.w / columns_, sh = area_.h / rows_;
  if (right < area_.x || bottom < area_.y || left > area_.x + area_.w || top > area_.y + area_.h ||
      !(sw > 0) || !(sh > 0)) {
    return {};
  }
  const auto at = [](double v, double from, double side, int count) {
    // A value on the far edge would fall one past the last square, so it is clamped back: 100 in 5
    // columns of 20 gives 5, then 4.
    return std::clamp(static_cast<int>(std::floor((v - from) / side)), 0, count - 1);
  };
  return {at(left, area_.x, sw, columns_), at(top, area_.y, sh, rows_),
          at(right, area_.x, sw, columns_), at(bottom, area_.y, sh, rows_)};
}

void LabelLayout::File(std::vector<std::vector<int>>& index, const Squares& at, int item) {
  for (int r = at.y0; r <= at.y1; ++r) {
    for (int c = at.x0; c <= at.x1; ++c) {
      index[static_cast<std::size_t>(r * columns_ + c)].push_back(item);
    }
  }
}

void LabelLayout::FileLine(std::vector<std::vector<int>>& index, const Line& line, int item) {
  const LabelLine& l = line.line;
  const double c = line.clearance;
  const Squares all = SquaresOf(std::min(l.x1, l.x2) - c, std::min(l.y1, l.y2) - c,
                                std::max(l.x1, l.x2) + c, std::max(l.y1, l.y2) + c);
  // A long line is filed only in the squares it passes near.
  const double sw = area_.w / columns_, sh = area_.h / rows_;
  for (int r = all.y0; r <= all.y1; ++r) {
    for (int col = all.x0; col <= all.x1; ++col) {
      const LabelBox square{area_.x + col * sw, area_.y + r * sh, sw, sh};
      // The extra 0.01 files a line of no clearance that runs exactly between two squares;
      // LineMeetsBox would otherwise find it in neither, and Free would miss it.
      if (LineMeetsBox(l, square, c + 0.01)) {
        index[static_cast<std::size_t>(r * columns_ + col)].push_back(item);
      }
    }
  }
}

void LabelLayout::BlockBox(const LabelBox& box) {
  // Stored before filing, as the index holds its position in the vector; positions stay valid when
  // the vector moves its elements.
  boxes_.push_back(box);
  File(boxIndex_, SquaresOf(box.x, box.y, box.x + box.w, box.y + box.h),
       static_cast<int>(boxes_.size() - 1));
}

void LabelLayout::BlockLine(const LabelLine& line, double clearance) {
  hard_.push_back({line, clearance});
  FileLine(hardIndex_, hard_.back(), static_cast<int>(hard_.size() - 1));
}

// Unlike a hard line, this one bars a place just on the first pass of Take and TakeBeside.
void LabelLayout::SoftLine(const LabelLine& line, double clearance) {
  soft_.push_back({line, clearance});
  FileLine(softIndex_, soft_.back(), static_cast<int>(soft_.size() - 1));
}

// An obstacle spanning several squares may be tested more than once, which does not change the
// answer.
bool LabelLayout::Free(const LabelBox& box, bool soft) const {
  if (!BoxInside(box, area_)) return false;
  const Squares at = SquaresOf(box.x, box.y, box.x + box.w, box.y + box.h);
  for (int r = at.y0; r <= at.y1; ++r) {
    for (int c = at.x0; c <= at.x1; ++c) {
      const auto square = static_cast<std::size_t>(r * columns_ + c);
      for (const int i : boxIndex_[square]) {
        if (BoxesOverlap(boxes_[static_cast<std::size_t>(i)], box)) return false;
      }
      for (const int i : hardIndex_[square]) {
        const Line& l = hard_[static_cast<std::size_t>(i)];
        if (LineMeetsBox(l.line, box, l.clearance)) return false;
      }
      if (!soft) continue;
      for (const int i : softIndex_[square]) {
        const Line& l = soft_[static_cast<std::size_t>(i)];
        if (LineMeetsBox(l.line, box, l.clearance)) return false;
      }
    }
  }
  return true;
}

std::optional<PlacedLabel> LabelLayout::Take(const std::vector<LabelBox>& places) {
  // All places are tried clear of soft lines first, so a late clear place beats an early one over
  // a soft line.
  for (const bool soft : {true, false}) {
    for (const LabelBox& box : places) {
      if (!Free(box, soft)) continue;
      BlockBox(box);
      labels_.push_back(box);
      PlacedLabel placed;
      placed.box = box;
      placed.overLines = !soft && !Free(box, true);
      return placed;
    }
  }
  return std::nullopt;
}

// Each line's ends must lie strictly on opposite sides of the other. For (0, 0)-(10, 10) and (0,
// 10)-(10, 0) the signs are 1 and -1 both ways, up to order, so they cross; a mere touch gives 0
// and does not.
bool LinesCross(const LabelLine& a, const LabelLine& b) {
  const auto side = [](const LabelLine& l, double x, double y) {
    const double c = (l.x2 - l.x1) * (y - l.y1) - (l.y2 - l.y1) * (x - l.x1);
    return c > 0 ? 1 : c < 0 ? -1 : 0;
  };
  return side(a, b.x1, b.y1) * side(a, b.x2, b.y2) < 0 &&
         side(b, a.x1, a.y1) * side(b, a.x2, a.y2) < 0;
}

bool LabelLayout::LeaderClear(const LabelLine& leader) const {
  // Tests placed labels, not every blocked box: a leader may pass over a box given through
  // BlockBox alone.
  if (std::any_of(labels_.begin(), labels_.end(),
                  [&](const LabelBox& b) { return LineMeetsBox(leader, b, 0); })) {
    return false;
  }
  // Nor across a line, but for those through its own point; nor along
  // one of those, where it could not be seen.
  const LabelBox start{leader.x1 - 3, leader.y1 - 3, 6, 6};
  const double mx = (leader.x1 + leader.x2) / 2, my = (leader.y1 + leader.y2) / 2;
  const LabelBox middle{mx - 2.5, my - 2.5, 5, 5};
  return std::none_of(hard_.begin(), hard_.end(), [&](const Line& l) {
    // A line within 3 units of the leader's start counts as passing through the point. It is
    // refused just when it also comes near the leader's middle, that is, runs along it.
    if (LineMeetsBox(l.line, start, 0)) return LineMeetsBox(l.line, middle, 0);
    return LinesCross(l.line, leader);
  });
}

// Goes ring by ring, both passes in each, so a near place over a soft line beats a clear one
// farther out; Take would choose the other way.
std::optional<PlacedLabel> LabelLayout::TakeBeside(double x, double y, double w, double h,
                                                   double gap, double reach) {
  const std::vector<LabelBox> places = PlacesBeside(x, y, w, h, gap, reach);
  std::size_t ringStart = 0;
  while (ringStart < places.size()) {
    const std::size_t ringSize = ringStart == 0 ? 8 : 20;
    const std::size_t ringEnd = std::min(places.size(), ringStart + ringSize);
    for (const bool soft : {true, false}) {
      for (std::size_t i = ringStart; i < ringEnd; ++i) {
        const LabelBox& box = places[i];
        if (!Free(box, soft)) continue;
        PlacedLabel placed;
        placed.box = box;
        placed.overLines = !soft && !Free(box, true);
        // The leader runs to the box's nearest point.
        const double nx = std::clamp(x, box.x, box.x + box.w);
        const double ny = std::clamp(y, box.y, box.y + box.h);
        // For a point at (0, 0) and a box with x from 20 and y from -5 to 5, the nearest point is
        // (20, 0), so a leader is drawn if leaderFrom_ is under 20.
        if (std::hypot(nx - x, ny - y) > leaderFrom_) {
          placed.leader = true;
          placed.leaderLine = {x, y, nx, ny};
          if (!LeaderClear(placed.leaderLine)) continue;
          // Filed after LeaderClear, which would otherwise find the leader running along itself.
          // Being a hard line, it keeps later labels half a unit away and later leaders from
          // crossing it.
          BlockLine(placed.leaderLine, 0.5);
        }
        BlockBox(box);
        labels_.push_back(box);
        return placed;
      }
    }
    ringStart = ringEnd;
  }
  return std::nullopt;
}

}  // namespace kalderun
