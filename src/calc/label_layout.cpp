#include "calc/label_layout.h"

#include <algorithm>
#include <cmath>

namespace kalderun {

bool BoxesOverlap(const LabelBox& a, const LabelBox& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool BoxInside(const LabelBox& inner, const LabelBox& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

bool LineMeetsBox(const LabelLine& line, const LabelBox& box, double clearance) {
  // The segment's parameters t in [0, 1] inside the grown box's open
  // interval, axis by axis.
  double lo = 0, hi = 1;
  const auto axis = [&](double from, double delta, double min, double max) {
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
  return lo < hi;
}

std::vector<LabelBox> PlacesBeside(double x, double y, double w, double h, double gap,
                                   double reach) {
  std::vector<LabelBox> places;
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
    if (row > 0 && y + h > top + (bottom - top) / 2) break;
    for (int step = 0; step < 8; ++step) {
      const double x = left + inset + step * w / 4;
      if (step > 0 && x + w > right - keep) break;
      places.push_back({x, y, w, h});
    }
  }
  return places;
}

LabelLayout::LabelLayout(LabelBox area, double leaderFrom) : area_(area), leaderFrom_(leaderFrom) {}

void LabelLayout::BlockBox(const LabelBox& box) {
  boxes_.push_back(box);
}

void LabelLayout::BlockLine(const LabelLine& line, double clearance) {
  hard_.push_back({line, clearance});
}

void LabelLayout::SoftLine(const LabelLine& line, double clearance) {
  soft_.push_back({line, clearance});
}

bool LabelLayout::Free(const LabelBox& box, bool soft) const {
  if (!BoxInside(box, area_)) return false;
  const auto meets = [&](const Line& l) { return LineMeetsBox(l.line, box, l.clearance); };
  if (std::any_of(boxes_.begin(), boxes_.end(),
                  [&](const LabelBox& b) { return BoxesOverlap(b, box); })) {
    return false;
  }
  if (std::any_of(hard_.begin(), hard_.end(), meets)) return false;
  return !soft || std::none_of(soft_.begin(), soft_.end(), meets);
}

std::optional<PlacedLabel> LabelLayout::Take(const std::vector<LabelBox>& places) {
  for (const bool soft : {true, false}) {
    for (const LabelBox& box : places) {
      if (!Free(box, soft)) continue;
      boxes_.push_back(box);
      labels_.push_back(box);
      PlacedLabel placed;
      placed.box = box;
      placed.overLines = !soft && !Free(box, true);
      return placed;
    }
  }
  return std::nullopt;
}

bool LinesCross(const LabelLine& a, const LabelLine& b) {
  const auto side = [](const LabelLine& l, double x, double y) {
    const double c = (l.x2 - l.x1) * (y - l.y1) - (l.y2 - l.y1) * (x - l.x1);
    return c > 0 ? 1 : c < 0 ? -1 : 0;
  };
  return side(a, b.x1, b.y1) * side(a, b.x2, b.y2) < 0 &&
         side(b, a.x1, a.y1) * side(b, a.x2, a.y2) < 0;
}

bool LabelLayout::LeaderClear(const LabelLine& leader) const {
  if (std::any_of(labels_.begin(), labels_.end(),
                  [&](const LabelBox& b) { return LineMeetsBox(leader, b, 0); })) {
    return false;
  }
  // Nor across a line, but for those through its own point.
  const LabelBox start{leader.x1 - 3, leader.y1 - 3, 6, 6};
  return std::none_of(hard_.begin(), hard_.end(), [&](const Line& l) {
    return !LineMeetsBox(l.line, start, 0) && LinesCross(l.line, leader);
  });
}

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
        if (std::hypot(nx - x, ny - y) > leaderFrom_) {
          placed.leader = true;
          placed.leaderLine = {x, y, nx, ny};
          if (!LeaderClear(placed.leaderLine)) continue;
          hard_.push_back({placed.leaderLine, 0.5});
        }
        boxes_.push_back(box);
        labels_.push_back(box);
        return placed;
      }
    }
    ringStart = ringEnd;
  }
  return std::nullopt;
}

}  // namespace kalderun
