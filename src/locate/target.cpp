#include "locate/target.h"

#include <GeographicLib/DMS.hpp>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "calc/base.h"
#include "calc/decimal_degrees.h"
#include "calc/pasted_position.h"
#include "locate/grid_reference.h"
#include "output/area_file.h"
#include "pc/posix_files.h"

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

// An area file larger than this is refused unread.
constexpr std::size_t kMostAreaBytes = std::size_t{64} << 20;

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

bool IsHemisphere(std::string_view w) {
  return w.size() == 1 && std::string_view("NSEWnsew").find(w[0]) != std::string_view::npos;
}

// Digits, with a fraction when `fraction`: the text's shape alone.
bool Plain(std::string_view s, bool fraction) {
  bool digit = false, point = false;
  for (char c : s) {
    if (IsDigit(c)) {
      digit = true;
    } else if (c == '.' && fraction && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

// ---- Grid labels: chart ident, cell number, optional quarter letter.

// What may stand between the parts of a grid label: nothing, blanks, or
// one hyphen or slash with blanks around it (ORD309B, ORD 309 B, ORD-309-B,
// ORD/309/B). Taken off `s`; false when more than one hyphen or slash.
bool TakeLabelSeparator(std::string_view& s) {
  s = SkipBlanks(s);
  if (!s.empty() && (s[0] == '-' || s[0] == '/')) s = SkipBlanks(s.substr(1));
  return s.empty() || (s[0] != '-' && s[0] != '/');
}

// The centre of the cell or quarter a grid label names; nullopt when the
// text is not shaped as one.
Result<std::optional<Position>> ReadGridLabelForm(std::string_view upper) {
  Result<std::optional<LabelledCell>> cell = ReadGridLabel(upper);
  if (!cell) return cell.error();
  if (!*cell) return std::optional<Position>();
  const GeoPoint centre = CellCentre(**cell);
  return std::optional<Position>(Position{centre.lat, centre.lon, std::move(*cell)});
}

// ---- MGRS references and GARS cells: the centre of the square named.

// The centre of a square. A square that is exactly a grid cell answers as
// the whole cell; one that reaches beyond the cell or quarter its centre
// lies in says so.
Position SquareCentre(Square square) {
  Position where(square.lat, square.lon);
  where.note = std::move(square.note);
  const std::optional<GridCell> centre = FindCell(square.lat, square.lon);
  if (!centre || !square.corners) return where;
  bool sameCell = true, sameQuarter = true, cellCorners = true;
  constexpr double kInside = 1e-6;  // of the way to the centre: the edges are no reach
  constexpr double kSame = 1e-9;    // degrees
  for (const std::array<double, 2>& corner : *square.corners) {
    const double lat = corner[0] + (square.lat - corner[0]) * kInside;
    const double lon = corner[1] + (square.lon - corner[1]) * kInside;
    const std::optional<GridCell> cell = FindCell(lat, lon);
    if (!cell || cell->location.gridLabel != centre->location.gridLabel) {
      sameCell = false;
    } else if (cell->quarter != centre->quarter) {
      sameQuarter = false;
    }
    cellCorners = cellCorners &&
                  (std::fabs(corner[0] - centre->north) < kSame ||
                   std::fabs(corner[0] - centre->south) < kSame) &&
                  (std::fabs(corner[1] - centre->west) < kSame ||
                   std::fabs(corner[1] - centre->east) < kSame);
  }
  if (!sameCell) {
    where.note += "; it reaches beyond the grid cell named";
  } else if (cellCorners) {
    if (Result<std::optional<LabelledCell>> label = ReadGridLabel(centre->location.gridLabel)) {
      where.label = std::move(*label);
    }
  } else if (!sameQuarter) {
    where.note += "; it reaches beyond the quarter named";
  }
  return where;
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

// What may stand between a fix's parts: blanks, a slash, or both. Taken
// off `s`; whether anything was.
bool TakeFixSeparator(std::string_view& s) {
  const std::size_t before = s.size();
  s = SkipBlanks(s);
  if (!s.empty() && s[0] == '/') s = SkipBlanks(s.substr(1));
  return s.size() < before;
}

// A station fix as planners write it: JOT270015 (identifier, three digits of
// radial, three of distance); or the identifier, the radial (R270, R-270,
// 270, run on from the identifier in three digits: JOT270/15), and the
// distance (15, D15, 15NM, 15DME), apart by blanks or a slash (JOT 270/15,
// JOT/270/15, JOT R270 D15, JOT R-270 15DME), radial and distance in six
// digits together (JOT 270015).
bool MatchFix(std::string_view upper, Fix& fix) {
  std::size_t n = 0;
  while (n < upper.size() && (IsLetter(upper[n]) || IsDigit(upper[n]))) ++n;
  const std::string_view word = upper.substr(0, n);
  std::string_view rest = upper.substr(n);
  // Six digits after the identifier: three of radial, three of distance.
  const auto sixDigits = [&fix](std::string_view digits) {
    int distance = 0;
    if (digits.size() != 6 || !TakeDigits(digits, 3, fix.radial) ||
        !TakeDigits(digits, 3, distance) || !digits.empty()) {
      return false;
    }
    fix.distance = distance;
    return true;
  };
  if (rest.empty()) {
    if (word.size() < 7 || !IsIdent(word.substr(0, word.size() - 6))) return false;
    fix.ident = std::string(word.substr(0, word.size() - 6));
    return sixDigits(word.substr(word.size() - 6));
  }
  // A hemisphere letter alone starts a position (N 41 52.687 ...).
  if (word.size() == 1 && IsHemisphere(word)) return false;
  bool radialTaken = false;
  if (IsIdent(word)) {
    fix.ident = std::string(word);
  } else if (word.size() > 3 && IsIdent(word.substr(0, word.size() - 3)) &&
             Plain(word.substr(word.size() - 3), false)) {
    fix.ident = std::string(word.substr(0, word.size() - 3));
    std::string_view radial = word.substr(word.size() - 3);
    TakeDigits(radial, 3, fix.radial);
    radialTaken = true;
  } else {
    return false;
  }
  if (!radialTaken) {
    if (!TakeFixSeparator(rest)) return false;
    if (!rest.empty() && rest[0] == 'R') {
      rest.remove_prefix(1);
      if (!rest.empty() && rest[0] == '-') rest.remove_prefix(1);
    } else {
      std::size_t digits = 0;
      while (digits < rest.size() && IsDigit(rest[digits])) ++digits;
      if (digits == 6) {
        if (!sixDigits(rest.substr(0, 6))) return false;
        rest = SkipBlanks(rest.substr(6));
        return rest.empty() || rest == "NM" || rest == "DME";
      }
    }
    if (!TakeDigits(rest, 3, fix.radial) || (!rest.empty() && IsDigit(rest[0]))) return false;
  }
  const bool apart = TakeFixSeparator(rest);
  const bool dme = !rest.empty() && rest[0] == 'D' && rest.size() > 1 && IsDigit(rest[1]);
  if (dme) rest.remove_prefix(1);
  if ((!apart && !dme) || !TakeDistance(rest, fix.distance)) return false;
  rest = SkipBlanks(rest);
  return rest.empty() || rest == "NM" || rest == "DME";
}

// The position a station fix names; nullopt when the text is not shaped
// as one.
Result<std::optional<Position>> ReadStationFix(std::string_view upper, const Locator& locator) {
  Fix fix;
  if (!MatchFix(upper, fix)) return std::optional<Position>();
  if (fix.radial > 360) return Failure{"radial " + std::to_string(fix.radial) + " beyond 360"};
  // Farther than half the earth's circumference (180 degrees of 60 NM)
  // the same point is nearer the other way round: no fix names it.
  constexpr double kHalfCircumference = 180 * kNauticalMiles.unitsPerDegree;
  if (!(fix.distance <= kHalfCircumference)) {
    char given[32];
    std::snprintf(given, sizeof given, "%.6g", fix.distance);
    return Failure{std::string("distance ") + given +
                   " NM beyond half the earth's circumference (10800 NM)"};
  }
  const std::vector<std::size_t> found = locator.StationsNamed(fix.ident);
  if (found.empty()) return Failure{"no station " + fix.ident + " in the data"};
  if (found.size() > 1) {
    return Failure{"station ident " + fix.ident + " names " + std::to_string(found.size()) +
                   " stations in the data"};
  }
  const Station& station = locator.Data().stations[found.front()];
  if (!station.magVar) {
    return Failure{
        "station " + fix.ident +
        " has no magnetic variation in the data (VOR.DAT carries none; the navigation database "
        "does), so its radial cannot be turned into a true bearing"};
  }
  // Magnetic = true - variation (east positive).
  const double bearing = fix.radial + *station.magVar;
  Position where;
  Destination(locator.Settings().model, station.lat, station.lon, bearing, fix.distance, where.lat,
              where.lon);
  return std::optional<Position>(where);
}

// ---- Positions.

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
bool IsLatitudeLetter(char c) {
  return c == 'N' || c == 'S';
}
// Ends with the mark of a degree, minute or second component.
bool EndsWithMark(std::string_view w) {
  for (std::string_view mark : {"d", "D", "'", "\"", "\xC2\xB0", "\xB0", "\xC2\xBA", "\xE2\x80\xB2",
                                "\xE2\x80\xB3", "\xE2\x80\x99", "\xE2\x80\x9D"}) {
    if (w.size() >= mark.size() && w.substr(w.size() - mark.size()) == mark) return true;
  }
  return false;
}

// One number of a position as written, without its hemisphere letters
// (its components joined when marks end them: "41° 30'" is one).
struct Number {
  std::string text;
};

// The target as a sequence of numbers and hemisphere letters. A letter
// counts as such when it stands alone or at either end of a word next to a
// character that is not a letter ("N41", "52.687N", but not "nan").
struct Pieces {
  std::vector<Number> numbers;
  // Letters in order of writing, each with the count of numbers written
  // before it.
  std::vector<std::pair<char, std::size_t>> letters;
};

Pieces SplitPosition(std::string_view text) {
  Pieces pieces;
  bool joinNext = false;  // the last number ended with a mark
  const auto word = [&](std::string_view w) {
    if (IsHemisphere(w)) {
      pieces.letters.emplace_back(Upper(w[0]), pieces.numbers.size());
      joinNext = false;
      return;
    }
    char before = 0, after = 0;
    if (w.size() >= 2 && IsHemisphere(w.substr(0, 1)) && !IsAsciiLetter(w[1])) {
      before = Upper(w[0]);
      w.remove_prefix(1);
    }
    if (w.size() >= 2 && IsHemisphere(w.substr(w.size() - 1)) && !IsAsciiLetter(w[w.size() - 2])) {
      after = Upper(w.back());
      w.remove_suffix(1);
    }
    if (before != 0) {
      pieces.letters.emplace_back(before, pieces.numbers.size());
      joinNext = false;
    }
    if (joinNext && IsDigit(w[0])) {
      pieces.numbers.back().text += w;
    } else {
      pieces.numbers.push_back({std::string(w)});
    }
    joinNext = EndsWithMark(w) && after == 0;
    if (after != 0) pieces.letters.emplace_back(after, pieces.numbers.size());
  };
  std::size_t from = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || IsBlank(text[i]) || text[i] == ',') {
      if (i > from) word(text.substr(from, i - from));
      from = i + 1;
    }
  }
  return pieces;
}

std::string Listed(const std::vector<Number>& numbers) {
  std::string list;
  for (const Number& n : numbers) list += (list.empty() ? "" : ", ") + n.text;
  return list;
}

// A sign or a hyphen after the first character: GeographicLib's decoder
// adds such pieces up ("41-52-41.2" is 41 - 52 - 41.2).
bool HasInnerSign(std::string_view s) {
  return s.find_first_of("+-", 1) != std::string_view::npos;
}

// The FAA form's number, 41-52-41.2000 or 087-37-47.3000: degrees, minutes
// and seconds between hyphens, a fraction on the seconds only. Turned into
// the colon form the decoder reads (41:52:41.2000).
std::optional<std::string> FaaAsColons(std::string_view s) {
  std::string colons;
  int hyphens = 0;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && s[i] != '-') continue;
    const std::string_view part = s.substr(from, i - from);
    const bool last = i == s.size();
    if (part.empty() || !Plain(part, last) || (!last && part.size() > 3) ||
        (hyphens > 0 &&
         (part.find('.') == std::string_view::npos ? part.size() : part.find('.')) != 2)) {
      return std::nullopt;
    }
    colons += part;
    if (!last) {
      colons += ':';
      ++hyphens;
    }
    from = i + 1;
  }
  if (hyphens != 2) return std::nullopt;
  return colons;
}

