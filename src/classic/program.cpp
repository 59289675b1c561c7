/*
 * Drives a run from start-up to exit. RunProgram saves the keyboard flags, shows the credits and
 * has the options set up, then goes round once per target: entry, grid, then the reports whose
 * data file is present. One ProgramState carries settings, target and data between these steps,
 * and the loaders and start-up questions fill it before the loop begins. The exits coded here go
 * through Quit, which puts the saved keyboard flags back, so they must be saved before anything
 * that can call it.
 */
#include "classic/program.h"

#include <string>
#include <utility>

#include "classic/grid_screen.h"
#include "classic/report_screens.h"

namespace kalderun {

namespace {

// OR'ed into the flags byte by RunProgram, which leaves the other bits as they were; Quit writes
// the whole saved byte back.
constexpr std::uint8_t kNumLock = 0x20;

}  // namespace

// An empty message means a normal end: the screen is cleared to white on black and the exit code
// is 0. Any other message ends with code 1 and gives Exit both the framed text and the report
// line. Nothing returns after the first Exit, so the code relies on that call not coming back.
[[noreturn]] void Quit(Platform& pc, const ProgramState& state, std::string_view message,
                       std::string report) {
  pc.WriteKeyboardFlags(state.savedKeyboardFlags);
  if (message.empty()) {
    pc.SetTextColour(15);
    pc.SetTextBackground(0);
    pc.ClearScreen();
    pc.Exit(0);
  }
  if (report.empty()) report = "kalderun: " + std::string(message);
  pc.Exit(1, ShowFramedMessage(pc, message), std::move(report));
}

void ShowCredits(Platform& pc) {
  pc.SetTextColour(11);
  pc.SetTextBackground(0);
  pc.ClearScreen();
  SetCursorVisible(pc, false);
  const std::string lines[] = {
      std::string("KALDERUN  version ") + KALDERUN_VERSION,
      "Sectional chart grid locator",
      "with VOR and airport reports",
      "An aid to flight planning only: it is not a means of navigation.",
      "Check every result against current charts and publications.",
      "Station and airport data: public-domain open data, no warranty.",
      "See README.md beside the data; kalderun --data-path shows where.",
  };
  // This array, `lines` and `blankLinesBefore` run in parallel, and the loop bound 7 is their
  // common length; a new credit line needs an entry in all three and a new bound.
  const int indents[] = {15, 30, 30, 15, 15, 15, 15};
  const int blankLinesBefore[] = {3, 0, 0, 3, 0, 1, 0};
  for (int i = 0; i < 7; ++i) {
    for (int b = 0; b < blankLinesBefore[i]; ++b) pc.WriteLineEnd();
    pc.WriteText(Spaces(indents[i]) + lines[i]);
    pc.WriteLineEnd();
  }
  // A fixed ten-second pause that reads no key; the cursor is hidden for it and shown again
  // afterwards.
  pc.WaitMs(10000);
  SetCursorVisible(pc, true);
  pc.ClearScreen();
}

namespace {

// The label and the factor are set together because the reports compute distances with one and
// print them with the other.
void SetUnit(Settings& settings, const DistanceUnit& unit) {
  settings.unitLabel = UnitLabel(unit);
  settings.unitsPerDegree = unit.unitsPerDegree;
}

// Extended keys have 80h set, which puts them above 'z' (122), so they pass unchanged and cannot
// be mistaken for a letter. For 'n' the sum is 110 - 97 + 65 = 78, 'N'.
int UpperKey(int k) {
  return k >= 'a' && k <= 'z' ? k - 'a' + 'A' : k;
}

void WriteLineAt(Platform& pc, int column, int row, std::string_view text) {
  pc.MoveCursor(column, row);
  pc.WriteText(text);
  pc.WriteLineEnd();
}

void ShowIntroduction(Platform& pc) {
  pc.ClearScreen();
  WriteLineAt(pc, 24, 2, "KALDERUN");
  pc.MoveCursor(1, 5);
  const char* const lines[][2] = {
      {"         Given the latitude and longitude of a target, ", "this program"},
      {"         locates and displays the grid in which the ", "target is located."},
      {"", ""},
      {"         If the proper data files are present, it will ", "then calculate"},
      {"         the distance and bearing from the 3 closest ", "VOR's, and list"},
      {"         all airports within a specified radius of the target.", ""},
  };
  for (const auto& pair : lines) {
    pc.WriteText(pair[0]);
    pc.WriteText(pair[1]);
    pc.WriteLineEnd();
  }
}

void AskUnit(Platform& pc, ProgramState& state) {
  WriteLineAt(pc, 10, 15, "N = Nautical Miles");
  WriteLineAt(pc, 10, 16, "S = Statute Miles");
  WriteLineAt(pc, 10, 17, "K = Kilometers");
  pc.MoveCursor(10, 19);
  pc.WriteText("Enter the desired unit of measurement for distances -- ");
  Settings& settings = state.settings;
  // This label does not outlast the question: the loop ends only through SetUnit, which replaces
  // it, or through Quit.
  settings.unitLabel = "?M";
  for (;;) {
    const int k = UpperKey(GetKey(pc));
    std::optional<DistanceUnit> unit;
    if (k == 'N' || k == 'S' || k == 'K') unit = DistanceUnitFor(static_cast<char>(k));
    // Enter chooses statute miles, although Settings starts with nautical miles; that starting
    // value stays only when no unit is given and the question is not asked.
    if (k == key::kEnter) unit = kStatuteMiles;
    if (k == key::kEscape) Quit(pc, state, "");
    if (!unit) {
      pc.WriteText("\a");
      continue;
    }
    SetUnit(settings, *unit);
    pc.WriteText(settings.unitLabel);
    return;
  }
}

void AskRadius(Platform& pc, Settings& settings) {
  for (;;) {
    WriteLineAt(pc, 10, 21, "Enter the maximum distance from the target for a landing area");
    pc.MoveCursor(10, 22);
    pc.WriteText("to be displayed.  (Must be an integer between 1 and 99.) -- ");
    pc.ClearToEndOfLine();
    // Escape, an empty field and a number out of range for 32 bits all come back as 0, which fails
    // the test below and repeats the question. Only 1 to 99 gets through, so the cast to 16 bits
    // loses nothing.
    const std::int32_t radius = ReadIntegerField(pc);
    if (radius >= 1 && radius <= 99) {
      settings.searchRadius = static_cast<std::uint16_t>(radius);
      return;
    }
  }
}

void AskPrinter(Platform& pc, Settings& settings) {
  int k = 0;
  // Every round starts at the same position, so the question overwrites itself. Escape does not
  // leave here; only Y or N, in either case, does, and the key is echoed once accepted.
  do {
    pc.MoveCursor(10, 24);
    pc.WriteText("Do you want a printed record of your operations? ");
    pc.ClearToEndOfLine();
    k = UpperKey(GetKey(pc));
  } while (k != 'Y' && k != 'N');
  pc.WriteText(std::string(1, static_cast<char>(k)));
  settings.printLog = k == 'Y';
}

}  // namespace

void SetUpOptions(Platform& pc, ProgramState& state) {
  Settings& settings = state.settings;
  pc.SetTextColour(11);
  pc.SetTextBackground(0);
  pc.ClearScreen();
  pc.WriteLineEnd();
  // The box is reset before the loaders grow it point by point, and widened once after both have
  // run; resetting later would lose their points.
  ResetDataBox(state.box);
  for (auto load : {LoadVorData, LoadAirportData}) {
    const Result<Done> loaded = load(pc, state.data, state.box);
    if (!loaded) Quit(pc, state, loaded.reason());
  }
  WidenDataBox(state.box);
  if (settings.colourDisplay) {
    pc.SetTextColour(15);
    pc.SetTextBackground(1);
  } else {
    pc.SetBlackAndWhiteMode();
  }
  ShowIntroduction(pc);

  const Result<StartOptions> parsed = ParseParameters(pc.Arguments());
  if (!parsed) {
    // Quit clears the screen for its framed message, so the output is presented first.
    pc.Present();  // the introduction is seen before the message replaces it
    Quit(pc, state, parsed.reason(), ParameterCountText(pc.Arguments().size()));
  }
  const StartOptions& given = *parsed;
  // Only values that were given replace the settings; the others keep their defaults until a
  // question below fills them.
  if (given.unit) SetUnit(settings, *given.unit);
  if (given.printLog) settings.printLog = *given.printLog;
  if (given.searchRadius) settings.searchRadius = *given.searchRadius;
  const bool unitGiven = given.unit.has_value();
  const bool radiusGiven = given.searchRadius.has_value();
  const bool printerGiven = given.printLog.has_value();

  // The loaders must have run by now, since the files present decide the questions. Without either
  // file no distances are reported, so unit and radius are not asked for; the printer question
  // depends only on its parameter.
  const bool anyData = state.data.vorDataPresent || state.data.airportDataPresent;
  if (anyData && !unitGiven) AskUnit(pc, state);
  if (state.data.airportDataPresent && !radiusGiven) AskRadius(pc, settings);
  if (!printerGiven) AskPrinter(pc, settings);
  // With all three given no question holds the screen, so the pause leaves the introduction up for
  // seven seconds before it is cleared.
  if (unitGiven && radiusGiven && printerGiven) {
    SetCursorVisible(pc, false);
    pc.WaitMs(7000);
    SetCursorVisible(pc, true);
  }
  pc.ClearScreen();
}

[[noreturn]] void RunProgram(Platform& pc) {
  ProgramState state;
  state.savedKeyboardFlags = pc.ReadKeyboardFlags();
  pc.WriteKeyboardFlags(static_cast<std::uint8_t>(state.savedKeyboardFlags | kNumLock));
  state.settings.colourDisplay = IsColourClass(DetectDisplayClass(pc));
  ShowCredits(pc);
  SetUpOptions(pc, state);
  for (;;) {
    EnterTarget(pc, state.settings, state.target);
    // An entry that leaves targetGiven false is the way to end the program from the entry screen,
    // with exit code 0.
    if (!state.target.targetGiven) Quit(pc, state, "");
    SetCursorVisible(pc, false);
    // The result decides whether the reports run: a target outside the data box gets its grid but
    // no VOR or airport lists.
    state.inDataBox = LocateGrid(pc, state.settings, state.target, state.box);
    if (state.inDataBox && state.data.vorDataPresent) {
      ReportNearestVors(pc, state.settings, state.target, state.data);
    }
    if (state.inDataBox && state.data.airportDataPresent) {
      ReportAirports(pc, state.settings, state.target, state.data);
    }
    // Called once per target, with or without reports, after the last printer output for it.
    pc.PrinterEndOfTarget();
    pc.MoveCursor(2, 24);
    if (state.settings.colourDisplay) {
      pc.SetTextColour(1);
      pc.SetTextBackground(7);
    }
    pc.WriteText("Press any key to continue (ESC to exit).....");
    const int k = GetKey(pc);
    // Shown again before the Escape test, so the cursor is visible both on leaving and on the next
    // entry screen.
    SetCursorVisible(pc, true);
    if (k == key::kEscape) Quit(pc, state, "");
  }
}

}  // namespace kalderun
