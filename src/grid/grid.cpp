/*
 * Turns a latitude and longitude into a sectional chart, a grid number and a marked drawing of the
 * cell, and keeps the box that tells whether a target lies near the loaded data. LocateGrid ties
 * it together: FindGrid picks the chart and cell, MarkedDrawing puts the mark in a copy of the
 * shared drawing, and the result goes to the screen and, if wanted, the printer. Longitudes count
 * positive to the west, so a western edge is the larger number. The data box must be reset, grown
 * and widened in that order.
 */
#include "grid/grid.h"

#include <cstddef>

namespace kalderun {

// The order decides the answer, since charts overlap and FindGrid takes the first that holds the
// point: 35.9 north, 117 west lies on both Los Angeles and Las Vegas and goes to Los Angeles. The
// last two numbers are columns and rows of a quarter degree: Seattle spans 125 - 32 * 0.25 = 117
// and 49 - 18 * 0.25 = 44.5.
const std::array<SectionalChart, kChartCount> SectionalCharts = {{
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

// The limits start inside out, so that the first point sets all four. With no point at all the box
// holds nothing, even widened: south is then 998.75 and north 0.25.
void ResetDataBox(DataBox& box) {
  box.BoxNorth = 0;
  box.BoxSouth = 999;
  box.BoxWest = 0;
  box.BoxEast = 999;
}

// Four separate tests, not else-branches, because one point can move opposite edges at once, as
// the first one does.
void GrowDataBox(DataBox& box, Real lat, Real lon) {
  if (lat > box.BoxNorth) box.BoxNorth = lat;
  if (lat < box.BoxSouth) box.BoxSouth = lat;
  if (lon > box.BoxWest) box.BoxWest = lon;
  if (lon < box.BoxEast) box.BoxEast = lon;
}

void WidenDataBox(DataBox& box) {
  box.BoxNorth = box.BoxNorth + 0.25;
  box.BoxSouth = box.BoxSouth - 0.25;
  box.BoxEast = box.BoxEast - 0.25;
  box.BoxWest = box.BoxWest + 0.25;
}

bool InsideDataBox(const DataBox& box, Real lat, Real lon) {
  return box.BoxSouth <= lat && lat <= box.BoxNorth && box.BoxEast <= lon && lon <= box.BoxWest;
}

// Edges count as inside, so a point on the edge between two charts goes to the one earlier in the
// table.
std::optional<GridLocation> FindGrid(Real lat, Real lon) {
  for (int i = 0; i < kChartCount; ++i) {
    const SectionalChart& chart = SectionalCharts[static_cast<std::size_t>(i)];
    const Real north = chart.NorthLat;
    const Real south = north - chart.Rows * 0.25;
    const Real west = chart.WestLon;
    const Real east = west - chart.Columns * 0.25;
    if (!(south <= lat && lat <= north && east <= lon && lon <= west)) continue;

    GridLocation where;
    where.chart = i + 1;
    // A target on the south or east edge gets the index Rows or Columns.
    where.columnIndex = static_cast<int>(Round(Int((west - lon) * 4)));
    where.rowIndex = static_cast<int>(Round(Int((north - lat) * 4)));
    where.gridNumber =
        static_cast<std::uint16_t>(chart.Columns * where.rowIndex + where.columnIndex + 1);
    // Three digits with leading zeros: the last three of grid number + 1000.
    where.GridLabel =
        std::string(chart.Ident) + " " + FormatInt(where.gridNumber + 1000, 4).substr(1, 3);
    where.cellNorth = north - where.rowIndex * 0.25;
    where.cellWest = west - where.columnIndex * 0.25;
    // One drawing line is a minute of latitude, one character 7/780 degree
    // of longitude; the frame takes line and column 1.
    where.markColumn = static_cast<int>(Round((where.cellWest - lon) * 780 / 7)) + 2;
    where.markLine = static_cast<int>(Round((where.cellNorth - lat) * 60)) + 2;
    return where;
  }
  return std::nullopt;
}

namespace {

// The characters are single bytes of the PC's code page 437, so a string index is a screen column:
// 1 + 13 + 1 + 13 + 1 = 29 on every line.
std::array<std::string, 17> BuildDrawing() {
  const std::string bar13(13, '\xCD');
  const std::string thin13(13, '\xC4');
  const std::string blank13(13, ' ');
  std::array<std::string, 17> lines;
  for (std::string& line : lines) line = "\xBA" + blank13 + "\xB3" + blank13 + "\xBA";
  lines[0] = "\xC9" + bar13 + "\xD1" + bar13 + "\xBB";
  lines[8] = "\xC7" + thin13 + "\xC5" + thin13 + "\xB6";
  lines[16] = "\xC8" + bar13 + "\xCF" + bar13 + "\xBC";
  return lines;
}

constexpr int kDrawingWidth = 29;
constexpr std::size_t kPrinterField = 49;

}  // namespace

const std::array<std::string, 17>& GridDrawing() {
  static const std::array<std::string, 17> drawing = BuildDrawing();
  return drawing;
}

std::array<std::string, 17> MarkedDrawing(int markLine, int markColumn) {
  std::array<std::string, 17> lines = GridDrawing();
  // Near the cell's east edge markColumn can be 30, one past the drawing; then no X is put in.
  if (markLine >= 1 && markLine <= 17 && markColumn >= 1 && markColumn <= kDrawingWidth) {
    lines[static_cast<std::size_t>(markLine - 1)][static_cast<std::size_t>(markColumn - 1)] = 'X';
  }
  return lines;
}

bool LocateGrid(Platform& pc, const Settings& settings, const Target& target, const DataBox& box) {
  pc.WriteLineEnd();
  pc.WriteLineEnd();
  if (settings.PrintLog) pc.PrinterWrite("\n\n");

  const std::optional<GridLocation> where = FindGrid(target.TargetLat, target.TargetLon);
  if (!where) {
    const std::string message = "Coordinates are not located within the continental United States.";
    pc.WriteText(message);
    pc.WriteLineEnd();
    if (settings.PrintLog) pc.PrinterWrite(message + "\n");
    // Returns before the screen is cleared, so the message stays below what was already there.
    return false;
  }
  const SectionalChart& chart = SectionalCharts[static_cast<std::size_t>(where->chart - 1)];
  const bool inDataBox = InsideDataBox(box, target.TargetLat, target.TargetLon);

  if (settings.ColorDisplay) {
    pc.SetTextColor(1);
    pc.SetTextBackground(7);
  }
  pc.ClearScreen();
  pc.WriteLineEnd();
  const std::string sentence =
      std::string("Coordinates are located on the ") + chart.Name + " sectional, grid number ";
  pc.WriteText(" " + sentence);
  if (settings.PrintLog) pc.PrinterWrite(sentence);

  pc.WriteText(where->GridLabel);
  pc.WriteLineEnd();
  pc.WriteLineEnd();
  if (settings.ColorDisplay) {
    pc.SetTextColor(0);
    pc.SetTextBackground(2);
  }
  if (settings.PrintLog) pc.PrinterWrite(where->GridLabel + "\n\n");

  const std::array<std::string, 17> lines = MarkedDrawing(where->markLine, where->markColumn);
  for (int j = 1; j <= 17; ++j) {
    const std::string& text = lines[static_cast<std::size_t>(j - 1)];
    // The drawing fills columns 2 to 30 of rows 4 to 20.
    pc.MoveCursor(2, j + 3);
    pc.WriteText(text);
    pc.WriteLineEnd();
    if (settings.PrintLog) {
      // Right-aligned in 49 characters, 20 blanks before the 29. A drawing wider than the field
      // would make the unsigned subtraction wrap.
      pc.PrinterWrite(std::string(kPrinterField - text.size(), ' ') + text + "\n");
    }
  }
  if (settings.ColorDisplay) {
    // A blinking mark over the one in the drawing (or just right of it).
    pc.SetTextColor(140);
    pc.MoveCursor(where->markColumn + 1, where->markLine + 3);
    pc.WriteText("X");
  }
  Siren(pc);
  if (settings.ColorDisplay) {
    pc.SetTextColor(1);
    pc.SetTextBackground(7);
  }
  pc.MoveCursor(1, 25);
  if (settings.PrintLog) pc.PrinterWrite("\n\n\n\n\n");
  return inDataBox;
}

}  // namespace kalderun