// The ICAO and NOTAM compact form, 4152N08738W or 415241N0873747W (blanks
// between its halves allowed, the longitude's leading zero too: 4152N8738W):
// degrees and minutes, or degrees, minutes and seconds, as fixed digits,
// each half ended by its letter. A slash or backslash may stand between
// the halves, and after one a symbol character may end the text, as in an
// APRS position (4152.69N/08737.79W>, after an optional ! or =). nullopt
// when the text is not in this form.
std::optional<std::pair<std::string, std::string>> CompactAsColons(std::string_view text) {
  // Blanks only between the halves (around a slash), never inside one:
  // "41 52.5 30N" is no 4152.530N.
  std::string packed;
  bool blank = false;
  for (const char c : Trim(text)) {
    if (IsBlank(c)) {
      blank = true;
      continue;
    }
    const char last = packed.empty() ? 0 : packed.back();
    if (blank && last != 'N' && last != 'S' && last != '/' && last != '\\' && c != '/' &&
        c != '\\') {
      return std::nullopt;
    }
    blank = false;
    packed += Upper(c);
  }
  const auto half = [&](std::size_t& at, bool latitude, std::string_view letters) {
    std::size_t n = at;
    while (n < packed.size() && IsDigit(packed[n])) ++n;
    const std::size_t digits = n - at;
    std::size_t end = n;
    if (end < packed.size() && packed[end] == '.') {
      ++end;
      while (end < packed.size() && IsDigit(packed[end])) ++end;
      if (end == n + 1) return std::string();
    }
    // Two digits of degrees for a latitude; three for a longitude, or two
    // when its leading zero is left out (never a zero then).
    const std::size_t want = latitude || (digits % 2 == 0 && packed[at] != '0') ? 2 : 3;
    if ((digits != want + 2 && digits != want + 4) || end >= packed.size() ||
        letters.find(packed[end]) == std::string_view::npos) {
      return std::string();
    }
    std::string colons = packed.substr(at, want) + ":" + packed.substr(at + want, 2);
    if (digits == want + 4) colons += ":" + packed.substr(at + want + 2, 2);
    colons += packed.substr(n, end - n);  // the fraction
    colons += packed[end];
    at = end + 1;
    return colons;
  };
  std::size_t at = !packed.empty() && (packed[0] == '!' || packed[0] == '=') ? 1 : 0;
  std::string lat = half(at, true, "NS");
  if (lat.empty()) return std::nullopt;
  const bool table = at < packed.size() && (packed[at] == '/' || packed[at] == '\\');
  if (table) ++at;
  std::string lon = half(at, false, "EW");
  if (table && at + 1 == packed.size()) ++at;  // the APRS symbol
  if (lon.empty() || at != packed.size()) return std::nullopt;
  return std::pair{std::move(lat), std::move(lon)};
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

// One half of a position in a form GeographicLib's decoder reads as
// written, and whether a sign or a hemisphere letter was written with it.
struct Half {
  std::string text;
  bool marked = false;
};

// Why a text of other than two numbers, or of more without both their
// hemisphere letters, is no position.
Failure NotTwoCoordinates(std::string_view text, const Pieces& pieces) {
  const std::vector<Number>& numbers = pieces.numbers;
  const std::size_t count = numbers.size();
  std::string why = "not a position, station fix or grid label";
  if (count == 0) return Failure{why};
  // Words that hold no digit ("not a target") are parts, not numbers.
  const bool digits = std::all_of(numbers.begin(), numbers.end(), [](const Number& n) {
    return n.text.find_first_of("0123456789") != std::string::npos;
  });
  const char* noun =
      digits ? (count == 1 ? " number: " : " numbers: ") : (count == 1 ? " part: " : " parts: ");
  why += ": found " + std::to_string(count) + noun + Listed(numbers) +
         "; a position is a latitude and a longitude";
  // A comma between digits is a decimal comma: the points it stands for
  // are not guessed at.
  std::string pointed(text);
  bool decimalComma = false;
  for (std::size_t i = 1; i + 1 < pointed.size(); ++i) {
    if (pointed[i] == ',' && IsDigit(pointed[i - 1]) && IsDigit(pointed[i + 1])) {
      pointed[i] = '.';
      decimalComma = true;
    }
  }
  if (decimalComma) {
    why += "; decimal commas are not read: write the fractions with points (" + pointed + ")";
  } else if (count > 2) {
    why +=
        ", and written apart, degrees and minutes need the hemisphere letter of each "
        "(41 52.687N 087 37.788W)";
  }
  return Failure{why};
}

// One coordinate of a position: its numbers [begin, end), its letter and
// whether the letter stands before them.
struct Coordinate {
  std::size_t begin = 0, end = 0;
  char letter = 0;
  bool before = false;
};

// Which numbers and letters are the latitude's and which the longitude's:
// two numbers with at most a letter each, or more with both letters.
Result<std::array<Coordinate, 2>> Coordinates(const Pieces& pieces) {
  const std::vector<Number>& numbers = pieces.numbers;
  const std::size_t count = numbers.size();
  if (count == 2) {
    std::array<Coordinate, 2> coordinates{Coordinate{0, 1}, Coordinate{1, 2}};
    for (const auto& [letter, at] : pieces.letters) {
      // Between the two numbers a letter is the first one's unless that
      // one has a letter already.
      Coordinate& c =
          at == 0 || (at == 1 && coordinates[0].letter == 0) ? coordinates[0] : coordinates[1];
      if (c.letter != 0) {
        return Failure{"not a position: two hemisphere letters on " + numbers[c.begin].text};
      }
      c.letter = letter;
      c.before = at == c.begin;
    }
    return coordinates;
  }
  const std::size_t first = pieces.letters[0].second, second = pieces.letters[1].second;
  std::size_t split = 0;
  bool before = false;
  if (first == 0 && second > 0 && second < count) {
    split = second;  // N41 52.687 W087 37.788
    before = true;
  } else if (first > 0 && first < count && (second == count || second == first)) {
    split = first;  // 41 52.687N 087 37.788W
  } else {
    return Failure{"not a position: found " + std::to_string(count) + " numbers (" +
                   Listed(numbers) +
                   ") and the hemisphere letters do not tell which are the latitude's"};
  }
  return std::array{Coordinate{0, split, pieces.letters[0].first, before},
                    Coordinate{split, count, pieces.letters[1].first, before && second == split}};
}

// A coordinate as one half in the colon form, with its letter: degrees,
// minutes and seconds apart joined by colons, the FAA form's hyphens
// turned into colons, a single number as it is.
Result<Half> HalfOf(const Coordinate& c, const std::vector<Number>& numbers) {
  std::string written;
  for (std::size_t i = c.begin; i < c.end; ++i) {
    written += (written.empty() ? "" : " ") + numbers[i].text;
  }
  const std::string letter = c.letter != 0 ? std::string(1, c.letter) : "";
  const std::string shown = c.before ? letter + written : written + letter;
  const std::string& lead = numbers[c.begin].text;
  if (c.letter != 0 && (lead[0] == '-' || lead[0] == '+')) {
    return Failure{"not a position: " + shown + " has both a " +
                   (lead[0] == '-' ? "minus" : "plus") + " sign and the hemisphere letter " +
                   letter};
  }
  if (c.end - c.begin > 3) {
    return Failure{"not a position: " + shown + ": more than degrees, minutes and seconds"};
  }
  Half half;
  half.marked = c.letter != 0 || lead[0] == '-' || lead[0] == '+';
  if (c.end - c.begin > 1) {
    // Degrees, minutes and seconds apart: plain numbers, a fraction on
    // the last alone.
    for (std::size_t i = c.begin; i < c.end; ++i) {
      if (!Plain(numbers[i].text, i + 1 == c.end)) {
        return Failure{
            "not a position: " + shown +
            ": degrees, minutes and seconds written apart must be plain numbers, a fraction "
            "on the last only (41 52.687N)"};
      }
      half.text += (i > c.begin ? ":" : "") + numbers[i].text;
    }
  } else if (HasInnerSign(lead)) {
    const std::size_t hyphen = lead.find('-', 1);
    const bool hyphenated = hyphen != std::string::npos && IsDigit(lead[hyphen - 1]);
    if (!hyphenated) {
      return Failure{"not a position: " + shown +
                     ": a sign inside a number (pieces are not added up)"};
    }
    const std::optional<std::string> faa =
        FaaAsColons(lead[0] == '-' || lead[0] == '+' ? lead.substr(1) : lead);
    if (!faa) {
      return Failure{
          "not a position: " + shown +
          ": hyphenated numbers are read only in the FAA form, degrees-minutes-seconds and "
          "a hemisphere letter (41-52-41.2000N 087-37-47.3000W)"};
    }
    if (c.letter == 0) {
      return Failure{"not a position: " + shown +
                     ": the FAA form needs its hemisphere letter (41-52-41.2000N "
                     "087-37-47.3000W)"};
    }
    half.text = *faa;
  } else {
    half.text = lead;
  }
  half.text += letter;
  return half;
}

// Whether the two letters name a latitude and a longitude, the latitude
// first where only one is given.
Result<Done> LettersAgree(char a, char b, const std::array<Half, 2>& halves) {
  const std::string both = Listed({{halves[0].text}, {halves[1].text}});
  if (a != 0 && b != 0 && IsLatitudeLetter(a) == IsLatitudeLetter(b)) {
    return Failure{std::string("not a position: two ") +
                   (IsLatitudeLetter(a) ? "latitudes" : "longitudes") + " (" + both + ") and no " +
                   (IsLatitudeLetter(a) ? "longitude" : "latitude")};
  }
  if ((a != 0 && b == 0 && !IsLatitudeLetter(a)) || (a == 0 && b != 0 && IsLatitudeLetter(b))) {
    return Failure{
        std::string("not a position: the hemisphere letter ") + (a != 0 ? a : b) + " on the " +
        (a != 0 ? "first number, where the latitude" : "second number, where the longitude") +
        " stands (" + both + "); give both their letters or write the latitude first"};
  }
  return Done{};
}

// The two halves of a position: a latitude and a longitude, each with its
// letter when it has one. The aviation forms are brought into the colon
// form first; what could be read two ways, or contradicts itself, is
// refused with the reason.
Result<std::array<Half, 2>> Halves(std::string_view text) {
  if (auto compact = CompactAsColons(text)) {
    return std::array{Half{compact->first, true}, Half{compact->second, true}};
  }
  const Pieces pieces = SplitPosition(text);
  const std::size_t count = pieces.numbers.size();
  if (count < 2 || (count > 2 && pieces.letters.size() != 2)) {
    return NotTwoCoordinates(text, pieces);
  }
  const Result<std::array<Coordinate, 2>> coordinates = Coordinates(pieces);
  if (!coordinates) return coordinates.error();
  std::array<Half, 2> halves;
  for (std::size_t k = 0; k < 2; ++k) {
    Result<Half> half = HalfOf((*coordinates)[k], pieces.numbers);
    if (!half) return half.error();
    halves[k] = std::move(*half);
  }
  const Result<Done> agree =
      LettersAgree((*coordinates)[0].letter, (*coordinates)[1].letter, halves);
  if (!agree) return agree.error();
  return halves;
}

// Why the decoder took no angle from one half, in the half's own terms:
// minutes or seconds of 60 or more, or a shape it does not read.
std::string WhyNoAngle(std::string_view half) {
  std::vector<std::string_view> numbers;
  for (std::size_t i = 0; i < half.size();) {
    if (!IsDigit(half[i])) {
      ++i;
      continue;
    }
    std::size_t n = i;
    while (n < half.size() && (IsDigit(half[n]) || half[n] == '.')) ++n;
    numbers.push_back(half.substr(i, n - i));
    i = n;
  }
  static constexpr const char* kNames[] = {"minutes", "seconds"};
  for (std::size_t k = 1; k < numbers.size() && k < 3; ++k) {
    double value = 0;
    if (ParseReal(std::string(numbers[k]), value) && value >= 60) {
      return std::string("the ") + kNames[k - 1] + " " + std::string(numbers[k]) +
             " are not below 60";
    }
  }
  return "not an angle in degrees, minutes and seconds";
}

}  // namespace

