// Waypoint names for avionics and map files: at most 5 characters of A-Z
// and 0-9, at least 3 with a letter, unique within one file; with a
// sortie's prefix, at most 6.
//
// The rule, as a crew reads it (the cell is ORD 309, a 15-minute cell; the
// chart is left out of the name and written, with the whole label, in the
// waypoint's description):
//
//   309NW 309NE 309SE 309SW   the cell's corners
//   309N 309E 309S 309W       the middle of each edge
//   309CT                     the cell's centre
//   309A 309B 309C 309D       the centre of a quarter (as in "ORD 309B")
//   309T, then 309T2..309T9   the targets in the cell, in file order
//   T01..T9999                target n of the file, when its cell's names
//                             are taken or it lies on no chart
//   P01..P999                 a search pattern's points in flight order
//   BASE                      a pattern's base (--from), first and last on
//                             its route
//   Z0001..ZZZZZ              anything else: the next free name in order
//
// A quarter cell's corners are points of its cell's 3 x 3 grid of corners,
// mid-edges and centre (quarter B's north-west corner is 309N, its
// south-west corner 309CT), so a point shared by cells has one name. A name
// asked for again for the same point (the same chart, cell and point) is
// the same name. When another point already holds a name (ORD 309 and
// DET 309 in one file, a second pattern), the later one takes the next
// name of its list above and at last a Z name, so that the outcome depends
// only on the order of the requests.
//
// A sortie's prefix (one or two capitals or digits, "A", "2B") stands
// before every name, so that the files of several sorties loaded into one
// unit never share a name; the names stay within 6 characters. After a
// one-character prefix the names are those above, the Z names of digits
// only (Z0001..Z9999); after two, at most 4 characters follow: the cell's
// corners 309F (north-west), 309G (north-east), 309H (south-east), 309J
// (south-west), its centre 309M, the mid-edges and quarter centres as
// above, 309T, T01..T999, P01..P999, Z001..Z999, BASE. Every name without
// its prefix has one of four shapes (three digits and letters, with at most
// one more digit; T or P and digits; Z and digits; BASE), none of which is a
// character and another of them, so that no prefix and name of one sortie
// read as another prefix and name of another.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kalderun {

// A 15-minute cell, or one of its quarters.
struct WaypointCell {
  std::string chartIdent;  // the chart's identifier ("ORD"), used in descriptions
  int grid = 0;            // the cell number on the chart, 0..999
  char quarter = 0;        // 'A'..'D' for a quarter cell, 0 for the whole cell
};

// The named points of a cell (or of a quarter, for the corners and centre).
enum class CellPoint {
  kNorthWest,
  kNorthEast,
  kSouthEast,
  kSouthWest,
  kCentre,
  // The middle of an edge of a whole cell.
  kNorth,
  kEast,
  kSouth,
  kWest,
};

struct WaypointName {
  std::string name;         // the waypoint's name, 3 to 5 characters
  std::string description;  // the whole label and role ("ORD 309 north-west corner")
  bool fresh = true;        // false when this point was named before in the file
};

// True for a name without a sortie's prefix that every supported format
// takes: 3 to 5 characters of A-Z and 0-9 with at least one letter. (A
// sortie's prefix makes it at most 6, which the units take, if not all
// handhelds.)
bool ValidWaypointName(std::string_view name);

// True for a sortie's prefix: one or two of A-Z and 0-9.
bool ValidSortie(std::string_view sortie);

// "north-west corner", "centre", "middle of the north edge".
const char* CellPointText(CellPoint point);

// "ORD 309" or "ORD 309B".
std::string CellLabel(const WaypointCell& cell);

// Names for one output file. Not thread-safe; one object per file.
class WaypointNamer {
 public:
  // Names with `sortie` (ValidSortie, or empty for none) before them.
  explicit WaypointNamer(std::string sortie = {});

  // A point of a cell. For a quarter cell only the corners and the centre
  // are points of its own; the mid-edges are those of its whole cell.
  // nullopt when grid is outside 0..999 or no name is left.
  std::optional<WaypointName> Cell(const WaypointCell& cell, CellPoint point);

  // Target `number` (1 for the file's first) lying in `cell`, or on no
  // chart. Every call is a new target; numbers are the caller's and should
  // not repeat. nullopt when no name is left.
  std::optional<WaypointName> Target(long long number, const std::optional<WaypointCell>& cell);

  // Point `number` (1 for the first, in flight order) of a search pattern.
  // `pattern` counts the patterns of the file from 0; only the first gets
  // the P names. nullopt when no name is left.
  std::optional<WaypointName> PatternPoint(int pattern, int number);

 private:
  // Takes the first free name of `candidates` (without the prefix) or else
  // the next Z name; the name taken, without the prefix.
  std::optional<std::string> Take(std::initializer_list<std::string> candidates);
  bool Free(const std::string& name) const;

  std::string sortie_;       // before every name
  std::size_t longest_ = 5;  // of a name without the prefix

  // Small keys, so that a file of many cells stays small: names (without
  // the prefix) packed 6 bits a character, a cell's point as its chart's
  // place in charts_, its grid number and the point.
  std::unordered_set<std::uint32_t> taken_;
  std::unordered_map<std::uint64_t, std::uint32_t> cells_;  // point -> packed name
  std::vector<std::string> charts_;                         // the chart identifiers met
  std::uint32_t nextSpare_ = 1;                             // the next Z name's number
};

}  // namespace kalderun
