// The chart table, the search for a target's chart and cell with the mark
// inside the drawing, the drawing itself and the data box.
#include "calc/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "calc/cp437.h"

namespace kalderun {
namespace {

// Longitudes in the tables below are written west positive, as the charts
// print them; FindGrid takes them east positive.
struct LocateCase {
  const char* what;
  Real lat, lon;
  // Three letters of chart ident, a space and the grid number padded to three digits; the test
  // takes the label apart by these positions.
  const char* label;  // nullptr: on no chart
  // Both count from 0, from the chart's north-west corner, while the grid number counts from 1
  // along the rows: ORD has 32 columns, so row 9, column 20 is 32 x 9 + 20 + 1 = 309.
  int rowIndex, columnIndex;
  int markLine, markColumn;
  Real cellNorth, cellWest;  // the cell's north-west corner
};

// Besides ordinary points, the cases pin down ties. Where charts touch or overlap the one listed
// first wins, so 34, 115.5 is on LOS ANGELES although PHOENIX covers it too, and only south of 32
// does PHOENIX get that longitude.
TEST(FindGrid, Cases) {
  const LocateCase cases[] = {
      {"Chicago example", 41 + 40.0 / 60, 87 + 50.0 / 60, "ORD 309", 9, 20, 7, 21, 41.75, 88},
      // A chart's south and east edges belong to its last row and column;
      // on the east edge the mark stands on the drawing's right border
      // (column 29), not past it.
      {"on the boundary of two charts, first listed", 44.5, 120, "SEA 565", 17, 20, 17, 2, 44.75,
       120},
      {"chart's east edge: the row's last cell", 46, 117, "SEA 416", 12, 31, 2, 29, 46, 117.25},
      {"chart's south-east corner", 44.5, 117, "SEA 576", 17, 31, 17, 29, 44.75, 117.25},
      {"ORD's south-east corner", 40, 85, "ORD 512", 15, 31, 17, 29, 40.25, 85.25},
      {"ORD's east edge", 41, 85, "ORD 416", 12, 31, 2, 29, 41, 85.25},
      {"three digits with leading zeros", 48.9, 123.9, "SEA 005", 0, 4, 8, 13, 49, 124},
      {"cell's north-west corner", 41.75, 88, "ORD 309", 9, 20, 2, 2, 41.75, 88},
      {"last 0.0032 degree before the cell's east edge", 41.7, 87.7531, "ORD 309", 9, 20, 5, 30,
       41.75, 88},
      {"mark on the right border", 41.7, 87.76, "ORD 309", 9, 20, 5, 29, 41.75, 88},
      {"half a minute above the cell's south edge", 41.505, 87.9, "ORD 309", 9, 20, 17, 13, 41.75,
       88},
      {"SAN FRANCISCO's east edge is LAS VEGAS' west edge", 38, 118, "SFO 252", 8, 27, 2, 29, 38,
       118.25},
      {"just east of it", 38, 117.9, "LAS 225", 8, 0, 2, 13, 38, 118},
      {"PHOENIX inside LOS ANGELES' longitudes", 34, 115.5, "LAX 233", 8, 24, 2, 2, 34, 115.5},
      {"PHOENIX south of LOS ANGELES", 31.5, 115.5, "PHX 479", 17, 2, 2, 2, 31.5, 115.5},
      {"on no chart", 30, 120, nullptr, 0, 0, 0, 0, 0, 0},
      {"north of every chart", 49.001, 100, nullptr, 0, 0, 0, 0, 0, 0},
  };
  for (const LocateCase& c : cases) {
    // The sign turns the table's west-positive longitude into the east-positive one FindGrid
    // takes; cellWest is turned back the same way below.
    const std::optional<GridLocation> g = FindGrid(c.lat, -c.lon);
    // A case on no chart has to stop here, because the checks below read the label through its
    // pointer.
    if (c.label == nullptr) {
      EXPECT_FALSE(g.has_value()) << c.what;
      continue;
    }
    ASSERT_TRUE(g.has_value()) << c.what;
    EXPECT_EQ(g->gridLabel, c.label) << c.what;
    // chart counts from 1 and the table from 0, hence the - 1.
    EXPECT_EQ(std::string(kSectionalCharts[static_cast<std::size_t>(g->chart - 1)].ident),
              std::string(c.label, 3))
        << c.what;
    // Skips the ident and the space, so "SEA 005" is compared as 5.
    EXPECT_EQ(g->gridNumber, std::stoi(c.label + 4)) << c.what;
    EXPECT_EQ(g->rowIndex, c.rowIndex) << c.what;
    EXPECT_EQ(g->columnIndex, c.columnIndex) << c.what;
    EXPECT_EQ(g->markLine, c.markLine) << c.what;
    EXPECT_EQ(g->markColumn, c.markColumn) << c.what;
    // Cell corners are multiples of a quarter degree, which a double holds exactly, so no
    // tolerance is needed.
    EXPECT_EQ(g->cellNorth, c.cellNorth) << c.what;
    EXPECT_EQ(g->cellWest, -c.cellWest) << c.what;
  }
}

// The table as printed, with the south and east edges derived from it.
struct ChartRow {
  const char* ident;
  const char* name;
  Real north, west;
  // Counts of quarter-degree cells, which fix the other two edges: SEA has 18 rows, so its south
  // edge is 49 - 18 / 4 = 44.5, and 32 columns, so its east edge is 125 - 32 / 4 = 117.
  int columns, rows;
  Real south, east;
};
// The order of the rows matters as much as their figures: FirstChartByTable returns the first
// match, and neighbours share edges or overlap, as LAX and PHX do between 115 and 116 west. Moving
// a row changes which chart owns such points.
const ChartRow kTable[kChartCount] = {
    {"SEA", "SEATTLE", 49, 125, 32, 18, 44.5, 117},
    {"LMT", "KLAMATH FALLS", 44.5, 125, 32, 18, 40, 117},
    {"SFO", "SAN FRANCISCO", 40, 125, 28, 16, 36, 118},
    {"LAX", "LOS ANGELES", 36, 121.5, 26, 16, 32, 115},
    {"GTF", "GREAT FALLS", 49, 117, 32, 18, 44.5, 109},
    {"SLC", "SALT LAKE CITY", 44.5, 117, 32, 18, 40, 109},
    {"LAS", "LAS VEGAS", 40, 118, 28, 17, 35.75, 111},
    {"PHX", "PHOENIX", 35.75, 116, 28, 18, 31.25, 109},
    {"BIL", "BILLINGS", 49, 109, 32, 18, 44.5, 101},
    {"CYS", "CHEYENNE", 44.5, 109, 32, 18, 40, 101},
    {"DEN", "DENVER", 40, 111, 28, 17, 35.75, 104},
    {"ABQ", "ALBUQUERQUE", 36, 109, 28, 16, 32, 102},
    {"ELP", "EL PASO", 32, 109, 24, 16, 28, 103},
    {"MSP", "TWIN CITIES", 49, 101, 32, 18, 44.5, 93},
    {"OMA", "OMAHA", 44.5, 101, 32, 18, 40, 93},
    {"ICT", "WICHITA", 40, 104, 28, 16, 36, 97},
    {"GSW", "DALLAS - FT WORT", 36, 102, 28, 16, 32, 95},
    {"SAT", "SAN ANTONIO", 32, 103, 24, 16, 28, 97},
    {"BRO", "BROWNSVILLE", 28, 103, 24, 16, 24, 97},
    {"GRB", "GREEN BAY", 48.25, 93, 32, 17, 44, 85},
    {"ORD", "CHICAGO", 44, 93, 32, 16, 40, 85},
    {"MKC", "KANSAS CITY", 40, 97, 28, 16, 36, 90},
    {"STL", "ST LOUIS", 40, 91, 28, 16, 36, 84},
    {"MEM", "MEMPHIS", 36, 95, 28, 16, 32, 88},
    {"HOU", "HOUSTON", 32, 97, 24, 16, 28, 91},
    {"LHN", "LAKE HURON", 48, 85, 32, 16, 44, 77},
    {"DET", "DETROIT", 44, 85, 32, 16, 40, 77},
    {"LUK", "CINCINNATI", 40, 85, 28, 16, 36, 78},
    {"ATL", "ATLANTA", 36, 88, 28, 16, 32, 81},
    {"MSY", "NEW ORLEANS", 32, 91, 24, 16, 28, 85},
    {"MON", "MONTREAL", 48, 77, 32, 16, 44, 69},
    {"NYC", "NEW YORK", 44, 77, 32, 16, 40, 69},
    {"DCA", "WASHINGTON", 40, 79, 28, 16, 36, 72},
    {"CLT", "CHARLOTTE", 36, 81, 24, 16, 32, 75},
    {"JAX", "JACKSONVILLE", 32, 85, 24, 16, 28, 79},
    {"MIA", "MIAMI", 28, 83, 24, 16, 24, 77},
    {"HFX", "HALIFAX", 48, 69, 32, 16, 44, 61},
};

// The first chart of the printed table whose edges (derived columns) hold
// the point, 1-based; 0 for none.
int FirstChartByTable(Real lat, Real lon) {
  // A plain scan that serves as the reference for FindGrid. All four edges are included, so 44.5,
  // 120 lies on both SEA and LMT and gives 1, for SEA. Longitudes are west positive here, which is
  // why east is the lower bound.
  for (int i = 0; i < kChartCount; ++i) {
    const ChartRow& r = kTable[i];
    if (r.south <= lat && lat <= r.north && r.east <= lon && lon <= r.west) return i + 1;
  }
  return 0;
}

TEST(SectionalCharts, StoredAsPrinted) {
  for (int i = 0; i < kChartCount; ++i) {
    const SectionalChart& c = kSectionalCharts[static_cast<std::size_t>(i)];
    const ChartRow& r = kTable[i];
    EXPECT_STREQ(c.ident, r.ident) << i + 1;
    EXPECT_STREQ(c.name, r.name) << i + 1;
    // Names are limited to 16 characters, which is why "DALLAS - FT WORTH", with 17, is stored
    // without its last letter.
    EXPECT_LE(std::strlen(c.name), 16u) << i + 1;
    EXPECT_EQ(c.northLat, r.north) << i + 1;
    EXPECT_EQ(c.westLon, r.west) << i + 1;
    EXPECT_EQ(c.columns, r.columns) << i + 1;
    EXPECT_EQ(c.rows, r.rows) << i + 1;
  }
  EXPECT_STREQ(kSectionalCharts[16].name, "DALLAS - FT WORT");
}

// Every chart's corners, centre and surroundings against the derived edges:
// the corner cells are numbered 1, Columns, Columns x (Rows - 1) + 1 and
// Columns x Rows, the south-east corner itself is in the last cell, and a
// point just outside an edge is not on the chart.
TEST(SectionalCharts, CornersAndCentresMatchTheDerivedEdges) {
  // Moves a probe off an edge by far less than a cell's quarter degree, so it stays in the corner
  // cell or only just leaves the chart.
  constexpr Real kIn = 1e-6;
  int ownCorners = 0;
  for (int i = 0; i < kChartCount; ++i) {
    const ChartRow& r = kTable[i];
    // Worked out from the edges, not read from the row's own counts, so a wrong derived edge shows
    // up as a wrong corner number. The products are whole numbers, so the cast drops nothing.
    const int columns = static_cast<int>((r.west - r.east) * 4);
    const int rows = static_cast<int>((r.north - r.south) * 4);
    // The 0.01 takes the centre off the cell lines: SEA's true centre, 46.75, 121, is a corner
    // where four cells meet.
    const Real midLat = (r.north + r.south) / 2 + 0.01;
    const Real midLon = (r.west + r.east) / 2 + 0.01;
    struct Probe {
      const char* where;
      Real lat, lon;
      int grid;  // when the chart is the first to hold the point; 0: not checked
    };
    // For SEA, with 32 columns and 18 rows, the corner numbers are 1, 32, 32 x 17 + 1 = 545 and
    // 576.
    const Probe inside[] = {
        {"north-west", r.north - kIn, r.west - kIn, 1},
        {"north-east", r.north - kIn, r.east + kIn, columns},
        {"south-west", r.south + kIn, r.west - kIn, columns * (rows - 1) + 1},
        {"south-east", r.south + kIn, r.east + kIn, columns * rows},
        {"south-east corner", r.south, r.east, columns * rows},
        {"south-west corner", r.south, r.west, columns * (rows - 1) + 1},
        {"north-east corner", r.north, r.east, columns},
        {"north-west corner", r.north, r.west, 1},
        {"centre", midLat, midLon, 0},
    };
    for (const Probe& p : inside) {
      const int expected = FirstChartByTable(p.lat, p.lon);
      ASSERT_NE(expected, 0) << r.ident << " " << p.where;
      const std::optional<GridLocation> g = FindGrid(p.lat, -p.lon);
      ASSERT_TRUE(g.has_value()) << r.ident << " " << p.where;
      EXPECT_EQ(g->chart, expected) << r.ident << " " << p.where;
      // The number holds only on the chart's own grid. LMT's north-east corner, 44.5, 117, is
      // found on SEA as cell 576, not on LMT as cell 32, so it is left out of the check and the
      // count.
      if (expected == i + 1 && p.grid != 0) {
        EXPECT_EQ(g->gridNumber, p.grid) << r.ident << " " << p.where;
        ++ownCorners;
      }
    }
    const Probe outside[] = {
        {"north of", r.north + kIn, midLon, 0},
        {"south of", r.south - kIn, midLon, 0},
        {"west of", midLat, r.west + kIn, 0},
        {"east of", midLat, r.east - kIn, 0},
    };
    for (const Probe& p : outside) {
      const std::optional<GridLocation> g = FindGrid(p.lat, -p.lon);
      const int expected = FirstChartByTable(p.lat, p.lon);
      // A point just outside may still lie on a neighbour: south of SEA is LMT, while north of SEA
      // there is no chart and FindGrid has to return nothing.
      EXPECT_NE(expected, i + 1) << r.ident << " " << p.where;
      if (expected == 0) {
        EXPECT_FALSE(g.has_value()) << r.ident << " " << p.where;
      } else {
        ASSERT_TRUE(g.has_value()) << r.ident << " " << p.where;
        EXPECT_EQ(g->chart, expected) << r.ident << " " << p.where;
      }
    }
  }
  // Most corners belong to their own chart; the rest went to an earlier one.
  EXPECT_GT(ownCorners, 3 * kChartCount);
}

// Every cell of every chart, found three ways (by row and column, by grid
// number, on the lattice through 0, 0), and each quarter: its centre is
// inside the cell and in the quarter QuarterOf names, and it is the cell
// of the eighth-degree lattice at its corner.
TEST(CellArithmetic, ChartCellsQuartersAndCentresAgree) {
  // Exact comparison works because the edges are multiples of an eighth of a degree, which doubles
  // hold without rounding.
  const auto same = [](const CellEdges& a, const CellEdges& b) {
    return a.north == b.north && a.south == b.south && a.west == b.west && a.east == b.east;
  };
  for (const SectionalChart& chart : kSectionalCharts) {
    for (int row = 0; row < chart.rows; ++row) {
      for (int column = 0; column < chart.columns; ++column) {
        const CellEdges cell = ChartCellEdges(chart, row, column);
        const std::string where =
            std::string(chart.ident) + " " + std::to_string(chart.columns * row + column + 1);
        ASSERT_TRUE(same(*GridNumberEdges(chart, chart.columns * row + column + 1), cell)) << where;
        // Lattice indices are the south and west edges counted in cells from 0, 0: the cell with
        // south 41.5 and west -88 is 166, -352. lround picks the nearest whole index, also for
        // negative values, where a cast would cut towards zero.
        ASSERT_TRUE(same(LatticeCell(std::lround(cell.south / kCellDegrees),
                                     std::lround(cell.west / kCellDegrees), kCellDegrees),
                         cell))
            << where;
        const GeoPoint centre = CellCentre(cell);
        // The centre is half a cell, one eighth of a degree, from the south and west edges, the
        // same length as a quarter's side.
        ASSERT_EQ(centre.lat, cell.south + kQuarterDegrees) << where;
        ASSERT_EQ(centre.lon, cell.west + kQuarterDegrees) << where;
        for (const char quarter : {'A', 'B', 'C', 'D'}) {
          const CellEdges q = QuarterEdges(cell, quarter);
          ASSERT_TRUE(same(LatticeCell(std::lround(q.south / kQuarterDegrees),
                                       std::lround(q.west / kQuarterDegrees), kQuarterDegrees),
                           q))
              << where << quarter;
          const GeoPoint mid = CellCentre(q);
          // A quarter's centre is a sixteenth of a degree from its nearest edges, so it lies
          // strictly inside the cell and belongs to one quarter only.
          ASSERT_TRUE(cell.south < mid.lat && mid.lat < cell.north && cell.west < mid.lon &&
                      mid.lon < cell.east)
              << where << quarter;
          // Closes the circle: QuarterOf, given only the chart and a point, has to name the letter
          // QuarterEdges started from.
          ASSERT_EQ(QuarterOf(chart, mid.lat, mid.lon), quarter) << where << quarter;
        }
      }
    }
  }
}

// The indices name the south-west corner even below zero: row -1 runs from -0.25 up to 0. In
// eighths, 333 x 0.125 = 41.625 and -703 x 0.125 = -87.875.
TEST(CellArithmetic, LatticeCellsSouthAndWestOfTheOrigin) {
  const CellEdges cell = LatticeCell(-1, -352, kCellDegrees);
  EXPECT_EQ(cell.north, 0);
  EXPECT_EQ(cell.south, -0.25);
  EXPECT_EQ(cell.west, -88);
  EXPECT_EQ(cell.east, -87.75);
  const CellEdges quarter = LatticeCell(333, -703, kQuarterDegrees);
  EXPECT_EQ(quarter.south, 41.625);
  EXPECT_EQ(quarter.north, 41.75);
  EXPECT_EQ(quarter.west, -87.875);
  EXPECT_EQ(quarter.east, -87.75);
  EXPECT_EQ(CellCentre(quarter).lat, 41.6875);
  EXPECT_EQ(CellCentre(quarter).lon, -87.8125);
}

TEST(GridDrawing, LinesInCodePage437) {
  const std::array<std::string, 17>& d = GridDrawing();
  // In code page 437 each character is one byte, so the size is the width in columns: two borders,
  // the middle line and 13 places on either side of it make 29.
  for (const std::string& line : d) EXPECT_EQ(line.size(), 29u);
  EXPECT_EQ(Cp437ToUtf8(d[0]), "╔═════════════╤═════════════╗");
  EXPECT_EQ(Cp437ToUtf8(d[8]), "╟─────────────┼─────────────╢");
  EXPECT_EQ(Cp437ToUtf8(d[16]), "╚═════════════╧═════════════╝");
  // Index 8, the middle rule, is left out, as are the borders at 0 and 16.
  for (int j : {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15}) {
    EXPECT_EQ(Cp437ToUtf8(d[static_cast<std::size_t>(j)]), "║             │             ║")
        << "line " << j + 1;
  }
  // Checks the raw bytes as well, so that this line does not depend on Cp437ToUtf8 being right.
  EXPECT_EQ(d[0], std::string("\xC9") + std::string(13, '\xCD') + "\xD1" + std::string(13, '\xCD') +
                      "\xBB");
}

// Line and column count from 1, as FindGrid gives them: 7, 21 changes byte 20 of m[6]. Column 30,
// which FindGrid can return, has to leave the drawing unmarked.
TEST(GridDrawing, MarkedReplacesOneCharacter) {
  std::array<std::string, 17> m = MarkedDrawing(7, 21);
  EXPECT_EQ(Cp437ToUtf8(m[6]), "║             │     X       ║");
  // With the marked line put back, equality with the plain drawing shows that no other line was
  // touched.
  m[6] = GridDrawing()[6];
  EXPECT_EQ(m, GridDrawing());

  // On the frame: the bottom border and the right border.
  EXPECT_EQ(Cp437ToUtf8(MarkedDrawing(17, 13)[16]), "╚═══════════X═╧═════════════╝");
  EXPECT_EQ(Cp437ToUtf8(MarkedDrawing(5, 29)[4]), "║             │             X");
  EXPECT_EQ(Cp437ToUtf8(MarkedDrawing(9, 15)[8]), "╟─────────────X─────────────╢");
  // Past the drawing: nothing changes.
  EXPECT_EQ(MarkedDrawing(5, 30), GridDrawing());
}

TEST(DataBox, ResetGrowWiden) {
  // The fields are north, south, west, east; the values are arbitrary, to show that the reset
  // overwrites each one.
  DataBox box{1, 2, 3, 4};
  ResetDataBox(box);
  // An inside-out box, so that the first point sets all four edges: 41.5 is above 0 and below 999,
  // -87.75 is below 0 and above -999. This relies on latitudes north of the equator and longitudes
  // west of Greenwich.
  EXPECT_EQ(box.boxNorth, 0);
  EXPECT_EQ(box.boxSouth, 999);
  EXPECT_EQ(box.boxWest, 0);
  EXPECT_EQ(box.boxEast, -999);

  GrowDataBox(box, 41.5, -87.75);
  EXPECT_EQ(box.boxNorth, 41.5);
  EXPECT_EQ(box.boxSouth, 41.5);
  EXPECT_EQ(box.boxWest, -87.75);
  EXPECT_EQ(box.boxEast, -87.75);
  GrowDataBox(box, 42.25, -88.5);
  GrowDataBox(box, 40.75, -86.25);
  GrowDataBox(box, 41, -87);  // inside: no change
  EXPECT_EQ(box.boxNorth, 42.25);
  EXPECT_EQ(box.boxSouth, 40.75);
  EXPECT_EQ(box.boxWest, -88.5);
  EXPECT_EQ(box.boxEast, -86.25);

  // Moves each edge outwards by a quarter degree; east goes from -86.25 to -86, since longitudes
  // are east positive here.
  WidenDataBox(box);
  EXPECT_EQ(box.boxNorth, 42.5);
  EXPECT_EQ(box.boxSouth, 40.5);
  EXPECT_EQ(box.boxWest, -88.75);
  EXPECT_EQ(box.boxEast, -86);
}

TEST(DataBox, InsideWithEdgesIncluded) {
  const DataBox box{42.5, 40.5, -88.75, -86};
  EXPECT_TRUE(InsideDataBox(box, 41, -87));
  EXPECT_TRUE(InsideDataBox(box, 42.5, -86));
  EXPECT_TRUE(InsideDataBox(box, 40.5, -88.75));
  // There is no tolerance at the edges: a ten-millionth of a degree beyond one is already outside.
  EXPECT_FALSE(InsideDataBox(box, 42.5000001, -87));
  EXPECT_FALSE(InsideDataBox(box, 40.4999999, -87));
  EXPECT_FALSE(InsideDataBox(box, 41, -88.7500001));
  EXPECT_FALSE(InsideDataBox(box, 41, -85.9999999));
}

// Widening an empty box leaves it inside out: a latitude would have to be at most 0.25 and at
// least 998.75.
TEST(DataBox, NothingLoadedHoldsNoTarget) {
  DataBox box;
  ResetDataBox(box);
  WidenDataBox(box);
  EXPECT_EQ(box.boxNorth, 0.25);
  EXPECT_EQ(box.boxSouth, 998.75);
  EXPECT_EQ(box.boxWest, -0.25);
  EXPECT_EQ(box.boxEast, -998.75);
  EXPECT_FALSE(InsideDataBox(box, 41.6667, -87.8333));
  // This point is within the widened north and west edges, so it is the south and east edges that
  // keep it out.
  EXPECT_FALSE(InsideDataBox(box, 0.1, -0.1));
}

}  // namespace
}  // namespace kalderun