Result<std::optional<LabelledCell>> ReadGridLabel(std::string_view text) {
  const std::string upper = UpperStr(Trim(text));
  if (upper.size() < 4 || !IsLetter(upper[0]) || !IsLetter(upper[1]) || !IsLetter(upper[2])) {
    return std::optional<LabelledCell>();
  }
  const std::string_view ident = std::string_view(upper).substr(0, 3);
  std::string_view rest = std::string_view(upper).substr(3);
  int number = 0;
  if (!TakeLabelSeparator(rest) || !TakeDigits(rest, 3, number))
    return std::optional<LabelledCell>();
  char quarter = 0;
  if (!rest.empty()) {
    if (!TakeLabelSeparator(rest) || rest.size() != 1 || !IsLetter(rest[0]))
      return std::optional<LabelledCell>();
    quarter = rest[0];
  }
  // Any other letter after a chart's cell is a quarter mistyped; after
  // three letters that name no chart, some other form ("LAT 41 N").
  const bool quarterKnown = quarter == 0 || (quarter >= 'A' && quarter <= 'D');
  const SectionalChart* chart = ChartNamed(ident);
  if (chart == nullptr) {
    if (quarterKnown) return Failure{"no sectional chart " + std::string(ident)};
    return std::optional<LabelledCell>();
  }
  if (!quarterKnown) {
    return Failure{std::string(ident) + " " + std::to_string(number + 1000).substr(1) +
                   " quarter " + quarter + ": the quarters are A, B, C and D"};
  }
  const std::optional<CellEdges> edges = GridNumberEdges(*chart, number);
  if (!edges) {
    return Failure{"chart " + std::string(ident) + " has no grid " + std::to_string(number) +
                   " (1 to " + std::to_string(chart->columns * chart->rows) + ")"};
  }
  const CellEdges box = QuarterEdges(*edges, quarter);
  const std::string digits = std::to_string(number + 1000).substr(1);
  std::string written = std::string(ident) + " " + digits;
  if (quarter != 0) written += quarter;
  return std::optional<LabelledCell>(
      LabelledCell{chart, number, std::string(chart->ident) + " " + digits, quarter, box.north,
                   box.south, box.west, box.east, std::move(written)});
}

