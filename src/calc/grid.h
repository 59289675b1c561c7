// The sectional chart table, the search for the chart and 15-minute grid cell
// of a target, the grid drawing as a value, and the box covered by the
// loaded data. Pure: the screen that shows them is LocateGrid
// (classic/grid_screen.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "calc/base.h"

namespace kalderun {

struct SectionalChart {
  const char* Ident;     // at most 3 characters
  const char* Name;      // at most 16 characters
  Real NorthLat;         // north edge, degrees
  Real WestLon;          // west edge, degrees west
  std::uint8_t Columns;  // quarter-degree columns eastwards
  std::uint8_t Rows;     // quarter-degree rows southwards
};

// A grid cell is a quarter degree each way (15 minutes), numbered from the
// chart's north-west corner eastwards, row by row.
inline constexpr Real kCellDegrees = 0.25;

inline constexpr int kChartCount = 37;
// The charts in search order (index 0 is chart 1).
extern const std::array<SectionalChart, kChartCount> SectionalCharts;

// The box covered by the loaded navigation data.
struct DataBox {
  Real BoxNorth = 0;
  Real BoxSouth = 999;
  Real BoxWest = 0;
  Real BoxEast = 999;
};
void ResetDataBox(DataBox& box);
void GrowDataBox(DataBox& box, Real lat, Real lon);
void WidenDataBox(DataBox& box);
// Edges included.
bool InsideDataBox(const DataBox& box, Real lat, Real lon);

// Where a target lies: the first chart in table order that contains it
// (edges included), the cell and the mark inside the drawing.
struct GridLocation {
  int chart = 0;        // 1-based index into SectionalCharts
  int rowIndex = 0;     // cells from the north edge, from 0
  int columnIndex = 0;  // cells from the west edge, from 0
  std::uint16_t gridNumber = 0;
  std::string GridLabel;  // ident, blank, three digits ("ORD 309")
  Real cellNorth = 0;
  Real cellWest = 0;
  int markLine = 0;    // 2..17 within the drawing
  int markColumn = 0;  // 2..30 within the drawing
};
// nullopt when no chart contains the target.
std::optional<GridLocation> FindGrid(Real lat, Real lon);

// The cell drawing: one line a minute of latitude (15 inside the frame),
// one character 7/780 degree of longitude.
inline constexpr int kDrawingLines = 17;
inline constexpr int kDrawingWidth = 29;
using Drawing = std::array<std::string, kDrawingLines>;

// The 17 lines of 29 CP437 characters of the cell drawing, without a mark.
const Drawing& GridDrawing();
// The drawing's lines with "X" at the mark (a mark past column 29 is left out).
Drawing MarkedDrawing(int markLine, int markColumn);

}  // namespace kalderun
