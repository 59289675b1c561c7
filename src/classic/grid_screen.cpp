/*
 * Turns a target into a screen report, its text copied to the printer when the log is on. FindGrid
 * decides first: with no location, a message is written without clearing the screen and the work
 * ends. Otherwise one location supplies the sentence, the label and the mark's place in the
 * drawing.
 */
#include "classic/grid_screen.h"

#include <cstddef>
#include <string>

namespace kalderun {

namespace {

// The drawing is printed right-aligned in a field of 49 characters.
constexpr std::size_t kPrinterField = 49;

}  // namespace

bool LocateGrid(Platform& pc, const Settings& settings, const Target& target, const DataBox& box) {
  pc.WriteLineEnd();
  pc.WriteLineEnd();
  if (settings.printLog) pc.PrinterWrite("\n\n");

  const std::optional<GridLocation> where = FindGrid(target.targetLat, target.targetLon);
  if (!where) {
    const std::string message = "Coordinates are not located within the continental United States.";
    pc.WriteText(message);
    pc.WriteLineEnd();
    if (settings.printLog) pc.PrinterWrite(message + "\n");
    // A target on no chart gives the same false as one outside the data box.
    return false;
  }
  const SectionalChart& chart = kSectionalCharts[static_cast<std::size_t>(where->chart - 1)];
  const bool inDataBox = InsideDataBox(box, target.targetLat, target.targetLon);

  if (settings.colourDisplay) {
    pc.SetTextColour(1);
    pc.SetTextBackground(7);
  }
  pc.ClearScreen();
  pc.WriteLineEnd();
  const std::string sentence =
      std::string("Coordinates are located on the ") + chart.name + " sectional, grid number ";
  pc.WriteText(" " + sentence);
  // No line end here: the label printed further down finishes the line.
  if (settings.printLog) pc.PrinterWrite(sentence);

  pc.WriteText(where->gridLabel);
  pc.WriteLineEnd();
  pc.WriteLineEnd();
  if (settings.colourDisplay) {
    pc.SetTextColour(0);
    pc.SetTextBackground(2);
  }
  if (settings.printLog) pc.PrinterWrite(where->gridLabel + "\n\n");

  const Drawing lines = MarkedDrawing(where->markLine, where->markColumn);
  for (int j = 1; j <= kDrawingLines; ++j) {
    const std::string& text = lines[static_cast<std::size_t>(j - 1)];
    pc.MoveCursor(2, j + 3);
    pc.WriteText(text);
    pc.WriteLineEnd();
    if (settings.printLog) {
      // No line may exceed 49 characters, or the unsigned subtraction wraps to a huge count; a
      // line of 40 gets 9 spaces.
      pc.PrinterWrite(std::string(kPrinterField - text.size(), ' ') + text + "\n");
    }
  }
  if (settings.colourDisplay) {
    // A blinking mark over the one in the drawing (or just right of it).
    pc.SetTextColour(140);
    pc.MoveCursor(where->markColumn + 1, where->markLine + 3);
    pc.WriteText("X");
  }
  Siren(pc);
  if (settings.colourDisplay) {
    pc.SetTextColour(1);
    pc.SetTextBackground(7);
  }
  pc.MoveCursor(1, 25);
  if (settings.printLog) pc.PrinterWrite("\n\n\n\n\n");
  return inDataBox;
}

}  // namespace kalderun
