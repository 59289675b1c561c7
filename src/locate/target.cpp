#include "locate/target.h"

#include <GeographicLib/DMS.hpp>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <vector>

#include "base/base.h"

namespace kalderun::locate {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return c >= 'A' && c <= 'Z';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string_view SkipBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

// Leading digits, at most `most` of them (at least one), as a number.
bool TakeDigits(std::string_view& s, std::size_t most, int& value) {
  std::size_t n = 0;
  value = 0;
  while (n < s.size() && n < most && IsDigit(s[n])) value = value * 10 + (s[n++] - '0');
  s.remove_prefix(n);
  return n > 0;
}

// A distance: digits with an optional fraction.
bool TakeDistance(std::string_view& s, double& value) {
  std::size_t n = 0;
  while (n < s.size() && (IsDigit(s[n]) || s[n] == '.')) ++n;
  const std::string text(s.substr(0, n));
  s.remove_prefix(n);
  return ParseReal(text, value) && text.find_first_of("0123456789") != std::string::npos;
}

// ---- Grid labels: chart ident, cell number, optional quarter letter.

enum class Form { kNotThisForm, kRead, kFailed };

Form ReadGridLabelForm(std::string_view upper, Position& where, std::string& why) {
  std::optional<LabelledCell> cell = ReadGridLabel(upper, why);
  if (!cell) return why.empty() ? Form::kNotThisForm : Form::kFailed;
  // The centre of the cell, or of the quarter.
  where.lat = (cell->north + cell->south) / 2;
  where.lon = (cell->west + cell->east) / 2;
  return Form::kRead;
}

// ---- Station fixes: identifier, magnetic radial, distance in NM.

bool IsIdent(std::string_view s) {
  if (s.empty() || s.size() > 4 || !IsLetter(s[0])) return false;
  for (char c : s) {
    if (!IsLetter(c) && !IsDigit(c)) return false;
  }
  return true;
}

struct Fix {
  std::string ident;
  int radial = 0;
  double distance = 0;
};

// JOT270015, JOT 270/15, JOT R270 D15.
bool MatchFix(std::string_view upper, Fix& fix) {
  std::size_t n = 0;
  while (n < upper.size() && (IsLetter(upper[n]) || IsDigit(upper[n]))) ++n;
  const std::string_view word = upper.substr(0, n);
  std::string_view rest = upper.substr(n);
  if (rest.empty()) {
    // Identifier, three digits of radial, three digits of distance.
    if (word.size() < 7) return false;
    const std::string_view ident = word.substr(0, word.size() - 6);
    std::string_view digits = word.substr(word.size() - 6);
    int distance = 0;
    if (!IsIdent(ident) || !TakeDigits(digits, 3, fix.radial) || !TakeDigits(digits, 3, distance) ||
        !digits.empty()) {
      return false;
    }
    fix.ident = std::string(ident);
    fix.distance = distance;
    return true;
  }
  if (!IsIdent(word) || !IsBlank(rest[0])) return false;
  fix.ident = std::string(word);
  rest = SkipBlanks(rest);
  if (!rest.empty() && rest[0] == 'R') {
    rest.remove_prefix(1);
    if (!TakeDigits(rest, 3, fix.radial)) return false;
    rest = SkipBlanks(rest);
    if (rest.empty() || rest[0] != 'D') return false;
    rest.remove_prefix(1);
  } else {
    if (!TakeDigits(rest, 3, fix.radial)) return false;
    rest = SkipBlanks(rest);
    if (rest.empty() || rest[0] != '/') return false;
    rest = SkipBlanks(rest.substr(1));
  }
  return TakeDistance(rest, fix.distance) && SkipBlanks(rest).empty();
}

Form ReadStationFix(std::string_view upper, const Locator& locator, Position& where,
                    std::string& why) {
  Fix fix;
  if (!MatchFix(upper, fix)) return Form::kNotThisForm;
  if (fix.radial > 360) {
    why = "radial " + std::to_string(fix.radial) + " beyond 360";
    return Form::kFailed;
  }
  const std::vector<std::size_t> found = locator.StationsNamed(fix.ident);
  if (found.empty()) {
    why = "no station " + fix.ident + " in the data";
    return Form::kFailed;
  }
  if (found.size() > 1) {
    why = "station ident " + fix.ident + " names " + std::to_string(found.size()) +
          " stations in the data";
    return Form::kFailed;
  }
  const Station& station = locator.Data().stations[found.front()];
  if (!station.magVar) {
    why = "station " + fix.ident +
          " has no magnetic variation in the data (VOR.DAT carries none; the navigation database "
          "does), so its radial cannot be turned into a true bearing";
    return Form::kFailed;
  }
  // Magnetic = true - variation (east positive).
  const double bearing = fix.radial + *station.magVar;
  Destination(locator.Settings().model, station.lat, station.lon, bearing, fix.distance, where.lat,
              where.lon);
  return Form::kRead;
}

// ---- Positions.

bool IsHemisphere(std::string_view w) {
  return w.size() == 1 && std::string_view("NSEWnsew").find(w[0]) != std::string_view::npos;
}
bool HasHemisphere(std::string_view w) {
  return w.find_first_of("NSEWnsew") != std::string_view::npos;
}
// Ends with the mark of a degree, minute or second component.
bool EndsWithMark(std::string_view w) {
  for (std::string_view mark :
       {"d", "D", "'", "\"", "\xC2\xB0", "\xB0", "\xC2\xBA", "\xE2\x80\xB2", "\xE2\x80\xB3"}) {
    if (w.size() >= mark.size() && w.substr(w.size() - mark.size()) == mark) return true;
  }
  return false;
}

// The words of a position (split at blanks and commas) put back into its
// two halves: a lone hemisphere letter joins its number, and a component
// after a mark joins the one before it.
std::vector<std::string> Halves(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (IsBlank(c) || c == ',') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));

  std::vector<std::string> halves;
  bool letterWaiting = false;  // the last half is a hemisphere letter before its number
  for (const std::string& w : words) {
    if (IsHemisphere(w)) {
      if (!halves.empty() && !letterWaiting && !HasHemisphere(halves.back())) {
        halves.back() += w;
      } else {
        halves.push_back(w);
        letterWaiting = true;
      }
    } else if (letterWaiting) {
      halves.back() += w;
      letterWaiting = false;
    } else if (!halves.empty() && EndsWithMark(halves.back()) && !HasHemisphere(halves.back()) &&
               IsDigit(w[0])) {
      halves.back() += w;
    } else {
      halves.push_back(w);
    }
  }
  return halves;
}