Result<Answer> AnswerTarget(const Locator& locator, const Position& target) {
  Result<Answer> answer = locator.Locate(target.lat, target.lon);
  if (answer && !target.note.empty()) answer->notes.push_back(target.note);
  if (!answer || !target.label || !answer->cell) return answer;
  const LabelledCell& label = *target.label;
  GridCell& cell = *answer->cell;
  // The label's centre lies inside its cell, and charts lie on one
  // lattice: the cell found is the label's, whatever chart lists it.
  cell.quarter = label.quarter;
  const std::string listed =
      cell.location.gridLabel + (label.quarter != 0 ? std::string(1, label.quarter) : "");
  if (cell.chart != label.chart) {
    answer->notes.push_back(label.written + " lies under " + cell.chart->name +
                            " and is listed as " + listed + " (the first chart holding the cell)");
  } else if (listed != label.written) {
    answer->notes.push_back(label.written + " is listed as " + listed + " (" +
                            label.written.substr(0, 3) + " is the chart's identifier today, " +
                            label.chart->ident + " the table's)");
  }
  return answer;
}

namespace {

// Half the last written digit of a half, in degrees: how far its rounding
// may have moved it (41:52:55N, 0.5"; 41.88194N, 0.000005).
double Resolution(std::string_view half) {
  int numbers = 0, decimals = 0;
  for (std::size_t i = 0; i < half.size(); ++i) {
    if (!IsDigit(half[i]) || (i > 0 && (IsDigit(half[i - 1]) || half[i - 1] == '.'))) continue;
    ++numbers;
    std::size_t n = i;
    while (n < half.size() && IsDigit(half[n])) ++n;
    decimals = 0;
    if (n < half.size() && half[n] == '.') {
      while (++n < half.size() && IsDigit(half[n])) ++decimals;
    }
  }
  const double unit = numbers >= 3 ? 1.0 / 3600 : (numbers == 2 ? 1.0 / 60 : 1.0);
  return 0.5 * unit * std::pow(10.0, -decimals);
}

// A position in the plain forms, and how far the rounding of each
// coordinate as written may have moved it (latitude, longitude).
Result<Position> ReadPlainPosition(std::string_view text,
                                   std::array<double, 2>* resolution = nullptr) {
  const Result<std::array<Half, 2>> halves = Halves(text);
  if (!halves) return halves.error();
  std::array<double, 2> values{};
  std::array<GeographicLib::DMS::flag, 2> kinds{};
  for (std::size_t k = 0; k < 2; ++k) {
    const std::string& half = (*halves)[k].text;
    if (!ColonsAsDocumented(half)) {
      return Failure{"not a position: " + half +
                     ": colons may only separate up to three plain numbers (41:30:00N)"};
    }
    try {
      values[k] = GeographicLib::DMS::Decode(half, kinds[k]);
    } catch (const std::exception&) {
      return Failure{"not a position: " + half + ": " + WhyNoAngle(half)};
    }
  }
  // GeographicLib reads "nan" (and "1.#QNAN") as a number.
  for (std::size_t k = 0; k < 2; ++k) {
    if (std::isnan(values[k])) {
      return Failure{std::string("not a position: ") +
                     (kinds[k] == GeographicLib::DMS::LONGITUDE ||
                              (kinds[k] == GeographicLib::DMS::NONE && k == 1)
                          ? "longitude"
                          : "latitude") +
                     " not a number"};
    }
  }
  const std::string& first = (*halves)[0].text;
  const std::string& second = (*halves)[1].text;
  const bool lettered =
      kinds[0] != GeographicLib::DMS::NONE || kinds[1] != GeographicLib::DMS::NONE;
  const bool swapped =
      kinds[0] == GeographicLib::DMS::LONGITUDE || kinds[1] == GeographicLib::DMS::LATITUDE;
  const double lat = swapped ? values[1] : values[0], lon = swapped ? values[0] : values[1];
  if (!lettered && std::fabs(values[0]) > 90 && std::fabs(values[1]) <= 90) {
    return Failure{
        "not a position: " + first +
        " is beyond 90, so it is no latitude; if it is the longitude, write the latitude first (" +
        second + " " + (first[0] == '-' || first[0] == '+' ? first : "-" + first) + ")"};
  }
  if (!(std::fabs(lat) <= 90)) {
    return Failure{"not a position: latitude " + (swapped ? second : first) + " beyond 90"};
  }
  if (!(std::fabs(lon) <= 180)) {
    return Failure{"not a position: longitude beyond 180"};
  }
  // The charts lie west of Greenwich: a longitude east of it is read only
  // when its sign or letter says so, since a minus lost on the way would
  // put the point on the other side of the earth. (180 is both.)
  if (!(*halves)[1].marked && lon > 0 && lon < 180) {
    if (first[0] == '-' && !lettered && lon <= 90) {
      // -87.6, 41.8: a west longitude, then a latitude.
      return Failure{"not a position: " + first + ", " + second +
                     " looks like a longitude written first: write the latitude first (" + second +
                     " " + first + "); a longitude east of Greenwich needs its sign or letter (" +
                     second + "E)"};
    }
    return Failure{second +
                   " has no sign or hemisphere letter; the charts lie west of Greenwich: write -" +
                   second + " or " + second + "W (" + second + "E for east)"};
  }
  Position where;
  try {
    GeographicLib::DMS::DecodeLatLon(first, second, where.lat, where.lon);
  } catch (const std::exception&) {
    return Failure{"not a position: " + Listed({{first}, {second}}) +
                   " is not a latitude and a longitude"};
  }
  if (resolution != nullptr) {
    *resolution = {Resolution(swapped ? second : first), Resolution(swapped ? first : second)};
  }
  return where;
}

// Positions between slashes: the same position in several forms, as an
// encyclopaedia gives it (41°52′55″N 87°37′40″W / 41.88194°N 87.62778°W),
// which must agree within their rounding and are answered by the finest;
// or a latitude and a longitude with a slash between them.
Result<Position> ReadBetweenSlashes(const std::vector<std::string>& parts) {
  std::vector<Position> read;
  std::vector<std::array<double, 2>> rounding;
  std::string partWhy;
  std::size_t unread = parts.size();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::array<double, 2> r{};
    if (Result<Position> p = ReadPlainPosition(parts[i], &r)) {
      read.push_back(*p);
      rounding.push_back(r);
    } else if (unread == parts.size()) {
      unread = i;
      partWhy = p.reason();
    }
  }
  if (read.empty() && parts.size() == 2) return ReadPlainPosition(parts[0] + ", " + parts[1]);
  if (read.size() != parts.size()) {
    return Failure{"not a position: " + parts[unread] + ", between slashes, is no position (" +
                   partWhy + ")"};
  }
  std::size_t finest = 0;
  for (std::size_t i = 1; i < read.size(); ++i) {
    if (rounding[i][0] + rounding[i][1] < rounding[finest][0] + rounding[finest][1]) finest = i;
  }
  constexpr double kDust = 1e-9;
  for (std::size_t i = 0; i < read.size(); ++i) {
    const double lat = std::fabs(read[i].lat - read[finest].lat);
    const double lon = std::fabs(std::remainder(read[i].lon - read[finest].lon, 360.0));
    if (lat > rounding[i][0] + rounding[finest][0] + kDust ||
        lon > rounding[i][1] + rounding[finest][1] + kDust) {
      char a[64], b[64];
      std::snprintf(a, sizeof a, "%.6f %.6f", read[i].lat, read[i].lon);
      std::snprintf(b, sizeof b, "%.6f %.6f", read[finest].lat, read[finest].lon);
      return Failure{"not a position: the forms between slashes disagree beyond their rounding: " +
                     parts[i] + " is " + a + ", " + parts[finest] + " is " + b};
    }
  }
  return read[finest];
}

