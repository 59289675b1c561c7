#include "briefing/briefing_draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "calc/grid.h"
#include "calc/label_layout.h"

namespace kalderun::briefing {

namespace {

constexpr double kMargin = 36;  // all round, half an inch
constexpr double kGap = 12;     // between blocks
constexpr double kTableSize = 7.5;
constexpr double kFooterSize = 7;

using Rect = LabelBox;

// No glyph of the font is narrower than this share of its size but the
// marks of no width: a text of more letters than a width holds at this
// share is cut before it is measured, so that a name of a megabyte costs
// what a line costs.
constexpr double kNarrowest = 0.2;
// A table's cell shows at most this many lines of a text.
constexpr std::size_t kCellLines = 6;
const std::string kEllipsis = "\xE2\x80\xA6";

void Colour(cairo_t* cr, const double (&rgb)[3]) {
  cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
}
void Grey(cairo_t* cr, double level) {
  cairo_set_source_rgb(cr, level, level, level);
}

// The length of the UTF-8 sequence that starts at s[i] (1 for a stray byte).
std::size_t CharLength(std::string_view s, std::size_t i) {
  std::size_t n = 1;
  while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}

// Text measured and shown in the sheet's font; `y` is the baseline.
class Pen {
 public:
  Pen(cairo_t* cr, const Fonts& fonts) : cr_(cr), fonts_(fonts) {}

  void Use(double size, bool bold) {
    cairo_set_font_face(cr_, bold ? fonts_.bold : fonts_.regular);
    cairo_set_font_size(cr_, size);
    size_ = size;
  }
  // `text` cut, with an ellipsis, to the letters that `lines` lines of
  // `width` could show at the current size.
  std::string Bound(std::string_view text, double width, std::size_t lines = 1) const {
    const auto most = static_cast<std::size_t>(width / (kNarrowest * size_) + 2) *
                      std::max<std::size_t>(lines, 1);
    std::size_t i = 0;
    for (std::size_t n = 0; i < text.size() && n < most; ++n) i += CharLength(text, i);
    if (i >= text.size()) return std::string(text);
    return std::string(text.substr(0, i)) + kEllipsis;
  }
  double Width(std::string_view text) const {
    const std::string s(text);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, s.c_str(), &e);
    return e.x_advance;
  }
  void Show(double x, double y, std::string_view text) const {
    const std::string s(text);
    cairo_move_to(cr_, x, y);
    cairo_show_text(cr_, s.c_str());
  }

  // The longest start of `text` that fits `width` with an ellipsis after it
  // (the whole text when it fits).
  std::string Cut(std::string_view whole, double width) const {
    const std::string text = Bound(whole, width);
    if (Width(text) <= width) return text;
    return Ellipsized(text, width);
  }