// The colon form as GeographicLib documents it, in each piece of a half
// (pieces begin at a sign): a sign, a hemisphere letter at one end, and at
// most three plain numbers between colons. Its decoder (2.1) counts every
// colon as one more component without a bound and reads past its three,
// which crashes it (1:2:3:4:5:6:7, 1"2:3:4).
bool ColonsAsDocumented(std::string_view half) {
  const auto plain = [](std::string_view piece) {
    if (piece.find(':') == std::string_view::npos) return true;
    if (piece.front() == '+' || piece.front() == '-') piece.remove_prefix(1);
    if (!piece.empty() && IsHemisphere(piece.substr(0, 1))) {
      piece.remove_prefix(1);
    } else if (!piece.empty() && IsHemisphere(piece.substr(piece.size() - 1))) {
      piece.remove_suffix(1);
    }
    int colons = 0;
    for (const char c : piece) {
      if (c == ':' ? ++colons > 2 : !IsDigit(c) && c != '.') return false;
    }
    return true;
  };
  std::size_t start = 0;
  for (std::size_t i = 1; i <= half.size(); ++i) {
    if (i == half.size() || half[i] == '+' || half[i] == '-') {
      if (!plain(half.substr(start, i - start))) return false;
      start = i;
    }
  }
  return true;
}

}  // namespace