// A slash between the parts of a position, outside the compact forms'
// (4152N/08738W), which are read before.
std::vector<std::string> SplitAtSlashes(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '/') {
      parts.emplace_back(Trim(text.substr(from, i - from)));
      from = i + 1;
    }
  }
  return parts;
}

}  // namespace

Result<Position> ReadPosition(std::string_view text) {
  // The commonest form first, by a reader that gives the general decoder's
  // values for it.
  // (A longitude east of Greenwich without a sign goes on to be refused.)
  if (const std::optional<DecimalDegrees> plain = ReadDecimalDegrees(text);
      plain && (plain->lonMarked || !(plain->lon > 0 && plain->lon < 180))) {
    return Position{plain->lat, plain->lon};
  }
  // GeographicLib's decoder ends a number at a NUL and takes the rest for
  // more of the position (a sign lost, the halves swapped).
  if (text.find('\0') != std::string_view::npos) {
    return Failure{"not a position: a NUL byte in the target"};
  }
  const std::string spaced = PlainSpaces(text);
  // Receivers' sentences and map links say what they hold.
  for (const auto reader : {&FromNmea, &FromMapLink}) {
    const Result<std::optional<std::string>> plain = reader(spaced);
    if (!plain) return plain.error();
    if (*plain) return ReadPlainPosition(**plain);
  }
  if (CompactAsColons(spaced)) return ReadPlainPosition(spaced);
  const std::string unwrapped = Unwrapped(spaced);
  const std::vector<std::string> parts = SplitAtSlashes(unwrapped);
  if (parts.size() > 1) return ReadBetweenSlashes(parts);
  return ReadPlainPosition(unwrapped);
}

