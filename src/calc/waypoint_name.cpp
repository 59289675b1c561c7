/*
 * Hands out waypoint names that stay unique within one namer, each with a description of its
 * point. A request builds its preferred names and passes them to Take, which claims the first free
 * one or falls back to a numbered Z name. Names are checked and stored without the sortie's
 * prefix, which is put on only in the result. Points of cells are also remembered by a key, so
 * asking again returns the earlier name, while targets and pattern points take a new name on each
 * call.
 */
#include "calc/waypoint_name.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kalderun {

namespace {

constexpr std::size_t kShortest = 3;
constexpr std::size_t kLongest = 5;  // without a sortie's prefix
constexpr std::size_t kLongestWithSortie = 6;
constexpr std::uint32_t kSpareCount = 36 * 36 * 36 * 36;  // Z and four characters

constexpr char kSymbols[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool IsLetter(char c) {
  return c >= 'A' && c <= 'Z';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A valid name as a number: each character 1..36 in 6 bits.
std::uint32_t Packed(std::string_view name) {
  std::uint32_t packed = 0;
  for (char c : name) {
    // Values start at 1 so that a leading '0' is not lost and a zero can mark the end in Unpacked.
    // "309" gives 4, 1, 10, packed as 16458; five characters take 30 bits.
    const std::uint32_t value = IsDigit(c) ? static_cast<std::uint32_t>(c - '0') + 1
                                           : static_cast<std::uint32_t>(c - 'A') + 11;
    packed = (packed << 6) | value;
  }
  return packed;
}

std::string Unpacked(std::uint32_t packed) {
  std::string name;
  for (; packed != 0; packed >>= 6) name.insert(name.begin(), kSymbols[(packed & 63) - 1]);
  return name;
}

// Pads but never cuts: 7 in width 2 is "07", 12345 stays whole, and a name that grows too long
// this way is turned down by Free.
std::string Digits(long long value, int width) {
  std::string text = std::to_string(value);
  if (text.size() < static_cast<std::size_t>(width)) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  }
  return text;
}

// A point of the whole cell's 3 x 3 grid: row 0 north .. 2 south, column
// 0 west .. 2 east.
struct Lattice {
  int row, column;
};

Lattice LatticeOf(CellPoint point) {
  switch (point) {
    case CellPoint::kNorthWest:
      return {0, 0};
    case CellPoint::kNorth:
      return {0, 1};
    case CellPoint::kNorthEast:
      return {0, 2};
    case CellPoint::kWest:
      return {1, 0};
    case CellPoint::kCentre:
      return {1, 1};
    case CellPoint::kEast:
      return {1, 2};
    case CellPoint::kSouthWest:
      return {2, 0};
    case CellPoint::kSouth:
      return {2, 1};
    case CellPoint::kSouthEast:
      return {2, 2};
  }
  return {1, 1};
}

// The lattice point's suffix: NW N NE / W CT E / SW S SE; in one letter
// where a name has room for only 4 characters: F N G / W M E / J S H.
const char* LatticeSuffix(Lattice at, bool compact) {
  static const std::array<std::array<const char*, 3>, 3> kSuffixes = {{
      {"NW", "N", "NE"},
      {"W", "CT", "E"},
      {"SW", "S", "SE"},
  }};
  // None of these letters is A to D or T, which after the same three digits mark quarter centres
  // and targets.
  static const std::array<std::array<const char*, 3>, 3> kShort = {{
      {"F", "N", "G"},
      {"W", "M", "E"},
      {"J", "S", "H"},
  }};
  return (compact
              ? kShort
              : kSuffixes)[static_cast<std::size_t>(at.row)][static_cast<std::size_t>(at.column)];
}

bool IsCorner(CellPoint point) {
  return point == CellPoint::kNorthWest || point == CellPoint::kNorthEast ||
         point == CellPoint::kSouthEast || point == CellPoint::kSouthWest;
}

}  // namespace

bool ValidWaypointName(std::string_view name) {
  if (name.size() < kShortest || name.size() > kLongest) return false;
  bool letter = false;
  for (char c : name) {
    if (!IsLetter(c) && !IsDigit(c)) return false;
    letter = letter || IsLetter(c);
  }
  return letter;
}

bool ValidSortie(std::string_view sortie) {
  if (sortie.empty() || sortie.size() > 2) return false;
  for (char c : sortie) {
    if (!IsLetter(c) && !IsDigit(c)) return false;
  }
  return true;
}

// The sortie must be empty or pass ValidSortie before it gets here, as the subtraction relies on
// its length: one character leaves 5 for the name, two leave 4.
WaypointNamer::WaypointNamer(std::string sortie)
    : sortie_(std::move(sortie)),
      longest_(sortie_.empty() ? kLongest : kLongestWithSortie - sortie_.size()) {}

const char* CellPointText(CellPoint point) {
  switch (point) {
    case CellPoint::kNorthWest:
      return "north-west corner";
    case CellPoint::kNorthEast:
      return "north-east corner";
    case CellPoint::kSouthEast:
      return "south-east corner";
    case CellPoint::kSouthWest:
      return "south-west corner";
    case CellPoint::kCentre:
      return "centre";
    case CellPoint::kNorth:
      return "middle of the north edge";
    case CellPoint::kEast:
      return "middle of the east edge";
    case CellPoint::kSouth:
      return "middle of the south edge";
    case CellPoint::kWest:
      return "middle of the west edge";
  }
  return "point";
}

std::string CellLabel(const WaypointCell& cell) {
  std::string label = cell.chartIdent + " " + Digits(cell.grid, 3);
  if (cell.quarter != 0) label += cell.quarter;
  return label;
}

// The length and character tests come first because Packed has room for five characters and knows
// only capitals and digits.
bool WaypointNamer::Free(const std::string& name) const {
  return name.size() <= longest_ && ValidWaypointName(name) && !taken_.contains(Packed(name));
}

// An empty candidate is never free, so callers pass one when they have no name to propose and go
// on to the Z names.
std::optional<std::string> WaypointNamer::Take(std::initializer_list<std::string> candidates) {
  for (const std::string& candidate : candidates) {
    if (Free(candidate)) {
      taken_.insert(Packed(candidate));
      return candidate;
    }
  }
  // Z names never clash with the lists above (none starts with Z), but a
  // long file may use them all. After a sortie's prefix they are of digits
  // only, so that a prefix and a Z name never read as another prefix and
  // another name.
  const std::uint32_t base = sortie_.empty() ? 36 : 10;
  // The Z itself fills one place, so there are base to the power longest_ - 1 numbers: 1679616
  // with no prefix, 10000 after one character, 1000 after two. Number 0 is not used, as nextSpare_
  // starts at 1.
  std::uint32_t count = 1;
  for (std::size_t i = 1; i < longest_; ++i) count *= base;
  while (nextSpare_ < std::min(count, kSpareCount)) {
    std::string spare(longest_, '0');
    spare[0] = 'Z';
    std::uint32_t n = nextSpare_++;
    // Fills the digits from the right and stops before the Z: with base 36, number 37 becomes
    // Z0011.
    for (std::size_t i = longest_ - 1; i >= 1; --i, n /= base) spare[i] = kSymbols[n % base];
    if (Free(spare)) {
      taken_.insert(Packed(spare));
      return spare;
    }
  }
  return std::nullopt;
}

std::optional<WaypointName> WaypointNamer::Cell(const WaypointCell& cell, CellPoint point) {
  if (cell.grid < 0 || cell.grid > 999) return std::nullopt;
  const std::string stem = Digits(cell.grid, 3);
  const bool quarter = cell.quarter >= 'A' && cell.quarter <= 'D';

  WaypointName result;
  result.description = CellLabel(cell) + " " + CellPointText(point);
  // The place in charts_ stands for the chart in the key; entries are only ever appended, so it
  // stays valid.
  std::size_t chart = 0;
  while (chart < charts_.size() && charts_[chart] != cell.chartIdent) ++chart;
  if (chart == charts_.size()) charts_.push_back(cell.chartIdent);
  // The key: chart, grid, then 0..8 for the lattice point or 9..12 for a
  // quarter's centre.
  std::uint64_t key =
      (static_cast<std::uint64_t>(chart) << 20) | (static_cast<std::uint64_t>(cell.grid) << 4);
  std::string candidate;
  if (quarter && point == CellPoint::kCentre) {
    key |= static_cast<std::uint64_t>(9 + (cell.quarter - 'A'));
    candidate = stem + cell.quarter;
  } else {
    Lattice at = LatticeOf(point);
    if (quarter && IsCorner(point)) {
      // The quarter's corner in its cell's lattice: the quarter's own
      // corner halves the distance to the cell's centre.
      const int quarterRow = cell.quarter >= 'C' ? 1 : 0;
      const int quarterColumn = (cell.quarter == 'B' || cell.quarter == 'D') ? 1 : 0;
      // The corner's row and column are 0 or 2, so halving gives 0 or 1. Quarter C's north-east
      // corner is {1 + 0, 0 + 1}, the cell's centre, the same point as quarter B's south-west
      // corner.
      at = {quarterRow + at.row / 2, quarterColumn + at.column / 2};
    }
    key |= static_cast<std::uint64_t>(at.row * 3 + at.column);
    candidate = stem + LatticeSuffix(at, longest_ < kLongest);
  }
  // Must come before Take: the point's own name is already taken there, so a repeat would
  // otherwise get a Z name.
  if (const auto known = cells_.find(key); known != cells_.end()) {
    result.name = sortie_ + Unpacked(known->second);
    result.fresh = false;
    return result;
  }
  std::optional<std::string> name = Take({candidate});
  if (!name) return std::nullopt;
  cells_.emplace(key, Packed(*name));
  result.name = sortie_ + *name;
  return result;
}

std::optional<WaypointName> WaypointNamer::Target(long long number,
                                                  const std::optional<WaypointCell>& cell) {
  WaypointName result;
  result.description = "target " + std::to_string(number);
  const std::string byNumber = number >= 1 ? "T" + Digits(number, 2) : std::string();
  std::optional<std::string> name;
  if (cell && cell->grid >= 0 && cell->grid <= 999) {
    result.description += " in " + CellLabel(*cell);
    const std::string stem = Digits(cell->grid, 3) + "T";
    // With a two-character prefix the names from 309T2 on are too long at 5 characters, so the
    // second target in the cell goes straight to its number, such as T02.
    name = Take({stem, stem + "2", stem + "3", stem + "4", stem + "5", stem + "6", stem + "7",
                 stem + "8", stem + "9", byNumber});
  } else {
    result.description += ", on no chart";
    name = Take({byNumber});
  }
  if (!name) return std::nullopt;
  result.name = sortie_ + *name;
  return result;
}

std::optional<WaypointName> WaypointNamer::PatternPoint(int pattern, int number) {
  WaypointName result;
  result.description = "pattern point " + std::to_string(number);
  // Patterns count from 0 but are written from 1, so pattern 1 reads "of pattern 2"; the first is
  // left unmarked.
  if (pattern > 0) result.description += " of pattern " + std::to_string(pattern + 1);
  std::optional<std::string> name =
      Take({pattern == 0 && number >= 1 ? "P" + Digits(number, 2) : std::string()});
  if (!name) return std::nullopt;
  result.name = sortie_ + *name;
  return result;
}

}  // namespace kalderun
