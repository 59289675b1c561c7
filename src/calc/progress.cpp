/*
 * Builds the progress line as text by appending count, share, rate and time left in turn, each
 * only when its figures allow. The estimate goes through DurationText, and escaping and cutting
 * come last, over the whole line.
 */
#include "calc/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "calc/base.h"

namespace kalderun {

std::string DurationText(double seconds) {
  const long long whole = seconds > 0 ? static_cast<long long>(std::ceil(seconds)) : 0;
  char text[48];
  if (whole < 60) {
    std::snprintf(text, sizeof text, "%lld s", whole);
  } else if (whole < 3600) {
    std::snprintf(text, sizeof text, "%lld min %lld s", whole / 60, whole % 60);
  } else {
    // Minutes round up before the split, so 7199 s carries into the hour as "2 h 00 min".
    const long long minutes = (whole + 59) / 60;
    std::snprintf(text, sizeof text, "%lld h %02lld min", minutes / 60, minutes % 60);
  }
  return text;
}

std::string ProgressText(const ProgressFigures& figures, std::size_t width) {
  std::string line = std::string(figures.command) + ": " + std::string(figures.what) + " " +
                     std::to_string(figures.done);
  std::optional<double> share = figures.share;
  // A total of 0 is treated as unknown, which also avoids dividing by it.
  if (figures.total && *figures.total > 0) {
    line += " of " + std::to_string(*figures.total);
    share = static_cast<double>(figures.done) / static_cast<double>(*figures.total);
  }
  if (share) {
    const double clamped = std::clamp(*share, 0.0, 1.0);
    line += " (" + std::to_string(static_cast<int>(std::floor(clamped * 100))) + "%)";
    // The clamped share keeps the time left below from going negative.
    share = clamped;
  }
  if (figures.seconds > 0) {
    const double rate = static_cast<double>(figures.paceDone) / figures.seconds;
    char text[48];
    if (rate < 10) {
      std::snprintf(text, sizeof text, ", %.1f/s", rate);
    } else {
      std::snprintf(text, sizeof text, ", %.0f/s", rate);
    }
    line += text;
    // An estimate, so only once the pace spans some time.
    std::optional<double> left;
    if (figures.total && *figures.total > 0) {
      if (figures.paceDone > 0) {
        left = static_cast<double>(*figures.total - figures.done) / rate;
      }
    } else if (share && figures.paceShare > 0) {
      // With half done and 0.125 gained in 10 s, 0.5 * 10 / 0.125 gives 40 s.
      left = (1 - *share) * figures.seconds / figures.paceShare;
    }
    if (left && figures.seconds >= 1) line += ", about " + DurationText(*left) + " left";
  }
  // Escaping can lengthen the line, so it precedes the cut to width.
  line = EscapeControls(line);
  if (line.size() > width) line.resize(width);
  return line;
}

}  // namespace kalderun