Result<Position> ReadTarget(std::string_view text, const Locator& locator) {
  text = Trim(text);
  if (text.empty()) return Failure{"empty target"};
  const std::string upper = UpperStr(text);
  // A label, a fix, an MGRS reference or a GARS cell is told by its shape;
  // anything else is a position.
  Result<std::optional<Position>> shaped = ReadGridLabelForm(upper);
  if (shaped && !*shaped) shaped = ReadStationFix(upper, locator);
  // A polar MGRS reference starts with three letters, as labels and fixes
  // do: it is read when they name no chart or station.
  if (!(shaped && *shaped) && LooksPolarMgrs(upper)) {
    Result<std::optional<Square>> polar = ReadMgrs(upper, true);
    if (polar && *polar) return SquareCentre(std::move(**polar));
    if (shaped && !polar) return polar.error();
  }
  if (!shaped) return shaped.error();
  if (*shaped) return std::move(**shaped);
  for (const auto reader : {+[](std::string_view u) { return ReadMgrs(u, false); }, &ReadGars}) {
    Result<std::optional<Square>> square = reader(upper);
    if (!square) return square.error();
    if (*square) return SquareCentre(std::move(**square));
  }
  return ReadPosition(text);
}

Result<Position> ReadWaypoint(std::string_view text, const Locator& locator) {
  const std::string upper = UpperStr(Trim(text));
  if (IsIdent(upper)) {
    const std::vector<std::size_t> found = locator.StationsNamed(upper);
    if (found.size() == 1) {
      const Station& station = locator.Data().stations[found.front()];
      return Position{station.lat, station.lon};
    }
    if (found.size() > 1) {
      return Failure{"station ident " + upper + " names " + std::to_string(found.size()) +
                     " stations in the data"};
    }
    return Failure{"no station " + upper + " in the data"};
  }
  return ReadTarget(text, locator);
}