  // The longest start of `text` that fits `width` with an ellipsis after
  // it, even when the whole text would fit.
  std::string Ellipsized(std::string_view text, double width) const {
    // Whole letters only: the starts of their UTF-8 sequences.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) starts.push_back(i);
    starts.push_back(text.size());
    // The widths of a text's starts grow with their length: halve.
    std::size_t lo = 0, hi = starts.size() - 1;
    while (lo < hi) {
      const std::size_t mid = (lo + hi + 1) / 2;
      if (Width(std::string(text.substr(0, starts[mid])) + kEllipsis) <= width) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    if (lo == 0 && Width(kEllipsis) > width) return std::string();
    return std::string(text.substr(0, starts[lo])) + kEllipsis;
  }

  // Wrap's lines, at most `most` of them: the last shown ends in an
  // ellipsis when there were more.
  std::vector<std::string> WrapAtMost(std::string_view whole, double width, std::size_t most) {
    const std::string text = Bound(whole, width, most);
    std::vector<std::string> lines = Wrap(text, width);
    if (lines.size() > most) {
      lines.resize(std::min(lines.size(), most));
      lines.back() = Ellipsized(lines.back(), width);
    }
    return lines;
  }

  // Lines of at most `width`: words are kept whole when they fit a line,
  // a word wider than the line is broken between letters.
  std::vector<std::string> Wrap(std::string_view text, double maxWidth) const {
    // A hair over, so that a text measured for its column fits it after
    // the padding is added and taken off again.
    const double width = maxWidth + 0.01;
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    while (i < text.size()) {
      const std::size_t blank = text.find(' ', i);
      const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
      std::string word(text.substr(i, end - i));
      i = end == text.size() ? end : end + 1;
      const std::string joined = line.empty() ? word : line + " " + word;
      if (Width(joined) <= width) {
        line = joined;
        continue;
      }
      if (!line.empty()) lines.push_back(line);
      line.clear();
      // Letter by letter while the word is wider than a line.
      while (Width(word) > width) {
        std::size_t cut = 0;
        for (std::size_t k = CharLength(word, 0); k <= word.size(); k += CharLength(word, k)) {
          if (Width(word.substr(0, k)) > width) break;
          cut = k;
          if (k == word.size()) break;
        }
        if (cut == 0) cut = CharLength(word, 0);
        lines.push_back(word.substr(0, cut));
        word.erase(0, cut);
      }
      line = word;
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
  }

  // The largest size from `size` down to `smallest` at which `text` fits
  // `width`, and the text cut to fit at the smallest.
  std::string Fit(std::string_view whole, double width, double& size, double smallest, bool bold) {
    Use(smallest, bold);
    const std::string text = Bound(whole, width);
    for (; size > smallest; size -= 0.5) {
      Use(size, bold);
      if (Width(text) <= width) return std::string(text);
    }
    size = smallest;
    Use(size, bold);
    return Cut(text, width);
  }

 private:
  cairo_t* cr_;
  const Fonts& fonts_;
  double size_ = 10;
};

// A label's box for text at a size: from the font's ascent above the
// baseline to its descent below, as a reader of the page measures a word.
constexpr double kAscent = 0.93;
constexpr double kDescent = 0.24;
double LabelHeight(double size) {
  return size * (kAscent + kDescent);
}

void Label(Pen& pen, const Rect& r, double size, std::string_view text) {
  pen.Show(r.x, r.y + kAscent * size, text);
}

// The label set by the layout, in the colour set before: a white ground
// under it when it lies over a line, and its leader line when it stands
// away from its point.
void Placed(cairo_t* cr, Pen& pen, const PlacedLabel& placed, double size, std::string_view text,
            bool ground = false, double leaderWidth = 0.5) {
  if (placed.leader) {
    cairo_save(cr);
    cairo_set_line_width(cr, leaderWidth);
    cairo_move_to(cr, placed.leaderLine.x1, placed.leaderLine.y1);
    cairo_line_to(cr, placed.leaderLine.x2, placed.leaderLine.y2);
    cairo_stroke(cr);
    // A dot where it points, so that it reads as pointing there.
    cairo_arc(cr, placed.leaderLine.x1, placed.leaderLine.y1, leaderWidth * 1.6, 0,
              2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  if (ground || placed.overLines) {
    cairo_save(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    const Rect& r = placed.box;
    cairo_rectangle(cr, r.x - 0.5, r.y, r.w + 1, r.h);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  Label(pen, placed.box, size, text);
}

// Minutes of arc as 41°45'N or 087°30'W.
std::string MinutesText(long minutes, bool latitude) {
  const char hemisphere = latitude ? (minutes < 0 ? 'S' : 'N') : (minutes < 0 ? 'W' : 'E');
  const long m = std::labs(minutes);
  std::string degrees = std::to_string(m / 60);
  if (!latitude && degrees.size() < 3) degrees.insert(0, 3 - degrees.size(), '0');
  std::string mins = std::to_string(m % 60);
  if (mins.size() < 2) mins.insert(0, "0");
  return degrees + "\xC2\xB0" + mins + "'" + hemisphere;
}

// An equirectangular view: east at the true ratio to north at the middle
// latitude, the box centred in the area.
class View {
 public:
  View(const GeoBox& box, const Rect& area) {
    k_ = std::cos((box.north + box.south) / 2 * std::numbers::pi / 180);
    const double w = std::max((box.east - box.west) * k_, 1e-9);
    const double h = std::max(box.north - box.south, 1e-9);
    scale_ = std::min(area.w / w, area.h / h);
    x0_ = area.x + (area.w - w * scale_) / 2 - box.west * k_ * scale_;
    y0_ = area.y + (area.h - h * scale_) / 2 + box.north * scale_;
  }
  double X(double lon) const { return x0_ + lon * k_ * scale_; }
  double Y(double lat) const { return y0_ - lat * scale_; }
  Rect Of(const GeoBox& b) const {
    return {X(b.west), Y(b.north), X(b.east) - X(b.west), Y(b.south) - Y(b.north)};
  }
  // Points to a degree of latitude.
  double Scale() const { return scale_; }

 private:
  double k_ = 1, scale_ = 1, x0_ = 0, y0_ = 0;
};

Rect Around(double x, double y, double half) {
  return {x - half, y - half, 2 * half, 2 * half};
}

// The four sides of a box as lines.
std::vector<LabelLine> Sides(const Rect& r) {
  return {{r.x, r.y, r.x + r.w, r.y},
          {r.x + r.w, r.y, r.x + r.w, r.y + r.h},
          {r.x, r.y + r.h, r.x + r.w, r.y + r.h},
          {r.x, r.y, r.x, r.y + r.h}};
}

void Arrow(cairo_t* cr, double x, double y, double angle, double size) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, angle);
  cairo_move_to(cr, size, 0);
  cairo_line_to(cr, -size * 0.6, size * 0.6);
  cairo_line_to(cr, -size * 0.6, -size * 0.6);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_restore(cr);
}

void TargetMark(cairo_t* cr, double x, double y, double radius) {
  Colour(cr, kTargetRgb);
  cairo_set_line_width(cr, 1.5);
  cairo_new_path(cr);
  cairo_arc(cr, x, y, radius, 0, 2 * std::numbers::pi);
  cairo_stroke(cr);
  cairo_move_to(cr, x - radius * 1.7, y);
  cairo_line_to(cr, x + radius * 1.7, y);
  cairo_move_to(cr, x, y - radius * 1.7);
  cairo_line_to(cr, x, y + radius * 1.7);
  cairo_stroke(cr);
}

constexpr double kTrackRgb[3] = {0.75, 0.0, 0.75};
constexpr double kTrackLabelRgb[3] = {0.5, 0.0, 0.5};

// A track through named points: the line, an arrow on each leg in the
// direction of flight and a dot at each point, all of them kept free of
// labels.
void TrackLines(cairo_t* cr, const View& view, const std::vector<Waypoint>& track,
                LabelLayout& layout, double arrow) {
  if (track.empty()) return;
  Colour(cr, kTrackRgb);
  cairo_set_line_width(cr, 1.3);
  cairo_new_path(cr);
  for (const Waypoint& w : track) cairo_line_to(cr, view.X(w.at.lon), view.Y(w.at.lat));
  cairo_stroke(cr);
  for (std::size_t i = 0; i + 1 < track.size(); ++i) {
    const double x1 = view.X(track[i].at.lon), y1 = view.Y(track[i].at.lat);
    const double x2 = view.X(track[i + 1].at.lon), y2 = view.Y(track[i + 1].at.lat);
    layout.BlockLine({x1, y1, x2, y2}, 1.6);
    if (std::hypot(x2 - x1, y2 - y1) < 3 * arrow) continue;
    const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    const double angle = std::atan2(y2 - y1, x2 - x1);
    Arrow(cr, mx, my, angle, arrow);
    // The arrow's own box: its three corners turned as it is.
    double left = mx, right = mx, top = my, bottom = my;
    for (const auto& [along, across] : {std::pair{1.0, 0.0}, {-0.6, 0.6}, {-0.6, -0.6}}) {
      const double px = mx + arrow * (along * std::cos(angle) - across * std::sin(angle));
      const double py = my + arrow * (along * std::sin(angle) + across * std::cos(angle));
      left = std::min(left, px), right = std::max(right, px);
      top = std::min(top, py), bottom = std::max(bottom, py);
    }
    layout.BlockBox({left - 0.5, top - 0.5, right - left + 1, bottom - top + 1});
  }
  for (const Waypoint& w : track) {
    const double x = view.X(w.at.lon), y = view.Y(w.at.lat);
    cairo_new_path(cr);
    cairo_arc(cr, x, y, 2.2, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    layout.BlockBox(Around(x, y, 2.5));
  }
}

// The names of a track's points, beside each where there is room, else
// farther out with a leader; a name with no room at all is listed.
void NameTrack(cairo_t* cr, Pen& pen, const View& view, const std::vector<Waypoint>& track,
               LabelLayout& layout, std::vector<std::string>& unplaced) {
  const double size = 6.5;
  pen.Use(size, true);
  Colour(cr, kTrackLabelRgb);
  const auto take = [&](double x, double y, const std::string& name) {
    const std::optional<PlacedLabel> at =
        layout.TakeBeside(x, y, pen.Width(name), LabelHeight(size), 3, 45);
    if (at) Placed(cr, pen, *at, size, name);
    return at.has_value();
  };
  // Points drawn on one another (a pattern that ends where it began) share
  // one label that names each, or, where that finds no room, each its own.
  std::vector<bool> named(track.size(), false);
  for (std::size_t i = 0; i < track.size(); ++i) {
    if (named[i]) continue;
    const double x = view.X(track[i].at.lon), y = view.Y(track[i].at.lat);
    std::vector<std::string> names = {pen.Cut(track[i].name, 90)};
    for (std::size_t k = i + 1; k < track.size() && names.size() < 12; ++k) {
      if (!named[k] && std::hypot(view.X(track[k].at.lon) - x, view.Y(track[k].at.lat) - y) < 1.5) {
        names.push_back(pen.Cut(track[k].name, 90));
        named[k] = true;
      }
    }
    std::string joined;
    for (const std::string& n : names) joined += (joined.empty() ? "" : " ") + n;
    if (take(x, y, joined)) continue;
    for (const std::string& n : names) {
      if (names.size() == 1 || !take(x, y, n)) unplaced.push_back(n);
    }
  }
}

// A grid cell's label at its top-left corner (CellLabelPlaces): set, or
// too large for the part of the cell the drawing shows, or kept out by the
// marks and labels there.
enum class Named { kYes, kTooSmall, kNoRoom };
Named NameCell(cairo_t* cr, Pen& pen, const Rect& cell, const std::string& text, bool bold,
               LabelLayout& layout) {
  const double size = 7;
  pen.Use(size, bold);
  const std::string label = pen.Cut(text, 120);
  const double w = pen.Width(label), h = LabelHeight(size);
  const std::vector<Rect> places = CellLabelPlaces(cell, layout.Area(), w, h, 2);
  if (places.empty()) return Named::kTooSmall;
  const std::optional<PlacedLabel> at = layout.Take(places);
  if (!at) return Named::kNoRoom;
  Placed(cr, pen, *at, size, label);
  // Room on either side, so that no other label reads as part of it.
  layout.BlockBox({at->box.x - 4, at->box.y, at->box.w + 8, at->box.h});
  return Named::kYes;
}

// A cell that must be named: at its place, else anywhere inside the part
// shown, else beside a corner or side of it with a leader.
Named NameCellOrBeside(cairo_t* cr, Pen& pen, const Rect& cell, const std::string& text, bool bold,
                       LabelLayout& layout) {
  const Named named = NameCell(cr, pen, cell, text, bold, layout);
  if (named == Named::kYes) return named;
  const Rect& area = layout.Area();
  const double left = std::max(cell.x, area.x), right = std::min(cell.x + cell.w, area.x + area.w);
  const double top = std::max(cell.y, area.y), bottom = std::min(cell.y + cell.h, area.y + area.h);
  if (left >= right || top >= bottom) return named;
  pen.Use(7, bold);
  const std::string label = pen.Cut(text, 120);
  const double w = pen.Width(label), h = LabelHeight(7);
  // Anywhere else inside the part shown, nearest its corner first.
  std::vector<Rect> inside;
  for (double y = top + 2; y + h <= bottom - 2; y += h / 2) {
    for (double x = left + 2; x + w <= right - 2; x += w / 4) inside.push_back({x, y, w, h});
  }
  std::stable_sort(inside.begin(), inside.end(), [&](const Rect& a, const Rect& b) {
    return std::hypot(a.x - left, a.y - top) < std::hypot(b.x - left, b.y - top);
  });
  if (const std::optional<PlacedLabel> at = layout.Take(inside)) {
    Placed(cr, pen, *at, 7, label);
    return Named::kYes;
  }
  // Else outside, its leader from a corner or a side's middle, so that
  // it crosses nothing drawn inside the cell.
  const double midX = (left + right) / 2, midY = (top + bottom) / 2;
  const std::pair<double, double> anchors[] = {{left, top},    {midX, top},    {left, midY},
                                               {right, midY},  {midX, bottom}, {right, top},
                                               {left, bottom}, {right, bottom}};
  for (const auto& [x, y] : anchors) {
    if (const std::optional<PlacedLabel> at = layout.TakeBeside(x, y, w, h, 4, 60)) {
      Placed(cr, pen, *at, 7, label, false, 0.9);
      return Named::kYes;
    }
  }
  return named;
}

// The cell to scale, with its ticks, quarters, target and track.
void DrawCell(cairo_t* cr, Pen& pen, const CellDrawing& cell, const Rect& area,
              std::vector<std::string>& unplaced) {
  const GeoBox& b = cell.box;
  const double labelSize = 7.5;
  // The degree labels stand off the frame by more than the target's mark
  // reaches past it, for a target on the cell's edge.
  const double axisGap = 10;
  pen.Use(labelSize, false);
  const double left = pen.Width(
                          "00\xC2\xB0"
                          "00'N") +
                      axisGap + 2;
  const double right = pen.Width(
                           "000\xC2\xB0"
                           "00'W") /
                           2 +
                       2;
  const double bottom = LabelHeight(labelSize) + axisGap + 2;
  const double top = LabelHeight(labelSize) / 2 + 2;
  const View view(b, {area.x + left, area.y + top, area.w - left - right, area.h - top - bottom});
  const Rect frame = view.Of(b);
  LabelLayout layout({frame.x + 1, frame.y + 1, frame.w - 2, frame.h - 2});

  // The shaded quarter, then the cells' and quarter lines under the frame.
  // They are the grid cell's, which may lie inside a larger box.
  const GeoBox& g = cell.grid ? *cell.grid : b;
  const Rect grid = view.Of(g);
  const kalderun::GeoPoint mid = CellCentre(g);
  const double midX = view.X(mid.lon), midY = view.Y(mid.lat);
  if (cell.quarter && cell.quarters) {
    const int q = *cell.quarter - 'A';
    if (q >= 0 && q < 4) {
      cairo_set_source_rgb(cr, 1.0, 0.96, 0.75);
      cairo_rectangle(cr, q % 2 ? midX : grid.x, q / 2 ? midY : grid.y, grid.w / 2, grid.h / 2);
      cairo_fill(cr);
    }
  }
  cairo_save(cr);
  cairo_rectangle(cr, frame.x, frame.y, frame.w, frame.h);
  cairo_clip(cr);
  Grey(cr, 0.7);
  cairo_set_line_width(cr, 0.7);
  for (const MapCell& c : cell.cells) {
    const Rect r = view.Of(c.box);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    for (const LabelLine& l : Sides(r)) layout.SoftLine(l, 0.5);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
  if (cell.quarters) {
    Grey(cr, 0.55);
    cairo_set_line_width(cr, 0.8);
    const double dash[] = {4, 3};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_move_to(cr, midX, grid.y);
    cairo_line_to(cr, midX, grid.y + grid.h);
    cairo_move_to(cr, grid.x, midY);
    cairo_line_to(cr, grid.x + grid.w, midY);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    layout.SoftLine({midX, grid.y, midX, grid.y + grid.h}, 0.5);
    layout.SoftLine({grid.x, midY, grid.x + grid.w, midY}, 0.5);
  }
  if (cell.grid) {
    Grey(cr, 0.3);
    cairo_set_line_width(cr, 1.2);
    cairo_rectangle(cr, grid.x, grid.y, grid.w, grid.h);
    cairo_stroke(cr);
    for (const LabelLine& l : Sides(grid)) layout.SoftLine(l, 0.7);
  }
  // The frame and a tick each minute, longer each five.
  Colour(cr, kFrameRgb);
  cairo_set_line_width(cr, 1.44);
  cairo_rectangle(cr, frame.x, frame.y, frame.w, frame.h);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 0.7);
  pen.Use(labelSize, false);
  // Labels each 5 minutes, or each 10, 15, 30 or 60 where the box is
  // too large for them to stand apart.
  const auto step = [](double pointsPerMinute, double room) {
    for (long minutes : {5L, 10L, 15L, 30L, 60L}) {
      if (pointsPerMinute * static_cast<double>(minutes) >= room) return minutes;
    }
    return 60L;
  };
  const long latStep = step(view.Y(0) - view.Y(1.0 / 60), LabelHeight(labelSize) + 4);
  const long lonStep = step(view.X(1.0 / 60) - view.X(0), pen.Width("000\xC2\xB0"
                                                                    "00'W") +
                                                              6);
  const auto tick = [&](double x1, double y1, double x2, double y2) {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    layout.BlockLine({x1, y1, x2, y2}, 0.5);
  };
  const long latFrom = std::lround(std::ceil(b.south * 60 - 1e-9));
  const long latTo = std::lround(std::floor(b.north * 60 + 1e-9));
  for (long m = latFrom; m <= latTo; ++m) {
    const double y = view.Y(static_cast<double>(m) / 60);
    const double len = m % 5 == 0 ? 7 : 4;
    tick(frame.x, y, frame.x + len, y);
    tick(frame.x + frame.w, y, frame.x + frame.w - len, y);
    cairo_stroke(cr);
    if (m % latStep == 0) {
      const std::string text = MinutesText(m, true);
      Grey(cr, 0.15);
      pen.Show(frame.x - axisGap - pen.Width(text), y + labelSize * 0.35, text);
      Colour(cr, kFrameRgb);
    }
  }
  const long lonFrom = std::lround(std::ceil(b.west * 60 - 1e-9));
  const long lonTo = std::lround(std::floor(b.east * 60 + 1e-9));
  for (long m = lonFrom; m <= lonTo; ++m) {
    const double x = view.X(static_cast<double>(m) / 60);
    const double len = m % 5 == 0 ? 7 : 4;
    tick(x, frame.y, x, frame.y + len);
    tick(x, frame.y + frame.h, x, frame.y + frame.h - len);
    cairo_stroke(cr);
    if (m % lonStep == 0) {
      const std::string text = MinutesText(m, false);
      Grey(cr, 0.15);
      pen.Show(x - pen.Width(text) / 2, frame.y + frame.h + axisGap + labelSize * 0.93, text);
      Colour(cr, kFrameRgb);
    }
  }

  // Marks and lines first, then the labels by importance: the waypoints'
  // names, the cells', the quarter letters.
  if (cell.target) layout.BlockBox(Around(view.X(cell.target->lon), view.Y(cell.target->lat), 9));
  TrackLines(cr, view, cell.track, layout, 4.5);
  NameTrack(cr, pen, view, cell.track, layout, unplaced);
  Grey(cr, 0.25);
  for (const bool current : {true, false}) {
    for (const MapCell& c : cell.cells) {
      if (c.current != current || c.label.empty()) continue;
      if (NameCellOrBeside(cr, pen, view.Of(c.box), c.label, c.current, layout) != Named::kYes) {
        unplaced.push_back(c.label);
      }
    }
  }
  // Each quarter's letter in a free place of its quarter: its outer
  // corner, clear of the centre (where a quarter's target lies) and of the
  // ticks, when the track leaves that free; else the free place nearest it,
  // smaller if need be.
  if (cell.quarters) {
    Grey(cr, 0.72);
    const char* letters[] = {"A", "B", "C", "D"};
    for (int q = 0; q < 4; ++q) {
      const Rect quarter{q % 2 ? midX : grid.x, q / 2 ? midY : grid.y, grid.w / 2, grid.h / 2};
      bool placed = false;
      for (double size = std::clamp(grid.h / 10, 8.0, 22.0); !placed && size >= 8; size -= 3) {
        pen.Use(size, true);
        const double w = pen.Width(letters[q]), h = LabelHeight(size);
        const double inset = 10;
        const double outerX = q % 2 ? quarter.x + quarter.w - inset - w : quarter.x + inset;
        const double innerX = q % 2 ? quarter.x + inset : quarter.x + quarter.w - inset - w;
        const double outerY = q / 2 ? quarter.y + quarter.h - inset - h : quarter.y + inset;
        const double innerY = q / 2 ? quarter.y + inset : quarter.y + quarter.h - inset - h;
        std::vector<Rect> places = {{outerX, outerY, w, h},
                                    {innerX, outerY, w, h},
                                    {outerX, innerY, w, h},
                                    {innerX, innerY, w, h}};
        // Then the quarter scanned from that corner.
        std::vector<Rect> scan;
        for (double y = quarter.y + 3; y + h <= quarter.y + quarter.h - 3; y += h / 2) {
          for (double x = quarter.x + 3; x + w <= quarter.x + quarter.w - 3; x += w / 2) {
            scan.push_back({x, y, w, h});
          }
        }
        std::stable_sort(scan.begin(), scan.end(), [&](const Rect& a, const Rect& c) {
          return std::hypot(a.x - outerX, a.y - outerY) < std::hypot(c.x - outerX, c.y - outerY);
        });
        places.insert(places.end(), scan.begin(), scan.end());
        if (const std::optional<PlacedLabel> at = layout.Take(places)) {
          Label(pen, at->box, size, letters[q]);
          placed = true;
        }
      }
      if (!placed) unplaced.push_back(std::string("quarter ") + letters[q]);
    }
  }
  if (cell.target) TargetMark(cr, view.X(cell.target->lon), view.Y(cell.target->lat), 5);
}

// Where the segment from inside point (x1, y1) to (x2, y2) leaves the
// rectangle.
void ExitPoint(const Rect& r, double x1, double y1, double x2, double y2, double& ex, double& ey) {
  double t = 1;
  const double dx = x2 - x1, dy = y2 - y1;
  if (dx > 0) t = std::min(t, (r.x + r.w - x1) / dx);
  if (dx < 0) t = std::min(t, (r.x - x1) / dx);
  if (dy > 0) t = std::min(t, (r.y + r.h - y1) / dy);
  if (dy < 0) t = std::min(t, (r.y - y1) / dy);
  ex = x1 + dx * t;
  ey = y1 + dy * t;
}

// A share of a cell covered, 0..1, as a blue that no covered share leaves
// white: the least covered cell stands apart from an empty one.
double CoverageShade(double coverage) {
  return coverage > 0 ? 0.88 - 0.33 * std::clamp(coverage, 0.0, 1.0) : 1.0;
}

// The colours of groups of cells, told apart in print and by most eyes
// that tell few colours apart; a ninth group takes the first again.
constexpr double kGroupRgb[8][3] = {
    {0.80, 0.25, 0.20}, {0.20, 0.45, 0.80}, {0.25, 0.60, 0.25}, {0.90, 0.55, 0.05},
    {0.55, 0.30, 0.70}, {0.10, 0.60, 0.65}, {0.80, 0.35, 0.60}, {0.50, 0.45, 0.20},
};
const double (&GroupRgb(int group))[3] {
  return kGroupRgb[static_cast<std::size_t>(group) % 8];
}

// Beyond this many cells on a map, labels are free to cross their lines
// (they are too small to hold labels of their own).
constexpr std::size_t kMostSoftCells = 2000;

// Beyond this many cells that must be named, those with no room at their
// corner are listed rather than set off with leaders.
constexpr std::size_t kMostLeaderCells = 60;

// The lines of areas beyond this many edges are not weighed by the labels:
// a label over one is drawn on its white ground.
constexpr std::size_t kMostOutlineEdges = 4000;

// Where a line to a point off the map leaves it, and its arrow just inside.
struct Edge {
  double ex = 0, ey = 0, ax = 0, ay = 0;
};

// The locator map as it is drawn: its marks and lines first, each weighed
// by the label layout, then the labels by importance.
class MapScene {
 public:
  MapScene(cairo_t* cr, Pen& pen, const LocatorMap& map, const Rect& area,
           std::vector<std::string>& unplaced)
      : cr_(cr),
        pen_(pen),
        map_(map),
        inner_{area.x + 4, area.y + 4, area.w - 8, area.h - 8},
        view_(map.extent, inner_),
        layout_(inner_),
        unplaced_(unplaced) {}

  void Draw() {
    ShadeCells();
    DrawCorridor();
    DrawOutlines();
    FrameCells();
    TrackLines(cr_, view_, map_.track, layout_, 3.5);
    DrawTransit();
    DrawStationLines();
    DrawAirports();
    DrawStations();
    if (map_.target) {
      TargetMark(cr_, TargetX(), TargetY(), 3.5);
      layout_.BlockBox(Around(TargetX(), TargetY(), 6.5));
    }
    NameRegions();
    NameCells();
    if (map_.trackNamed) NameTrack(cr_, pen_, view_, map_.track, layout_, unplaced_);
    if (HasBase()) NameBase();
    NameStations();
    NameAirports();
  }

 private:
  bool Inside(const GeoPoint& p) const {
    return p.lat <= map_.extent.north && p.lat >= map_.extent.south && p.lon >= map_.extent.west &&
           p.lon <= map_.extent.east;
  }
  bool HasBase() const { return map_.base && !map_.track.empty(); }
  double TargetX() const { return map_.target ? view_.X(map_.target->lon) : 0; }
  double TargetY() const { return map_.target ? view_.Y(map_.target->lat) : 0; }

  // The covered cells shaded by their share; a cell of no chart grey.
  void ShadeCells() {
    for (const MapCell& c : map_.cells) {
      const Rect r = view_.Of(c.box);
      if (c.group) {
        // The group's colour over white, the less the less is covered.
        const double(&rgb)[3] = GroupRgb(*c.group);
        const double strength = 0.2 + 0.4 * std::clamp(c.coverage.value_or(1.0), 0.0, 1.0);
        cairo_set_source_rgb(cr_, 1 - strength * (1 - rgb[0]), 1 - strength * (1 - rgb[1]),
                             1 - strength * (1 - rgb[2]));
        cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
        cairo_fill(cr_);
      } else if (c.coverage) {
        const double shade = CoverageShade(*c.coverage);
        cairo_set_source_rgb(cr_, shade, shade, 1.0);
        cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
        cairo_fill(cr_);
      } else if (c.label.empty()) {
        Grey(cr_, 0.93);
        cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
        cairo_fill(cr_);
      }
    }
  }

  // A corridor's width: the track drawn as wide as the corridor, one
  // stroke so that the legs' overlaps shade alike.
  void DrawCorridor() {
    if (map_.corridor <= 0 || map_.track.size() < 2) return;
    cairo_save(cr_);
    cairo_set_source_rgba(cr_, 0.95, 0.55, 0.1, 0.28);
    cairo_set_line_width(cr_, 2 * map_.corridor * view_.Scale());
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_new_path(cr_);
    for (const Waypoint& w : map_.track) cairo_line_to(cr_, view_.X(w.at.lon), view_.Y(w.at.lat));
    cairo_stroke(cr_);
    cairo_restore(cr_);
  }

  // The areas' outlines.
  void DrawOutlines() {
    cairo_set_source_rgb(cr_, 0.85, 0.35, 0.0);
    cairo_set_line_width(cr_, 1.2);
    std::size_t edges = 0;
    for (const std::vector<GeoPoint>& outline : map_.outlines) edges += outline.size();
    for (const std::vector<GeoPoint>& outline : map_.outlines) {
      cairo_new_path(cr_);
      for (std::size_t i = 0; i < outline.size(); ++i) {
        const GeoPoint& p = outline[i];
        const GeoPoint& q = outline[(i + 1) % outline.size()];
        cairo_line_to(cr_, view_.X(p.lon), view_.Y(p.lat));
        if (edges <= kMostOutlineEdges) {
          layout_.SoftLine({view_.X(p.lon), view_.Y(p.lat), view_.X(q.lon), view_.Y(q.lat)}, 0.8);
        }
      }
      cairo_close_path(cr_);
      cairo_stroke(cr_);
    }
  }

  // The cells' frames, the page's own cell last, so that no neighbour's
  // line crosses its bold frame.
  void FrameCells() {
    for (const bool current : {false, true}) {
      for (const MapCell& c : map_.cells) {
        if (c.current != current) continue;
        const Rect r = view_.Of(c.box);
        Grey(cr_, c.current ? 0.1 : 0.6);
        cairo_set_line_width(cr_, c.current ? 1.6 : 0.6);
        cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
        cairo_stroke(cr_);
        if (c.current) {
          for (const LabelLine& l : Sides(r)) layout_.BlockLine(l, 1);
        } else if (map_.cells.size() <= kMostSoftCells) {
          // A label across a cell's line could be read as the next cell's.
          for (const LabelLine& l : Sides(r)) layout_.SoftLine(l, 0.5);
        }
      }
    }
  }

  // The transit: dashed lines from the base to the track and back, and the
  // base's square, or where it lies off the map an arrow where the way back
  // leaves it.
  void DrawTransit() {
    if (!HasBase()) return;
    const double bx = view_.X(map_.base->at.lon), by = view_.Y(map_.base->at.lat);
    Colour(cr_, kTrackRgb);
    cairo_set_line_width(cr_, 1.0);
    const double dash[] = {4, 2.5};
    cairo_set_dash(cr_, dash, 2, 0);
    for (const Waypoint* w : {&map_.track.front(), &map_.track.back()}) {
      const double x = view_.X(w->at.lon), y = view_.Y(w->at.lat);
      cairo_move_to(cr_, bx, by);
      cairo_line_to(cr_, x, y);
      layout_.SoftLine({bx, by, x, y}, 1.2);
    }
    cairo_stroke(cr_);
    cairo_set_dash(cr_, nullptr, 0, 0);
    if (Inside(map_.base->at)) {
      cairo_rectangle(cr_, bx - 3, by - 3, 6, 6);
      cairo_fill(cr_);
      layout_.BlockBox(Around(bx, by, 3.5));
      return;
    }
    const Waypoint& last = map_.track.back();
    const double lx = view_.X(last.at.lon), ly = view_.Y(last.at.lat);
    Edge e;
    ExitPoint(inner_, lx, ly, bx, by, e.ex, e.ey);
    const double angle = std::atan2(by - ly, bx - lx);
    e.ax = e.ex - 5 * std::cos(angle);
    e.ay = e.ey - 5 * std::sin(angle);
    Arrow(cr_, e.ax, e.ay, angle, 4.5);
    layout_.BlockBox(Around(e.ax, e.ay, 5));
    baseArrow_ = e;
  }

  // Station lines under every mark.
  void DrawStationLines() {
    if (!map_.target) return;
    cairo_set_source_rgb(cr_, 0.0, 0.5, 0.6);
    cairo_set_line_width(cr_, 0.8);
    const double dash[] = {3, 2};
    cairo_set_dash(cr_, dash, 2, 0);
    for (const MapStation& s : map_.stations) {
      const double sx = view_.X(s.at.lon), sy = view_.Y(s.at.lat);
      cairo_move_to(cr_, sx, sy);
      cairo_line_to(cr_, TargetX(), TargetY());
      layout_.SoftLine({sx, sy, TargetX(), TargetY()}, 0.8);
    }
    cairo_stroke(cr_);
    cairo_set_dash(cr_, nullptr, 0, 0);
  }

  // Airports: small rings.
  void DrawAirports() {
    cairo_set_source_rgb(cr_, 0.45, 0.2, 0.55);
    cairo_set_line_width(cr_, 0.9);
    for (const MapAirport& a : map_.airports) {
      if (!Inside(a.at)) continue;
      const double x = view_.X(a.at.lon), y = view_.Y(a.at.lat);
      cairo_new_sub_path(cr_);
      cairo_arc(cr_, x, y, 2.2, 0, 2 * std::numbers::pi);
      layout_.BlockBox(Around(x, y, 2.8));
    }
    cairo_stroke(cr_);
  }

  // Stations: hexagons; one off the map an arrow where its line leaves it.
  void DrawStations() {
    cairo_set_source_rgb(cr_, 0.0, 0.5, 0.6);
    cairo_set_line_width(cr_, 1.1);
    arrows_.assign(map_.stations.size(), Edge{});
    for (std::size_t i = 0; i < map_.stations.size(); ++i) {
      const MapStation& s = map_.stations[i];
      const double x = view_.X(s.at.lon), y = view_.Y(s.at.lat);
      if (Inside(s.at)) {
        cairo_new_sub_path(cr_);
        for (int k = 0; k < 6; ++k) {
          const double a = k * std::numbers::pi / 3;
          cairo_line_to(cr_, x + 4 * std::cos(a), y + 4 * std::sin(a));
        }
        cairo_close_path(cr_);
        layout_.BlockBox(Around(x, y, 4.5));
        continue;
      }
      if (!map_.target) continue;
      Edge& e = arrows_[i];
      ExitPoint(inner_, TargetX(), TargetY(), x, y, e.ex, e.ey);
      const double angle = std::atan2(y - TargetY(), x - TargetX());
      e.ax = e.ex - 5 * std::cos(angle);
      e.ay = e.ey - 5 * std::sin(angle);
      cairo_stroke(cr_);
      Arrow(cr_, e.ax, e.ay, angle, 4);
      layout_.BlockBox(Around(e.ax, e.ay, 5));
    }
    cairo_stroke(cr_);
  }

  // Whether the area covers the cell or the track crosses it.
  bool Covered(const MapCell& c) const {
    if (c.coverage) return true;
    const Rect r = view_.Of(c.box);
    for (std::size_t i = 0; i < map_.track.size(); ++i) {
      const GeoPoint& p = map_.track[i].at;
      const GeoPoint& q = map_.track[std::min(i + 1, map_.track.size() - 1)].at;
      if (LineMeetsBox({view_.X(p.lon), view_.Y(p.lat), view_.X(q.lon), view_.Y(q.lat)}, r, 0)) {
        return true;
      }
    }
    return false;
  }

  // Each group's name at its centre, or as near as it finds room.
  void NameRegions() {
    const double size = 16;
    pen_.Use(size, true);
    for (const MapRegion& region : map_.regions) {
      const std::string text = pen_.Cut(region.name, 60);
      const double w = pen_.Width(text), h = LabelHeight(size);
      const double x = view_.X(region.at.lon), y = view_.Y(region.at.lat);
      std::vector<LabelBox> places = {{x - w / 2, y - h / 2, w, h}};
      for (const double step : {0.5, 1.0}) {
        for (const auto& [dx, dy] : {std::pair{0.0, -1.0}, {0.0, 1.0}, {-1.0, 0.0}, {1.0, 0.0}}) {
          places.push_back({x - w / 2 + dx * step * w, y - h / 2 + dy * step * h, w, h});
        }
      }
      const double(&rgb)[3] = GroupRgb(region.group);
      const double dark[3] = {rgb[0] * 0.6, rgb[1] * 0.6, rgb[2] * 0.6};
      Colour(cr_, dark);
      if (const std::optional<PlacedLabel> at = layout_.Take(places)) {
        Placed(cr_, pen_, *at, size, text, true);
      } else {
        unplaced_.push_back(region.name);
      }
    }
  }

  // The cells' names: the page's own first, then those the area or track
  // covers, at their one place, then the others.
  void NameCells() {
    std::vector<int> rank(map_.cells.size());
    for (std::size_t i = 0; i < map_.cells.size(); ++i) {
      rank[i] = map_.cells[i].current ? 0 : Covered(map_.cells[i]) ? 1 : 2;
    }
    const auto mustName = static_cast<std::size_t>(std::count(rank.begin(), rank.end(), 1));
    for (int pass = 0; pass < 3; ++pass) {
      for (std::size_t i = 0; i < map_.cells.size(); ++i) {
        if (rank[i] != pass) continue;
        const MapCell& c = map_.cells[i];
        Grey(cr_, c.label.empty() ? 0.55 : c.coverage ? 0.15 : 0.3);
        const Rect r = view_.Of(c.box);
        if (!BoxesOverlap(r, inner_)) continue;
        // A neighbour cut by the map's edge to a sliver shows no name.
        const double seen = std::min(r.y + r.h, inner_.y + inner_.h) - std::max(r.y, inner_.y);
        if (pass == 2 && seen < 2.5 * LabelHeight(7)) continue;
        const std::string text = c.label.empty() ? "no chart" : c.label;
        // Leaders for the cells that must be named, unless there are so
        // many that their names would fill the map (the table names them).
        const bool beside = pass == 0 || (pass == 1 && mustName <= kMostLeaderCells);
        const Named named = beside ? NameCellOrBeside(cr_, pen_, r, text, c.current, layout_)
                                   : NameCell(cr_, pen_, r, text, c.current, layout_);
        // A cell is named, or listed when it has no room.
        if (named == Named::kNoRoom || (named == Named::kTooSmall && pass < 2)) {
          if (!c.label.empty()) unplaced_.push_back(c.label);
        }
      }
    }
  }

  // The base's name beside its square, or its name, course and distance
  // beside the arrow toward it (farther in with a leader).
  void NameBase() {
    const double size = 6.5;
    pen_.Use(size, true);
    Colour(cr_, kTrackLabelRgb);
    const std::string text = pen_.Cut(baseArrow_ ? map_.base->away : map_.base->label, 200);
    const double w = pen_.Width(text), h = LabelHeight(size);
    const double x = baseArrow_ ? baseArrow_->ax : view_.X(map_.base->at.lon);
    const double y = baseArrow_ ? baseArrow_->ay : view_.Y(map_.base->at.lat);
    if (const std::optional<PlacedLabel> at = layout_.TakeBeside(x, y, w, h, 5, 90)) {
      Placed(cr_, pen_, *at, size, text);
    } else {
      unplaced_.push_back(text);
    }
  }

  // The places for a station's label off the map: beside its arrow, then
  // along the edge it stands at.
  std::vector<Rect> PlacesByArrow(const Edge& e, double w, double h) const {
    std::vector<Rect> places = PlacesBeside(e.ax, e.ay, w, h, 7, 14);
    const Rect& box = inner_;
    const bool vertical = std::fabs(e.ex - box.x) < 1 || std::fabs(e.ex - box.x - box.w) < 1;
    const double x0 = std::clamp(e.ax - w / 2, box.x, box.x + box.w - w);
    const double y0 = std::clamp(e.ay - h / 2, box.y, box.y + box.h - h);
    for (int row = 0; row < 3; ++row) {
      const double in = 12 + row * (vertical ? w + 4 : h + 2);
      for (int step = 1; step < 24; ++step) {
        for (const double sign : {1.0, -1.0}) {
          if (vertical) {
            places.push_back({std::fabs(e.ex - box.x) < 1 ? box.x + in : box.x + box.w - w - in,
                              std::clamp(y0 + sign * step * h, box.y, box.y + box.h - h), w, h});
          } else {
            places.push_back({std::clamp(x0 + sign * step * w / 3, box.x, box.x + box.w - w),
                              std::fabs(e.ey - box.y) < 1 ? box.y + in : box.y + box.h - h - in, w,
                              h});
          }
        }
      }
    }
    return places;
  }

  void NameStations() {
    const double stationSize = 7;
    pen_.Use(stationSize, true);
    cairo_set_source_rgb(cr_, 0.0, 0.36, 0.42);
    for (std::size_t i = 0; i < map_.stations.size(); ++i) {
      const MapStation& s = map_.stations[i];
      const std::string label = pen_.Cut(s.label, 150);
      const double w = pen_.Width(label), h = LabelHeight(stationSize);
      std::optional<PlacedLabel> at;
      if (Inside(s.at)) {
        at = layout_.TakeBeside(view_.X(s.at.lon), view_.Y(s.at.lat), w, h, 5, 40);
      } else if (map_.target) {
        const Edge& e = arrows_[i];
        at = layout_.Take(PlacesByArrow(e, w, h));
        // Else farther in, with a leader to its arrow.
        if (!at) at = layout_.TakeBeside(e.ax, e.ay, w, h, 7, 90);
      }
      if (at) {
        Placed(cr_, pen_, *at, stationSize, label);
      } else if (Inside(s.at) || map_.target) {
        unplaced_.push_back(label);
      }
    }
  }

  void NameAirports() {
    const double airportSize = 6.5;
    pen_.Use(airportSize, false);
    cairo_set_source_rgb(cr_, 0.35, 0.1, 0.45);
    for (const MapAirport& a : map_.airports) {
      if (!Inside(a.at)) continue;
      const std::string ident = pen_.Cut(a.ident, 90);
      if (const std::optional<PlacedLabel> at =
              layout_.TakeBeside(view_.X(a.at.lon), view_.Y(a.at.lat), pen_.Width(ident),
                                 LabelHeight(airportSize), 3, 30)) {
        Placed(cr_, pen_, *at, airportSize, ident);
      } else {
        unplaced_.push_back(ident);
      }
    }
  }

  cairo_t* cr_;
  Pen& pen_;
  const LocatorMap& map_;
  Rect inner_;
  View view_;
  LabelLayout layout_;
  std::vector<std::string>& unplaced_;
  std::optional<Edge> baseArrow_;
  std::vector<Edge> arrows_;  // for each station off the map
};

void DrawMap(cairo_t* cr, Pen& pen, const LocatorMap& map, const Rect& area,
             std::vector<std::string>& unplaced) {
  cairo_save(cr);
  cairo_rectangle(cr, area.x, area.y, area.w, area.h);
  cairo_clip(cr);
  MapScene(cr, pen, map, area, unplaced).Draw();
  cairo_restore(cr);
  Grey(cr, 0.4);
  cairo_set_line_width(cr, 0.8);
  cairo_rectangle(cr, area.x, area.y, area.w, area.h);
  cairo_stroke(cr);
}

// The labels that found no room on the drawings, named in a line or two
// under them. Returns the y below.
double UnplacedNote(cairo_t* cr, Pen& pen, const std::vector<std::string>& unplaced, double x,
                    double y, double width) {
  if (unplaced.empty()) return y;
  std::string text = "Not on the drawings for want of room: ";
  std::size_t listed = 0;
  for (; listed < unplaced.size() && text.size() < 260; ++listed) {
    text += (listed == 0 ? "" : ", ") + unplaced[listed];
  }
  if (listed < unplaced.size())
    text += " and " + std::to_string(unplaced.size() - listed) + " more";
  text += ".";
  pen.Use(kTableSize, false);
  Grey(cr, 0.2);
  for (const std::string& line : pen.WrapAtMost(text, width, 2)) {
    pen.Show(x, y + kTableSize, line);
    y += kTableSize * 1.3;
  }
  return y;
}

// A table's column widths: each column as wide as its widest text (with
// `pad`); when they are too wide together, the widest share what the
// others leave and wrap.
std::vector<double> ColumnWidths(Pen& pen, const Table& table, double width, double size,
                                 double pad) {
  const std::size_t n = table.columns.size();
  std::vector<double> natural(n, 0);
  for (std::size_t c = 0; c < n; ++c) {
    pen.Use(size, true);
    natural[c] = pen.Width(table.columns[c]) + pad;
    pen.Use(size, false);
    for (const auto& row : table.rows) {
      // Measured as far as a cell could show it, however long it is.
      if (c < row.size()) {
        natural[c] = std::max(natural[c], pen.Width(pen.Bound(row[c], width)) + pad);
      }
    }
  }
  std::vector<double> widths = natural;
  double total = 0;
  for (double w : widths) total += w;
  if (total <= width || n == 0) return widths;
  std::vector<bool> fixed(n, false);
  double room = width;
  std::size_t open = n;
  for (bool changed = true; changed && open > 0;) {
    changed = false;
    const double share = room / static_cast<double>(open);
    for (std::size_t c = 0; c < n; ++c) {
      if (!fixed[c] && natural[c] <= share) {
        fixed[c] = true;
        room -= natural[c];
        --open;
        changed = true;
      }
    }
  }
  double rest = 0;
  for (std::size_t c = 0; c < n; ++c) {
    if (!fixed[c]) rest += natural[c];
  }
  for (std::size_t c = 0; c < n; ++c) {
    if (!fixed[c]) widths[c] = std::max(room * natural[c] / rest, 2 * pad);
  }
  return widths;
}

// A table from `y` down to at most `limit`; the rows that do not fit are
// counted in a last line. Returns the y below it.
// `shown` gets the count of rows drawn; `continues` words the last line for
// rows that a next page takes.
double DrawTable(cairo_t* cr, Pen& pen, const Table& table, double x, double y, double width,
                 double limit, bool continues, std::size_t& shown) {
  shown = table.rows.size();
  const double size = kTableSize;
  const double line = size * 1.3;
  const double pad = 6;
  const double titleSize = 9;
  pen.Use(titleSize, true);
  Grey(cr, 0);
  const std::string title = pen.Cut(table.title, width);
  pen.Show(x, y + titleSize, title);
  y += titleSize * 1.45;

  const std::size_t n = table.columns.size();
  const std::vector<double> widths = ColumnWidths(pen, table, width, size, pad);

  const auto cells = [&](const std::vector<std::string>& row, bool bold) {
    pen.Use(size, bold);
    std::vector<std::vector<std::string>> lines(n);
    std::size_t most = 1;
    for (std::size_t c = 0; c < n; ++c) {
      lines[c] =
          pen.WrapAtMost(c < row.size() ? row[c] : std::string(), widths[c] - pad, kCellLines);
      most = std::max(most, lines[c].size());
    }
    return std::make_pair(lines, most);
  };
  const auto show = [&](const std::vector<std::vector<std::string>>& lines, bool bold) {
    pen.Use(size, bold);
    double cx = x;
    for (std::size_t c = 0; c < n; ++c) {
      for (std::size_t k = 0; k < lines[c].size(); ++k) {
        pen.Show(cx + pad / 2, y + size + static_cast<double>(k) * line, lines[c][k]);
      }
      cx += widths[c];
    }
  };

  const auto [header, headerLines] = cells(table.columns, true);
  Grey(cr, 0.85);
  cairo_rectangle(cr, x, y, width, static_cast<double>(headerLines) * line + 2);
  cairo_fill(cr);
  Grey(cr, 0);
  show(header, true);
  y += static_cast<double>(headerLines) * line + 2;
  if (table.rows.empty() && !table.empty.empty()) {
    pen.Use(size, false);
    for (const std::string& l : pen.WrapAtMost(table.empty, width - pad, kCellLines)) {
      pen.Show(x + pad / 2, y + size, l);
      y += line;
    }
  }
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const auto [lines, count] = cells(table.rows[r], false);
    const double h = static_cast<double>(count) * line + 1;
    const bool last = r + 1 == table.rows.size();
    // Room for this row and, unless it is the last, for the line that
    // counts the rest.
    if (y + h + (last ? 0 : line) > limit) {
      pen.Use(size, false);
      Grey(cr, 0.3);
      const std::string more =
          "and " + std::to_string(table.rows.size() - r) +
          (continues ? " more on the next page" : " more not shown on this page");
      pen.Show(x + pad / 2, y + size, pen.Cut(more, width - pad));
      shown = r;
      return y + line;
    }
    if (r % 2 == 1) {
      Grey(cr, 0.95);
      cairo_rectangle(cr, x, y, width, h);
      cairo_fill(cr);
    }
    Grey(cr, 0);
    show(lines, false);
    y += h;
  }
  return y;
}

}  // namespace

std::optional<Page> DrawPage(cairo_t* cr, const Fonts& fonts, double width, double height,
                             const Page& page, bool morePages) {
  Pen pen(cr, fonts);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  const double x = kMargin;
  const double w = width - 2 * kMargin;
  double y = kMargin;

  // The footer first, from the foot up: the tables stop above it.
  pen.Use(kFooterSize, false);
  std::vector<std::string> footer;
  for (const std::string& f : page.footer) {
    for (std::string& l : pen.WrapAtMost(f, w, 3)) footer.push_back(std::move(l));
  }
  const double footerLine = kFooterSize * 1.35;
  const double warnSize = 10;
  // The warning's baseline stands above the margin by its descent.
  double fy = height - kMargin - 3;
  pen.Use(warnSize, true);
  Grey(cr, 0);
  const std::string warning = "Not for navigation";
  pen.Show(x + (w - pen.Width(warning)) / 2, fy, warning);
  fy -= warnSize * 1.5;
  pen.Use(kFooterSize, false);
  Grey(cr, 0.25);
  for (auto l = footer.rbegin(); l != footer.rend(); ++l) {
    pen.Show(x, fy, *l);
    fy -= footerLine;
  }
  const double footerTop = fy + footerLine - kFooterSize - 4;
  Grey(cr, 0.6);
  cairo_set_line_width(cr, 0.5);
  cairo_move_to(cr, x, footerTop);
  cairo_line_to(cr, x + w, footerTop);
  cairo_stroke(cr);

  double size = 16;
  Grey(cr, 0);
  const std::string title = pen.Fit(page.title, w, size, 9, true);
  pen.Show(x, y + size, title);
  y += size * 1.4;
  if (!page.subtitle.empty()) {
    pen.Use(9, false);
    Grey(cr, 0.2);
    for (const std::string& l : pen.WrapAtMost(page.subtitle, w, 4)) {
      pen.Show(x, y + 9, l);
      y += 9 * 1.35;
    }
  }
  pen.Use(9, true);
  cairo_set_source_rgb(cr, 0.7, 0, 0);
  for (const std::string& notice : page.notices) {
    for (const std::string& l : pen.Wrap(notice, w)) {
      pen.Show(x, y + 9, l);
      y += 9 * 1.35;
    }
  }
  y += kGap / 2;

  if (page.cell || page.map) {
    const double figures = std::min(0.36 * height, 300.0) + (page.cell ? 0 : 0.2 * height);
    std::vector<std::string> unplaced;
    if (page.cell && page.map) {
      const double cellWidth = w * 0.5;
      DrawCell(cr, pen, *page.cell, {x, y, cellWidth - kGap / 2, figures}, unplaced);
      DrawMap(cr, pen, *page.map, {x + cellWidth + kGap / 2, y, w - cellWidth - kGap / 2, figures},
              unplaced);
    } else if (page.cell) {
      DrawCell(cr, pen, *page.cell, {x, y, w, figures}, unplaced);
    } else {
      DrawMap(cr, pen, *page.map, {x, y, w, figures}, unplaced);
    }
    y += figures + 4;
    y = UnplacedNote(cr, pen, unplaced, x, y, w) + kGap - 4;
  }

  // A line above the footer is kept for naming the tables left out.
  const double noteLine = kTableSize * 1.3;
  const double limit = footerTop - 4 - noteLine;
  // What a next page takes: the rows of whole tables left over, and the
  // tables that found no room.
  Page rest;
  rest.title = page.title + " (continued)";
  rest.footer = page.footer;
  rest.notices = page.notices;
  std::string leftOut;
  bool drawnOne = false;
  for (const Table& table : page.tables) {
    const bool continues = morePages && table.whole;
    // A table needs room for its title, header and a row.
    if (y + 9 * 1.45 + 3 * kTableSize * 1.3 + 2 > limit) {
      if (morePages) {
        rest.tables.push_back(table);
      } else {
        leftOut += (leftOut.empty() ? "" : "; ") + table.title;
      }
      continue;
    }
    std::size_t shown = 0;
    y = DrawTable(cr, pen, table, x, y, w, limit, continues, shown) + kGap * 0.75;
    // A table whose first row found no room starts again on the next
    // page; on a page of its own a row always fits, as a cell shows at
    // most kCellLines lines.
    if (continues && shown == 0 && !table.rows.empty() && drawnOne) {
      rest.tables.push_back(table);
    } else if (continues && shown < table.rows.size() && shown > 0) {
      Table more = table;
      more.title += " (continued)";
      more.rows.erase(more.rows.begin(), more.rows.begin() + static_cast<std::ptrdiff_t>(shown));
      rest.tables.push_back(std::move(more));
    }
    drawnOne = true;
  }
  if (!leftOut.empty()) {
    pen.Use(kTableSize, false);
    Grey(cr, 0.3);
    pen.Show(x, footerTop - 6, pen.Cut("Not on this page: " + leftOut, w));
  }
  if (rest.tables.empty()) return std::nullopt;
  return rest;
}

}  // namespace kalderun::briefing
