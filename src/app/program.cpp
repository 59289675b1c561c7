/*
 * Runs the interactive session on a Platform, from the credits through the start-up questions to
 * the loop over targets. RunProgram owns the one ProgramState; SetUpOptions fills its settings,
 * data tables and data box, which the locating and report steps of each round then read.
 * Command-line parameters are applied first, and questions cover what they leave open. Every way
 * out goes through Quit, which needs the keyboard flags that RunProgram saved at the start.
 */
#include "app/program.h"

#include "reports/reports.h"

namespace kalderun {

namespace {

constexpr std::uint8_t kNumLock = 0x20;

}  // namespace

// Gives back the saved keyboard flags before either exit. An empty message is the normal end:
// bright white on black, a cleared screen and code 0. Any other message is framed and ends with
// code 1. Both paths rely on Exit not returning.
[[noreturn]] void Quit(Platform& pc, const ProgramState& state, std::string_view message) {
  pc.WriteKeyboardFlags(state.SavedKeyboardFlags);
  if (message.empty()) {
    pc.SetTextColor(15);
    pc.SetTextBackground(0);
    pc.ClearScreen();
    pc.Exit(0);
  }
  pc.Exit(1, ShowFramedMessage(pc, message));
}

void ShowCredits(Platform& pc) {
  pc.SetTextColor(11);
  pc.SetTextBackground(0);
  pc.ClearScreen();
  SetCursorVisible(pc, false);
  const std::string lines[] = {
      std::string("KALDERUN  version ") + KALDERUN_VERSION,
      "Sectional chart grid locator",
      "with VOR and airport reports",
      "An aid to flight planning only: it is not a means of navigation.",
      "Check every result against current charts and publications.",
      "Station and airport data: public-domain open data, no warranty",
      "of accuracy or fitness for use. See data/README.md.",
  };
  const int indents[] = {15, 30, 30, 15, 15, 15, 15};
  // Runs parallel to lines and indents, and the loop bound 7 must match all three. The 7 blank
  // lines and 7 text lines fill 14 rows.
  const int blankLinesBefore[] = {3, 0, 0, 3, 0, 1, 0};
  for (int i = 0; i < 7; ++i) {
    for (int b = 0; b < blankLinesBefore[i]; ++b) pc.WriteLineEnd();
    pc.WriteText(Spaces(indents[i]) + lines[i]);
    pc.WriteLineEnd();
  }
  // Ten seconds to read the notice, with the cursor hidden until the wait is over.
  pc.WaitMs(10000);
  SetCursorVisible(pc, true);
  pc.ClearScreen();
}

namespace {

struct Unit {
  char letter;
  Real unitsPerDegree;
};
// A distance is degrees times this factor: 2 degrees are 120 nautical miles, 138.1 statute miles
// or 222.25 kilometres.
constexpr Unit kUnits[] = {{'N', 60}, {'S', 69.05}, {'K', 111.125}};

// Sets label and factor together so that they cannot disagree: 'K' gives "KM" and 111.125. A
// letter outside the table changes nothing.
void SetUnit(Settings& settings, char letter) {
  for (const Unit& u : kUnits) {
    if (u.letter == letter) {
      settings.UnitLabel = std::string(1, letter) + "M";
      settings.UnitsPerDegree = u.unitsPerDegree;
    }
  }
}

// Changes the codes of a to z and passes others through, so Enter and Escape can still be compared
// afterwards.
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
  // Stands until a key is accepted; SetUnit then replaces it.
  settings.UnitLabel = "?M";
  for (;;) {
    const int k = UpperKey(GetKey(pc));
    char letter = 0;
    if (k == 'N' || k == 'S' || k == 'K') letter = static_cast<char>(k);
    // Enter alone chooses statute miles.
    if (k == key::kEnter) letter = 'S';
    if (k == key::kEscape) Quit(pc, state, "");
    if (letter == 0) {
      // A wrong key rings the bell and waits again, without drawing the question anew.
      pc.WriteText("\a");
      continue;
    }
    SetUnit(settings, letter);
    pc.WriteText(settings.UnitLabel);
    return;
  }
}

// Repeats until the number lies in 1 to 99. Both prompt lines are written again each round, and
// clearing to the end of the line wipes the rejected answer.
void AskRadius(Platform& pc, Settings& settings) {
  for (;;) {
    WriteLineAt(pc, 10, 21, "Enter the maximum distance from the target for a landing area");
    pc.MoveCursor(10, 22);
    pc.WriteText("to be displayed.  (Must be an integer between 1 and 99.) -- ");
    pc.ClearToEndOfLine();
    const std::int32_t radius = ReadIntegerField(pc);
    if (radius >= 1 && radius <= 99) {
      settings.SearchRadius = static_cast<std::uint16_t>(radius);
      return;
    }
  }
}

// Accepts Y or N in either case; any other key, Escape included, brings the question back.
void AskPrinter(Platform& pc, Settings& settings) {
  int k = 0;
  do {
    pc.MoveCursor(10, 24);
    pc.WriteText("Do you want a printed record of your operations? ");
    pc.ClearToEndOfLine();
    k = UpperKey(GetKey(pc));
  } while (k != 'Y' && k != 'N');
  pc.WriteText(std::string(1, static_cast<char>(k)));
  settings.PrintLog = k == 'Y';
}

}  // namespace