Result<std::vector<RouteWaypoint>> ReadRoute(std::string_view text, const Locator& locator) {
  std::vector<RouteWaypoint> route;
  std::size_t start = 0;
  int number = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    const std::string waypoint(Trim(text.substr(start, end - start)));
    start = end + 1;
    ++number;
    if (waypoint.empty() && start > text.size() && number > 1) break;  // a last ";"
    const Result<Position> at = ReadWaypoint(waypoint, locator);
    if (!at) {
      return Failure{"waypoint " + std::to_string(number) + " \"" + waypoint +
                     "\": " + at.reason()};
    }
    route.push_back({waypoint, *at});
  }
  return route;
}

CommandResult<SearchPolygons> ReadAreaFile(const std::string& path,
                                           const std::optional<std::string>& bytes) {
  FileRead read;
  if (!bytes) {
    read = ReadRegularFile(path, kMostAreaBytes);
    if (const int number = read.openError; number != 0) {
      return CommandFailure{kExitUsage, number == EISDIR || number == EINVAL
                                            ? "cannot read " + path + ": not a regular file"
                                            : "cannot open " + path + ": " + std::strerror(number)};
    }
    if (read.readError != 0) {
      return CommandFailure{kExitUsage,
                            "cannot read " + path + ": " + std::strerror(read.readError)};
    }
    if (!read.contents.complete) {
      return CommandFailure{kExitUsage, "cannot read " + path + ": larger than " +
                                            std::to_string(kMostAreaBytes >> 20) + " MB"};
    }
  }
  Result<SearchPolygons> area = output::ReadAreaText(bytes ? *bytes : read.contents.bytes);
  if (!area) return CommandFailure{kExitTargetFailed, path + ": " + area.reason()};
  return std::move(*area);
}