std::optional<LabelledCell> ReadGridLabel(std::string_view text, std::string& why) {
  why.clear();
  const std::string upper = UpperStr(Trim(text));
  if (upper.size() < 4 || !IsLetter(upper[0]) || !IsLetter(upper[1]) || !IsLetter(upper[2])) {
    return std::nullopt;
  }
  const std::string_view ident = std::string_view(upper).substr(0, 3);
  std::string_view rest = SkipBlanks(std::string_view(upper).substr(3));
  int number = 0;
  if (!TakeDigits(rest, 3, number)) return std::nullopt;
  rest = SkipBlanks(rest);
  char quarter = 0;
  if (!rest.empty()) {
    if (rest.size() != 1 || rest[0] < 'A' || rest[0] > 'D') return std::nullopt;
    quarter = rest[0];
  }
  const SectionalChart* chart = nullptr;
  for (const SectionalChart& c : SectionalCharts) {
    if (ident == c.Ident) chart = &c;
  }
  if (chart == nullptr) {
    why = "no sectional chart " + std::string(ident);
    return std::nullopt;
  }
  const std::optional<CellEdges> edges = GridNumberEdges(*chart, number);
  if (!edges) {
    why = "chart " + std::string(ident) + " has no grid " + std::to_string(number) + " (1 to " +
          std::to_string(chart->Columns * chart->Rows) + ")";
    return std::nullopt;
  }
  const CellEdges box = QuarterEdges(*edges, quarter);
  std::string label = std::string(ident) + " " + std::to_string(number + 1000).substr(1);
  return LabelledCell{chart,     number,    std::move(label), quarter,
                      box.north, box.south, -box.west,        -box.east};
}

std::optional<Position> ReadPosition(std::string_view text, std::string& why) {
  // GeographicLib's decoder ends a number at a NUL and takes the rest for
  // more of the position (a sign lost, the halves swapped).
  if (text.find('\0') != std::string_view::npos) {
    why = "not a position: a NUL byte in the target";
    return std::nullopt;
  }
  const std::vector<std::string> halves = Halves(text);
  if (halves.size() != 2) {
    why =
        "not a position, station fix or grid label (a position needs a latitude and a "
        "longitude, " +
        std::to_string(halves.size()) + (halves.size() == 1 ? " part given)" : " parts given)");
    return std::nullopt;
  }
  for (const std::string& half : halves) {
    if (!ColonsAsDocumented(half)) {
      why = "not a position: " + half +
            ": colons may only separate up to three plain numbers (41:30:00N)";
      return std::nullopt;
    }
  }
  Position where;
  try {
    GeographicLib::DMS::DecodeLatLon(halves[0], halves[1], where.lat, where.lon);
  } catch (const std::exception& e) {
    why = std::string("not a position: ") + e.what();
    return std::nullopt;
  }
  // GeographicLib reads "nan" (and "1.#QNAN") as a number, and a latitude
  // that is not a number passes its range check.
  if (std::isnan(where.lat)) {
    why = "not a position: latitude not a number";
    return std::nullopt;
  }
  if (!(std::fabs(where.lon) <= 180)) {
    why = "not a position: longitude beyond 180";
    return std::nullopt;
  }
  return where;
}

std::optional<Position> ReadTarget(std::string_view text, const Locator& locator,
                                   std::string& why) {
  text = Trim(text);
  if (text.empty()) {
    why = "empty target";
    return std::nullopt;
  }
  const std::string upper = UpperStr(text);
  Position where;
  // A label or a fix is told by its shape; anything else is a position.
  Form form = ReadGridLabelForm(upper, where, why);
  if (form == Form::kNotThisForm) form = ReadStationFix(upper, locator, where, why);
  if (form == Form::kRead) return where;
  if (form == Form::kFailed) return std::nullopt;
  return ReadPosition(text, why);
}

std::optional<Position> ReadWaypoint(std::string_view text, const Locator& locator,
                                     std::string& why) {
  const std::string upper = UpperStr(Trim(text));
  if (IsIdent(upper)) {
    const std::vector<std::size_t> found = locator.StationsNamed(upper);
    if (found.size() == 1) {
      const Station& station = locator.Data().stations[found.front()];
      return Position{station.lat, station.lon};
    }
    if (found.size() > 1) {
      why = "station ident " + upper + " names " + std::to_string(found.size()) +
            " stations in the data";
      return std::nullopt;
    }
    why = "no station " + upper + " in the data";
    return std::nullopt;
  }
  return ReadTarget(text, locator, why);
}

}  // namespace kalderun::locate
