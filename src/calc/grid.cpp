#include "calc/grid.h"

#include <algorithm>
#include <cstddef>

namespace kalderun {

const std::array<SectionalChart, kChartCount> kSectionalCharts = {{
    {"SEA", "SEATTLE", 49, 125, 32, 18},
    {"LMT", "KLAMATH FALLS", 44.5, 125, 32, 18},
    {"SFO", "SAN FRANCISCO", 40, 125, 28, 16},
    {"LAX", "LOS ANGELES", 36, 121.5, 26, 16},
    {"GTF", "GREAT FALLS", 49, 117, 32, 18},
    {"SLC", "SALT LAKE CITY", 44.5, 117, 32, 18},
    {"LAS", "LAS VEGAS", 40, 118, 28, 17},
    {"PHX", "PHOENIX", 35.75, 116, 28, 18},
    {"BIL", "BILLINGS", 49, 109, 32, 18},
    {"CYS", "CHEYENNE", 44.5, 109, 32, 18},
    {"DEN", "DENVER", 40, 111, 28, 17},
    {"ABQ", "ALBUQUERQUE", 36, 109, 28, 16},
    {"ELP", "EL PASO", 32, 109, 24, 16},
    {"MSP", "TWIN CITIES", 49, 101, 32, 18},
    {"OMA", "OMAHA", 44.5, 101, 32, 18},
    {"ICT", "WICHITA", 40, 104, 28, 16},
    {"GSW", "DALLAS - FT WORT", 36, 102, 28, 16},  // name cut to 16 characters
    {"SAT", "SAN ANTONIO", 32, 103, 24, 16},
    {"BRO", "BROWNSVILLE", 28, 103, 24, 16},
    {"GRB", "GREEN BAY", 48.25, 93, 32, 17},
    {"ORD", "CHICAGO", 44, 93, 32, 16},
    {"MKC", "KANSAS CITY", 40, 97, 28, 16},
    {"STL", "ST LOUIS", 40, 91, 28, 16},
    {"MEM", "MEMPHIS", 36, 95, 28, 16},
    {"HOU", "HOUSTON", 32, 97, 24, 16},
    {"LHN", "LAKE HURON", 48, 85, 32, 16},
    {"DET", "DETROIT", 44, 85, 32, 16},
    {"LUK", "CINCINNATI", 40, 85, 28, 16},
    {"ATL", "ATLANTA", 36, 88, 28, 16},
    {"MSY", "NEW ORLEANS", 32, 91, 24, 16},
    {"MON", "MONTREAL", 48, 77, 32, 16},
    {"NYC", "NEW YORK", 44, 77, 32, 16},
    {"DCA", "WASHINGTON", 40, 79, 28, 16},
    {"CLT", "CHARLOTTE", 36, 81, 24, 16},
    {"JAX", "JACKSONVILLE", 32, 85, 24, 16},
    {"MIA", "MIAMI", 28, 83, 24, 16},
    {"HFX", "HALIFAX", 48, 69, 32, 16},
}};

const SectionalChart* ChartNamed(std::string_view ident) {
  // Identifiers the charts carry today where the table keeps an older one.
  struct Alias {
    std::string_view today, table;
  };
  static constexpr Alias kAliases[] = {{"DFW", "GSW"}};
  for (const Alias& alias : kAliases) {
    if (ident == alias.today) ident = alias.table;
  }
  for (const SectionalChart& chart : kSectionalCharts) {
    if (ident == chart.ident) return &chart;
  }
  return nullptr;
}

namespace {

constexpr int kCellsPerDegree = 4;
constexpr int kQuartersPerDegree = 8;
static_assert(kCellDegrees * kCellsPerDegree == 1);
static_assert(kQuarterDegrees * kQuartersPerDegree == 1);
// Mark position: minutes of latitude are drawing lines; longitude takes
// 780 characters to 7 degrees (the product by 780 first, then the division).
constexpr int kLinesPerDegree = 60;
constexpr int kColumnsPerSevenDegrees = 780;
constexpr int kSevenDegrees = 7;
// Round gives 0 at the cell's north-west corner; drawing positions count
// from 1 and the frame takes the first, so the first inside is 2.
constexpr int kMarkOffset = 2;
// Drawing lines (0-based) of the top border, the middle bar and the bottom border.
constexpr std::size_t kTopLine = 0;
constexpr std::size_t kMiddleLine = 8;
constexpr std::size_t kBottomLine = 16;
constexpr std::size_t kHalfWidth = 13;  // blanks or bars on each side of the middle
// The data box is widened by a cell on every side.
constexpr Real kDataBoxMargin = kCellDegrees;

}  // namespace

void ResetDataBox(DataBox& box) {
  box.boxNorth = 0;
  box.boxSouth = 999;
  box.boxWest = 0;
  box.boxEast = -999;
}

void GrowDataBox(DataBox& box, Real lat, Real lon) {
  if (lat > box.boxNorth) box.boxNorth = lat;
  if (lat < box.boxSouth) box.boxSouth = lat;
  if (lon < box.boxWest) box.boxWest = lon;
  if (lon > box.boxEast) box.boxEast = lon;
}

void WidenDataBox(DataBox& box) {
  box.boxNorth = box.boxNorth + kDataBoxMargin;
  box.boxSouth = box.boxSouth - kDataBoxMargin;
  box.boxEast = box.boxEast + kDataBoxMargin;
  box.boxWest = box.boxWest - kDataBoxMargin;
}

bool InsideDataBox(const DataBox& box, Real lat, Real lon) {
  return box.boxSouth <= lat && lat <= box.boxNorth && box.boxWest <= lon && lon <= box.boxEast;
}

std::optional<GridLocation> FindGrid(Real lat, Real lon) {
  for (int i = 0; i < kChartCount; ++i) {
    const SectionalChart& chart = kSectionalCharts[static_cast<std::size_t>(i)];
    const Real north = chart.northLat;
    const Real south = ChartSouth(chart);
    const Real west = ChartWest(chart);
    const Real east = ChartEast(chart);
    if (!(south <= lat && lat <= north && west <= lon && lon <= east)) continue;

    GridLocation where;
    where.chart = i + 1;
    // A target on the chart's south or east edge belongs to its last row or
    // column: counted on, it would name a cell past the chart or in the
    // next row.
    const std::int64_t column = Round(Int((lon - west) * kCellsPerDegree));
    where.columnIndex = static_cast<int>(std::min<std::int64_t>(column, chart.columns - 1));
    where.rowIndex = static_cast<int>(
        std::min<std::int64_t>(Round(Int((north - lat) * kCellsPerDegree)), chart.rows - 1));
    where.gridNumber =
        static_cast<std::uint16_t>(chart.columns * where.rowIndex + where.columnIndex + 1);
    // Three digits with leading zeros: the last three of grid number + 1000.
    where.gridLabel =
        std::string(chart.ident) + " " + FormatInt(where.gridNumber + 1000, 4).substr(1, 3);
    const CellEdges cell = ChartCellEdges(chart, where.rowIndex, where.columnIndex);
    where.cellNorth = cell.north;
    where.cellWest = cell.west;
    where.markColumn =
        static_cast<int>(Round((lon - where.cellWest) * kColumnsPerSevenDegrees / kSevenDegrees)) +
        kMarkOffset;
    // On the chart's east edge the target is on its last cell's east edge:
    // marked on the drawing's right border, not past it where only a colour
    // screen's blinking mark would show.
    if (column >= chart.columns) where.markColumn = std::min(where.markColumn, kDrawingWidth);
    where.markLine =
        static_cast<int>(Round((where.cellNorth - lat) * kLinesPerDegree)) + kMarkOffset;
    return where;
  }
  return std::nullopt;
}

CellEdges ChartCellEdges(const SectionalChart& chart, int rowIndex, int columnIndex) {
  CellEdges cell;
  cell.north = chart.northLat - rowIndex * kCellDegrees;
  cell.south = cell.north - kCellDegrees;
  cell.west = ChartWest(chart) + columnIndex * kCellDegrees;
  cell.east = cell.west + kCellDegrees;
  return cell;
}

std::optional<CellEdges> GridNumberEdges(const SectionalChart& chart, int gridNumber) {
  if (gridNumber < 1 || gridNumber > chart.columns * chart.rows) return std::nullopt;
  return ChartCellEdges(chart, (gridNumber - 1) / chart.columns, (gridNumber - 1) % chart.columns);
}

CellEdges QuarterEdges(const CellEdges& cell, char quarter) {
  if (quarter < 'A' || quarter > 'D') return cell;
  const int q = quarter - 'A';
  CellEdges edges = cell;
  if (q / 2 == 0) {
    edges.south = cell.north - kQuarterDegrees;
  } else {
    edges.north = cell.north - kQuarterDegrees;
  }
  if (q % 2 == 0) {
    edges.east = cell.west + kQuarterDegrees;
  } else {
    edges.west = cell.west + kQuarterDegrees;
  }
  return edges;
}

CellEdges LatticeCell(std::int64_t row, std::int64_t column, Real size) {
  CellEdges cell;
  cell.south = static_cast<Real>(row) * size;
  cell.north = cell.south + size;
  cell.west = static_cast<Real>(column) * size;
  cell.east = cell.west + size;
  return cell;
}

char QuarterOf(const SectionalChart& chart, Real lat, Real lon) {
  // The chart's south and east edges stay in its last row and column.
  const std::int64_t down = std::min<std::int64_t>(
      Round(Int((chart.northLat - lat) * kQuartersPerDegree)), 2 * chart.rows - 1);
  const std::int64_t across = std::min<std::int64_t>(
      Round(Int((lon - ChartWest(chart)) * kQuartersPerDegree)), 2 * chart.columns - 1);
  return static_cast<char>('A' + 2 * (down % 2) + across % 2);
}

namespace {

// One drawing line: left edge, 13 fill characters, middle, 13 fill, right edge.
std::string DrawingLine(char left, char fill, char middle, char right) {
  std::string line(1, left);
  line.append(kHalfWidth, fill);
  line += middle;
  line.append(kHalfWidth, fill);
  line += right;
  return line;
}

Drawing BuildDrawing() {
  Drawing lines;
  for (std::string& line : lines) line = DrawingLine('\xBA', ' ', '\xB3', '\xBA');
  lines[kTopLine] = DrawingLine('\xC9', '\xCD', '\xD1', '\xBB');
  lines[kMiddleLine] = DrawingLine('\xC7', '\xC4', '\xC5', '\xB6');
  lines[kBottomLine] = DrawingLine('\xC8', '\xCD', '\xCF', '\xBC');
  return lines;
}

}  // namespace

const Drawing& GridDrawing() {
  static const Drawing kDrawing = BuildDrawing();
  return kDrawing;
}

Drawing MarkedDrawing(int markLine, int markColumn) {
  Drawing lines = GridDrawing();
  if (markLine >= 1 && markLine <= kDrawingLines && markColumn >= 1 &&
      markColumn <= kDrawingWidth) {
    lines[static_cast<std::size_t>(markLine - 1)][static_cast<std::size_t>(markColumn - 1)] = 'X';
  }
  return lines;
}

}  // namespace kalderun