// Loads the data before looking at the parameters, because which questions are asked depends on
// the files found.
void SetUpOptions(Platform& pc, ProgramState& state) {
  Settings& settings = state.settings;
  pc.SetTextColor(11);
  pc.SetTextBackground(0);
  pc.ClearScreen();
  pc.WriteLineEnd();
  // The box is reset before the loaders receive it and widened once after both, so the widening
  // applies to the finished box.
  ResetDataBox(state.box);
  for (auto load : {LoadVorData, LoadAirportData}) {
    const Result<Done> loaded = load(pc, state.data, state.box);
    // Quit does not return, so the code below runs only when both loads succeeded.
    if (!loaded) Quit(pc, state, loaded.reason());
  }
  WidenDataBox(state.box);
  if (settings.ColorDisplay) {
    pc.SetTextColor(15);
    pc.SetTextBackground(1);
  } else {
    pc.SetBlackAndWhiteMode();
  }
  ShowIntroduction(pc);
  pc.Present();  // before any message about the parameters

  const std::vector<std::string>& params = pc.Arguments();
  if (params.size() > 3) Quit(pc, state, "Invalid number of parameters.");
  bool unitGiven = false;
  bool radiusGiven = false;
  bool printerGiven = false;
  for (const std::string& param : params) {
    const std::string p = UpperStr(param);
    if (p == "S" || p == "N" || p == "K") {
      unitGiven = true;
      SetUnit(settings, p[0]);
    }
    if (p == "P+" || p == "P-") {
      printerGiven = true;
      settings.PrintLog = p == "P+";
    }
    // Stops at the first parameter that converts. One that does not leaves radius at 0, and that 0
    // is stored until a later parameter or AskRadius replaces it. For "S 25" the setting is 0,
    // then 25.
    if (!radiusGiven) {
      std::int32_t radius = 0;
      radiusGiven = ParseInteger(param, radius);
      settings.SearchRadius = static_cast<std::uint16_t>(radius);  // low 16 bits
    }
  }

  // The unit matters only with station or airport data, and the radius only with airport data, so
  // neither is asked for without them. The printer question needs no data.
  const bool anyData = state.data.VorDataPresent || state.data.AirportDataPresent;
  if (anyData && !unitGiven) AskUnit(pc, state);
  if (state.data.AirportDataPresent && !radiusGiven) AskRadius(pc, settings);
  if (!printerGiven) AskPrinter(pc, settings);
  // With all three given, no question holds the introduction on the screen, so a wait of seven
  // seconds does.
  if (unitGiven && radiusGiven && printerGiven) {
    SetCursorVisible(pc, false);
    pc.WaitMs(7000);
    SetCursorVisible(pc, true);
  }
  pc.ClearScreen();
}

[[noreturn]] void RunProgram(Platform& pc) {
  ProgramState state;
  // Saved before Num Lock is switched on; Quit writes this value back.
  state.SavedKeyboardFlags = pc.ReadKeyboardFlags();
  pc.WriteKeyboardFlags(static_cast<std::uint8_t>(state.SavedKeyboardFlags | kNumLock));
  state.settings.ColorDisplay = IsColourClass(DetectDisplayClass(pc));
  ShowCredits(pc);
  SetUpOptions(pc, state);
  for (;;) {
    EnterTarget(pc, state.settings, state.target);
    if (!state.target.TargetGiven) Quit(pc, state, "");
    SetCursorVisible(pc, false);
    // A target for which this is false gets no station or airport report, even when the tables are
    // loaded.
    state.InDataBox = LocateGrid(pc, state.settings, state.target, state.box);
    if (state.InDataBox && state.data.VorDataPresent) {
      ReportNearestVors(pc, state.settings, state.target, state.data);
    }
    if (state.InDataBox && state.data.AirportDataPresent) {
      ReportAirports(pc, state.settings, state.target, state.data);
    }
    pc.MoveCursor(2, 24);
    if (state.settings.ColorDisplay) {
      pc.SetTextColor(1);
      pc.SetTextBackground(7);
    }
    pc.WriteText("Press any key to continue (ESC to exit).....");
    const int k = GetKey(pc);
    // The cursor comes back before the key is judged, so it is visible both for the next target
    // and on leaving.
    SetCursorVisible(pc, true);
    if (k == key::kEscape) Quit(pc, state, "");
  }
}

std::string UsageText() {
  return "Usage: kalderun [S|N|K] [P+|P-] [RADIUS]\n"
         "\n"
         "Names the sectional chart and 15-minute grid cell of a target, and with\n"
         "VOR.DAT and AIRPORT.DAT in the current directory gives the three nearest\n"
         "VOR stations and the airports within RADIUS.\n"
         "\n"
         "  S, N, K   distance unit: statute miles, nautical miles, kilometres\n"
         "  P+, P-    printed record on or off\n"
         "  RADIUS    airport search radius (integer; $hex accepted)\n"
         "\n"
         "Parameters not given are asked for. At most three parameters.\n"
         "Environment: KALDERUN_PRINTER (file, or |command, for the printed record;\n"
         "default the file LPT1 in the current directory), NO_COLOR.\n"
         "Keys: Ctrl-C ends the program at once (exit code 255).\n";
}

std::string VersionText() {
  // Adjacent literals are joined at compile time, so KALDERUN_VERSION must be a string literal.
  return "kalderun " KALDERUN_VERSION "\n";
}

}  // namespace kalderun