Result<Base> ReadBase(std::string_view text, const Locator& locator) {
  const std::string upper = UpperStr(Trim(text));
  if (IsIdent(upper)) {
    // ICAO's K before an FAA identifier, or without it.
    const std::string other = upper.size() == 3                      ? "K" + upper
                              : upper.size() == 4 && upper[0] == 'K' ? upper.substr(1)
                                                                     : upper;
    for (const std::string& ident : {upper, other}) {
      const Result<std::vector<std::size_t>> found = locator.AirportsNamed(ident);
      if (!found) return found.error();
      if (found->size() > 1) {
        return Failure{"airport ident " + ident + " names " + std::to_string(found->size()) +
                       " airports in the data"};
      }
      if (found->size() == 1) {
        const Airport& airport = locator.Data().AirportAt(found->front());
        return Base{{airport.lat, airport.lon}, "airport " + ident};
      }
    }
    if (locator.StationsNamed(upper).empty()) {
      return Failure{"no airport or station " + upper + " in the data"};
    }
    Result<Position> station = ReadWaypoint(text, locator);
    if (!station) return station.error();
    return Base{std::move(*station), "station " + upper};
  }
  Result<Position> at = ReadWaypoint(text, locator);
  if (!at) return at.error();
  return Base{std::move(*at), std::string(Trim(text))};
}

}  // namespace kalderun::locate
