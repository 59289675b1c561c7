// The sectional chart table, the search for the chart and 15-minute grid cell
// of a target, the grid drawing as a value, and the box covered by the
// loaded data. Pure: the screen that shows them is LocateGrid
// (classic/grid_screen.h).
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calc/base.h"
#include "calc/earth_measure.h"

namespace kalderun {

// Longitudes in and out of every function here are degrees east positive
// (west of Greenwich negative); latitudes degrees north positive.

// A cell is a quarter degree of latitude by a quarter degree of longitude;
// its quarters an eighth each way.
inline constexpr Real kCellDegrees = 0.25;
inline constexpr Real kQuarterDegrees = kCellDegrees / 2;

struct SectionalChart {
  const char* ident;     // at most 3 characters
  const char* name;      // at most 16 characters
  Real northLat;         // north edge, degrees
  Real westLon;          // west edge, degrees WEST as the table is written; use ChartWest
  std::uint8_t columns;  // quarter-degree columns eastwards
  std::uint8_t rows;     // quarter-degree rows southwards
};

// A chart's edges, degrees east positive (west < east) and north.
inline Real ChartWest(const SectionalChart& chart) {
  return -chart.westLon;
}
inline Real ChartEast(const SectionalChart& chart) {
  return ChartWest(chart) + chart.columns * kCellDegrees;
}
inline Real ChartSouth(const SectionalChart& chart) {
  return chart.northLat - chart.rows * kCellDegrees;
}

inline constexpr int kChartCount = 37;
// The charts in search order (index 0 is chart 1).
extern const std::array<SectionalChart, kChartCount> kSectionalCharts;

// The chart of an identifier, upper case: the table's ("GSW"), or one in
// use today for a chart the table knows by an older one ("DFW", DALLAS -
// FT WORTH, is the table's GSW). nullptr for any other text.
const SectionalChart* ChartNamed(std::string_view ident);

// The box covered by the loaded navigation data, degrees north and east
// positive: BoxWest is the smallest longitude grown into it, BoxEast the
// largest. Reset, it holds nothing (south 999 above north 0, east -999 west
// of west 0).
struct DataBox {
  Real boxNorth = 0;
  Real boxSouth = 999;
  Real boxWest = 0;
  Real boxEast = -999;
};
// Back to empty.
void ResetDataBox(DataBox& box);
// Grows the box to hold the point. The box starts at north 0 and west 0,
// so it always reaches the equator and the Greenwich meridian, as the
// classic program's did.
void GrowDataBox(DataBox& box, Real lat, Real lon);
// Widens the box by one cell (kCellDegrees) on every side, once after the
// last point.
void WidenDataBox(DataBox& box);
// Edges included; NaN is outside.
bool InsideDataBox(const DataBox& box, Real lat, Real lon);

// Where a target lies: the first chart in table order that contains it
// (edges included; where charts overlap the first wins), the cell and the
// mark inside the drawing.
struct GridLocation {
  int chart = 0;        // 1-based index into SectionalCharts
  int rowIndex = 0;     // cells from the north edge, from 0
  int columnIndex = 0;  // cells from the west edge, from 0
  std::uint16_t gridNumber = 0;
  std::string gridLabel;  // ident, blank, three digits ("ORD 309")
  Real cellNorth = 0;
  Real cellWest = 0;   // east positive
  int markLine = 0;    // 2..17 within the drawing
  int markColumn = 0;  // 2..30 within the drawing; 29 on the chart's east edge
};
// nullopt when no chart contains the target (any value, NaN included, is
// taken; there is no other failure).
std::optional<GridLocation> FindGrid(Real lat, Real lon);

// The edges of a cell or of a quarter, degrees north and east positive
// (south < north, west < east).
struct CellEdges {
  Real north = 0;
  Real south = 0;
  Real west = 0;
  Real east = 0;
};
// The cell of a chart at a row and column index (from 0 at its north and
// west edges).
CellEdges ChartCellEdges(const SectionalChart& chart, int rowIndex, int columnIndex);
// The cell of grid number 1 .. Columns x Rows of a chart; nullopt for any
// other number.
std::optional<CellEdges> GridNumberEdges(const SectionalChart& chart, int gridNumber);
// Quarter A (north-west), B (north-east), C (south-west) or D (south-east)
// of a cell; any other letter gives the cell itself.
CellEdges QuarterEdges(const CellEdges& cell, char quarter);
// The cell of side `size` degrees (kCellDegrees or kQuarterDegrees) of the
// lattice through latitude 0 and longitude 0 whose south-west corner is
// `row` sizes north of the equator and `column` sizes east of Greenwich
// (negative: south, west). Exact: edges on the lattice are sums of eighths.
CellEdges LatticeCell(std::int64_t row, std::int64_t column, Real size);

// Anything that carries a cell's or quarter's four edges by name: CellEdges,
// or a record holding them beside other fields.
template <class Box>
concept HasCellEdges = requires(const Box& box) {
  { box.north } -> std::convertible_to<Real>;
  { box.south } -> std::convertible_to<Real>;
  { box.west } -> std::convertible_to<Real>;
  { box.east } -> std::convertible_to<Real>;
};
// The centre of a cell or quarter: halfway between its north and south
// edges and between its west and east edges, degrees north and east
// positive. Exact for edges on the lattice; any values are taken.
template <HasCellEdges Box>
GeoPoint CellCentre(const Box& cell) {
  return {(cell.north + cell.south) / 2, (cell.west + cell.east) / 2};
}

// The quarter of a chart's cell that holds a point of the chart, counted
// from the chart's edges as the cell index is (a quarter holds its north
// and west edges; the chart's south and east edges are in its last row and
// column).
char QuarterOf(const SectionalChart& chart, Real lat, Real lon);

// The cell drawing: one line a minute of latitude (15 inside the frame),
// one character 7/780 degree of longitude.
inline constexpr int kDrawingLines = 17;
inline constexpr int kDrawingWidth = 29;
using Drawing = std::array<std::string, kDrawingLines>;

// The 17 lines of 29 CP437 characters of the cell drawing, without a mark.
const Drawing& GridDrawing();
// The drawing's lines with "X" at the mark, line and column from 1; a mark
// outside the 17 x 29 drawing is left out (a target in the last 0.0032
// degree before a cell's east edge gives column 30).
Drawing MarkedDrawing(int markLine, int markColumn);

}  // namespace kalderun
