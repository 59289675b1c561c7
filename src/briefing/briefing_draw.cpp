#include "briefing/briefing_draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "calc/grid.h"

namespace kalderun::briefing {

namespace {

constexpr double kMargin = 36;  // all round, half an inch
constexpr double kGap = 12;     // between blocks
constexpr double kTableSize = 7.5;
constexpr double kFooterSize = 7;

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  bool Overlaps(const Rect& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
  bool Inside(const Rect& o) const {
    return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h;
  }
};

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
  std::string Cut(std::string_view text, double width) const {
    if (Width(text) <= width) return std::string(text);
    const std::string ellipsis = "\xE2\x80\xA6";
    std::string best;
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) {
      const std::string candidate = std::string(text.substr(0, i)) + ellipsis;
      if (Width(candidate) > width) break;
      best = candidate;
    }
    return best;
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
  std::string Fit(std::string_view text, double width, double& size, double smallest, bool bold) {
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
};

// Labels placed so that none covers another or a mark already drawn.
class Placement {
 public:
  explicit Placement(Rect area) : area_(area) {}
  void Block(const Rect& r) { taken_.push_back(r); }
  bool Free(const Rect& r) const {
    if (!r.Inside(area_)) return false;
    return std::none_of(taken_.begin(), taken_.end(), [&](const Rect& t) { return t.Overlaps(r); });
  }
  // The first free place of a label `w` x `h` beside the point (right,
  // left, above, below); false when none is free.
  bool Beside(double px, double py, double w, double h, double gap, Rect& at) {
    const Rect tries[] = {{px + gap, py - h / 2, w, h},       {px - gap - w, py - h / 2, w, h},
                          {px - w / 2, py - gap - h, w, h},   {px - w / 2, py + gap, w, h},
                          {px + gap, py - gap - h, w, h},     {px + gap, py + gap, w, h},
                          {px - gap - w, py - gap - h, w, h}, {px - gap - w, py + gap, w, h}};
    for (const Rect& r : tries) {
      if (Free(r)) {
        taken_.push_back(r);
        at = r;
        return true;
      }
    }
    return false;
  }
  const Rect& Area() const { return area_; }

 private:
  Rect area_;
  std::vector<Rect> taken_;
};

// A label's box on the page for text at a size: the baseline lies at
// y + 0.78 * height.
constexpr double kAscent = 0.78;
double LabelHeight(double size) {
  return size * 1.05;
}

void Label(Pen& pen, const Rect& r, double size, std::string_view text) {
  pen.Show(r.x, r.y + kAscent * LabelHeight(size), text);
}

// A station's label on a white ground, so that the lines under it do not
// cross its letters.
void Grounded(cairo_t* cr, Pen& pen, const Rect& r, double size, std::string_view text) {
  cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
  cairo_rectangle(cr, r.x - 1, r.y, r.w + 2, r.h);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.0, 0.36, 0.42);
  Label(pen, r, size, text);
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

 private:
  double k_ = 1, scale_ = 1, x0_ = 0, y0_ = 0;
};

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

// A track through named points: the line, an arrow on each leg in the
// direction of flight, and the names where they find room.
void DrawTrack(cairo_t* cr, Pen& pen, const View& view, const std::vector<Waypoint>& track,
               Placement& labels, bool named = true) {
  if (track.empty()) return;
  cairo_set_source_rgb(cr, 0.75, 0.0, 0.75);
  cairo_set_line_width(cr, 1.3);
  cairo_new_path(cr);
  for (const Waypoint& w : track) cairo_line_to(cr, view.X(w.at.lon), view.Y(w.at.lat));
  cairo_stroke(cr);
  for (std::size_t i = 0; i + 1 < track.size(); ++i) {
    const double x1 = view.X(track[i].at.lon), y1 = view.Y(track[i].at.lat);
    const double x2 = view.X(track[i + 1].at.lon), y2 = view.Y(track[i + 1].at.lat);
    if (std::hypot(x2 - x1, y2 - y1) < 8) continue;
    Arrow(cr, (x1 + x2) / 2, (y1 + y2) / 2, std::atan2(y2 - y1, x2 - x1), 4.5);
  }
  for (const Waypoint& w : track) {
    const double x = view.X(w.at.lon), y = view.Y(w.at.lat);
    cairo_new_path(cr);
    cairo_arc(cr, x, y, 2.2, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    labels.Block({x - 2.5, y - 2.5, 5, 5});
  }
  if (!named) return;
  const double size = 6.5;
  pen.Use(size, true);
  for (const Waypoint& w : track) {
    const double x = view.X(w.at.lon), y = view.Y(w.at.lat);
    Rect at;
    if (labels.Beside(x, y, pen.Width(w.name), LabelHeight(size), 3, at))
      Label(pen, at, size, w.name);
  }
}

// The cell to scale, with its ticks, quarters, target and track.
void DrawCell(cairo_t* cr, Pen& pen, const CellDrawing& cell, const Rect& area) {
  const GeoBox& b = cell.box;
  const double labelSize = 7.5;
  pen.Use(labelSize, false);
  const double left = pen.Width(
                          "00\xC2\xB0"
                          "00'N") +
                      6;
  const double right = pen.Width(
                           "000\xC2\xB0"
                           "00'W") /
                           2 +
                       2;
  const double bottom = LabelHeight(labelSize) + 6;
  const double top = LabelHeight(labelSize) / 2 + 2;
  const View view(b, {area.x + left, area.y + top, area.w - left - right, area.h - top - bottom});
  const Rect frame = view.Of(b);

  // The shaded quarter, then the quarter lines and letters under the frame.
  // They are the grid cell's, which may lie inside a larger box.
  const GeoBox& g = cell.grid ? *cell.grid : b;
  const Rect grid = view.Of(g);
  const kalderun::GeoPoint mid = CellCentre(g);
  const double midX = view.X(mid.lon), midY = view.Y(mid.lat);
  if (cell.quarter) {
    const int q = *cell.quarter - 'A';
    if (q >= 0 && q < 4) {
      cairo_set_source_rgb(cr, 1.0, 0.96, 0.75);
      cairo_rectangle(cr, q % 2 ? midX : grid.x, q / 2 ? midY : grid.y, grid.w / 2, grid.h / 2);
      cairo_fill(cr);
    }
  }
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
  if (cell.grid) {
    Grey(cr, 0.3);
    cairo_set_line_width(cr, 1.2);
    cairo_rectangle(cr, grid.x, grid.y, grid.w, grid.h);
    cairo_stroke(cr);
  }
  Placement labels(area);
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
  const long latFrom = std::lround(std::ceil(b.south * 60 - 1e-9));
  const long latTo = std::lround(std::floor(b.north * 60 + 1e-9));
  for (long m = latFrom; m <= latTo; ++m) {
    const double y = view.Y(static_cast<double>(m) / 60);
    const double len = m % 5 == 0 ? 7 : 4;
    cairo_move_to(cr, frame.x, y);
    cairo_line_to(cr, frame.x + len, y);
    cairo_move_to(cr, frame.x + frame.w, y);
    cairo_line_to(cr, frame.x + frame.w - len, y);
    cairo_stroke(cr);
    if (m % latStep == 0) {
      const std::string text = MinutesText(m, true);
      Grey(cr, 0.15);
      pen.Show(frame.x - 4 - pen.Width(text), y + labelSize * 0.35, text);
      Colour(cr, kFrameRgb);
    }
  }
  const long lonFrom = std::lround(std::ceil(b.west * 60 - 1e-9));
  const long lonTo = std::lround(std::floor(b.east * 60 + 1e-9));
  for (long m = lonFrom; m <= lonTo; ++m) {
    const double x = view.X(static_cast<double>(m) / 60);
    const double len = m % 5 == 0 ? 7 : 4;
    cairo_move_to(cr, x, frame.y);
    cairo_line_to(cr, x, frame.y + len);
    cairo_move_to(cr, x, frame.y + frame.h);
    cairo_line_to(cr, x, frame.y + frame.h - len);
    cairo_stroke(cr);
    if (m % lonStep == 0) {
      const std::string text = MinutesText(m, false);
      Grey(cr, 0.15);
      pen.Show(x - pen.Width(text) / 2, frame.y + frame.h + 3 + labelSize, text);
      Colour(cr, kFrameRgb);
    }
  }

  // The target's mark keeps its place free of names.
  if (cell.target) {
    labels.Block({view.X(cell.target->lon) - 9, view.Y(cell.target->lat) - 9, 18, 18});
  }
  DrawTrack(cr, pen, view, cell.track, labels);
  // The quarter letters after the track's names, in a free corner of
  // their quarter: the outer one, clear of its centre (where a quarter's
  // target lies) and of the ticks, when the track leaves it free.
  {
    const double size = std::clamp(grid.h / 10, 8.0, 22.0);
    pen.Use(size, true);
    Grey(cr, 0.72);
    const char* letters[] = {"A", "B", "C", "D"};
    for (int q = 0; q < 4; ++q) {
      const double w = pen.Width(letters[q]), h = LabelHeight(size);
      const double inset = 10;
      const double outerX = q % 2 ? grid.x + grid.w - inset - w : grid.x + inset;
      const double innerX = q % 2 ? midX + inset : midX - inset - w;
      const double outerY = q / 2 ? grid.y + grid.h - inset - h : grid.y + inset;
      const double innerY = q / 2 ? midY + inset : midY - inset - h;
      Rect at{outerX, outerY, w, h};
      for (const Rect& r : {Rect{outerX, outerY, w, h}, Rect{innerX, outerY, w, h},
                            Rect{outerX, innerY, w, h}, Rect{innerX, innerY, w, h}}) {
        if (labels.Free(r)) {
          at = r;
          break;
        }
      }
      Label(pen, at, size, letters[q]);
      labels.Block(at);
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

void DrawMap(cairo_t* cr, Pen& pen, const LocatorMap& map, const Rect& area) {
  cairo_save(cr);
  cairo_rectangle(cr, area.x, area.y, area.w, area.h);
  cairo_clip(cr);
  const Rect inner{area.x + 4, area.y + 4, area.w - 8, area.h - 8};
  const View view(map.extent, inner);
  const auto inside = [&](const GeoPoint& p) {
    return p.lat <= map.extent.north && p.lat >= map.extent.south && p.lon >= map.extent.west &&
           p.lon <= map.extent.east;
  };

  for (const MapCell& c : map.cells) {
    const Rect r = view.Of(c.box);
    if (c.coverage) {
      const double shade = 1 - 0.45 * std::clamp(*c.coverage, 0.0, 1.0);
      cairo_set_source_rgb(cr, shade, shade, 1.0);
      cairo_rectangle(cr, r.x, r.y, r.w, r.h);
      cairo_fill(cr);
    } else if (c.label.empty()) {
      Grey(cr, 0.93);
      cairo_rectangle(cr, r.x, r.y, r.w, r.h);
      cairo_fill(cr);
    }
  }
  cairo_set_source_rgb(cr, 0.85, 0.35, 0.0);
  cairo_set_line_width(cr, 1.2);
  for (const std::vector<GeoPoint>& outline : map.outlines) {
    cairo_new_path(cr);
    for (const GeoPoint& p : outline) cairo_line_to(cr, view.X(p.lon), view.Y(p.lat));
    cairo_close_path(cr);
    cairo_stroke(cr);
  }
  for (const MapCell& c : map.cells) {
    const Rect r = view.Of(c.box);
    Grey(cr, c.current ? 0.1 : 0.6);
    cairo_set_line_width(cr, c.current ? 1.6 : 0.6);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_stroke(cr);
  }

  Placement labels(inner);
  DrawTrack(cr, pen, view, map.track, labels, false);
  // Station lines first, under every mark.
  const double tx = map.target ? view.X(map.target->lon) : 0;
  const double ty = map.target ? view.Y(map.target->lat) : 0;
  if (map.target) {
    cairo_set_source_rgb(cr, 0.0, 0.5, 0.6);
    cairo_set_line_width(cr, 0.8);
    const double dash[] = {3, 2};
    cairo_set_dash(cr, dash, 2, 0);
    for (const MapStation& s : map.stations) {
      cairo_move_to(cr, view.X(s.at.lon), view.Y(s.at.lat));
      cairo_line_to(cr, tx, ty);
    }
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  // Airports: small rings.
  cairo_set_source_rgb(cr, 0.45, 0.2, 0.55);
  cairo_set_line_width(cr, 0.9);
  for (const MapAirport& a : map.airports) {
    if (!inside(a.at)) continue;
    const double x = view.X(a.at.lon), y = view.Y(a.at.lat);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, 2.2, 0, 2 * std::numbers::pi);
    labels.Block({x - 2.5, y - 2.5, 5, 5});
  }
  cairo_stroke(cr);
  // Stations: hexagons.
  cairo_set_source_rgb(cr, 0.0, 0.5, 0.6);
  cairo_set_line_width(cr, 1.1);
  for (const MapStation& s : map.stations) {
    if (!inside(s.at)) continue;
    const double x = view.X(s.at.lon), y = view.Y(s.at.lat);
    cairo_new_sub_path(cr);
    for (int k = 0; k < 6; ++k) {
      const double a = k * std::numbers::pi / 3;
      cairo_line_to(cr, x + 4 * std::cos(a), y + 4 * std::sin(a));
    }
    cairo_close_path(cr);
    labels.Block({x - 4.5, y - 4.5, 9, 9});
  }
  cairo_stroke(cr);
  if (map.target) {
    TargetMark(cr, tx, ty, 3.5);
    labels.Block({tx - 6.5, ty - 6.5, 13, 13});
  }

  // Labels by importance: stations, then cells, then airports.
  const double stationSize = 7;
  pen.Use(stationSize, true);
  cairo_set_source_rgb(cr, 0.0, 0.36, 0.42);
  for (const MapStation& s : map.stations) {
    const double w = pen.Width(s.label), h = LabelHeight(stationSize);
    Rect at;
    if (inside(s.at)) {
      if (labels.Beside(view.X(s.at.lon), view.Y(s.at.lat), w, h, 5, at)) {
        Grounded(cr, pen, at, stationSize, s.label);
      }
      continue;
    }
    if (!map.target) continue;
    // Off the map: an arrow where its line leaves it, the label beside
    // the arrow on a white ground over the lines.
    double ex = 0, ey = 0;
    const double sx = view.X(s.at.lon), sy = view.Y(s.at.lat);
    ExitPoint(inner, tx, ty, sx, sy, ex, ey);
    const double angle = std::atan2(sy - ty, sx - tx);
    const double ax = ex - 5 * std::cos(angle), ay = ey - 5 * std::sin(angle);
    Arrow(cr, ax, ay, angle, 4);
    labels.Block({ax - 5, ay - 5, 10, 10});
    const Rect box = labels.Area();
    Rect r{std::clamp(ax - w / 2, box.x, box.x + box.w - w),
           std::clamp(ay - h / 2, box.y, box.y + box.h - h), w, h};
    bool placed = labels.Beside(ax, ay, w, h, 7, r);
    // Along the edge when no place beside the arrow is free.
    for (int step = 1; !placed && step < 12; ++step) {
      for (const double sign : {1.0, -1.0}) {
        const bool vertical = std::fabs(ex - box.x) < 1 || std::fabs(ex - box.x - box.w) < 1;
        Rect t = r;
        if (vertical) {
          t.y = std::clamp(r.y + sign * step * h, box.y, box.y + box.h - h);
          t.x = std::fabs(ex - box.x) < 1 ? box.x + 12 : box.x + box.w - w - 12;
        } else {
          t.x = std::clamp(r.x + sign * step * w / 3, box.x, box.x + box.w - w);
          t.y = std::fabs(ey - box.y) < 1 ? box.y + 12 : box.y + box.h - h - 12;
        }
        if (labels.Free(t)) {
          labels.Block(t);
          r = t;
          placed = true;
          break;
        }
      }
    }
    if (placed) Grounded(cr, pen, r, stationSize, s.label);
  }
  const double cellSize = 7;
  pen.Use(cellSize, false);
  for (const MapCell& c : map.cells) {
    const std::string text = c.label.empty() ? "no chart" : c.label;
    const Rect r = view.Of(c.box);
    const double w = pen.Width(text), h = LabelHeight(cellSize);
    if (w > r.w - 4) continue;
    Grey(cr, c.label.empty() ? 0.55 : 0.35);
    // Along the cell's top, so that a label never reads as the next cell's.
    for (const Rect& at : {Rect{r.x + 2, r.y + 2, w, h}, Rect{r.x + r.w - w - 2, r.y + 2, w, h},
                           Rect{r.x + (r.w - w) / 2, r.y + 2, w, h}}) {
      if (labels.Free(at)) {
        labels.Block(at);
        Label(pen, at, cellSize, text);
        break;
      }
    }
  }
  const double airportSize = 6.5;
  pen.Use(airportSize, false);
  cairo_set_source_rgb(cr, 0.35, 0.1, 0.45);
  for (const MapAirport& a : map.airports) {
    if (!inside(a.at)) continue;
    Rect at;
    if (labels.Beside(view.X(a.at.lon), view.Y(a.at.lat), pen.Width(a.ident),
                      LabelHeight(airportSize), 3, at)) {
      Label(pen, at, airportSize, a.ident);
    }
  }
  cairo_restore(cr);
  Grey(cr, 0.4);
  cairo_set_line_width(cr, 0.8);
  cairo_rectangle(cr, area.x, area.y, area.w, area.h);
  cairo_stroke(cr);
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

  // Each column as wide as its widest text; when they are too wide
  // together, the widest share what the others leave and wrap.
  const std::size_t n = table.columns.size();
  std::vector<double> natural(n, 0);
  for (std::size_t c = 0; c < n; ++c) {
    pen.Use(size, true);
    natural[c] = pen.Width(table.columns[c]) + pad;
    pen.Use(size, false);
    for (const auto& row : table.rows) {
      if (c < row.size()) natural[c] = std::max(natural[c], pen.Width(row[c]) + pad);
    }
  }
  std::vector<double> widths = natural;
  double total = 0;
  for (double w : widths) total += w;
  if (total > width && n > 0) {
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
  }

  const auto cells = [&](const std::vector<std::string>& row, bool bold) {
    pen.Use(size, bold);
    std::vector<std::vector<std::string>> lines(n);
    std::size_t most = 1;
    for (std::size_t c = 0; c < n; ++c) {
      lines[c] = pen.Wrap(c < row.size() ? row[c] : std::string(), widths[c] - pad);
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
    for (const std::string& l : pen.Wrap(table.empty, width - pad)) {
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
    for (std::string& l : pen.Wrap(f, w)) footer.push_back(std::move(l));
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
    for (const std::string& l : pen.Wrap(page.subtitle, w)) {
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
    if (page.cell && page.map) {
      const double cellWidth = w * 0.5;
      DrawCell(cr, pen, *page.cell, {x, y, cellWidth - kGap / 2, figures});
      DrawMap(cr, pen, *page.map, {x + cellWidth + kGap / 2, y, w - cellWidth - kGap / 2, figures});
    } else if (page.cell) {
      DrawCell(cr, pen, *page.cell, {x, y, w, figures});
    } else {
      DrawMap(cr, pen, *page.map, {x, y, w, figures});
    }
    y += figures + kGap;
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
    // A row taller than a page would come back for ever: it is cut.
    if (continues && shown < table.rows.size() && shown > 0) {
      Table more = table;
      more.title += " (continued)";
      more.rows.erase(more.rows.begin(), more.rows.begin() + static_cast<std::ptrdiff_t>(shown));
      rest.tables.push_back(std::move(more));
    }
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
