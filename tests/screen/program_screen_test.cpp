// The program as a whole against the scripted platform: start-up, the
// credits, the start-up options, the loop over targets and Quit.
#include <gtest/gtest.h>

#include "classic/program.h"
#include "support/scripted_platform.h"

namespace kalderun {
namespace {

using test::RunResult;
using test::RunUntilExit;
using test::ScriptedPlatform;

// One record in each file is enough for the tests that need data to be present. The two are set
// separately because the unit prompt needs only the first, while the radius prompt needs both.
constexpr char kVorDat[] = "ABC ALPHA,41,30,87,45\r\n";
constexpr char kAirportDat[] = "FIELD ONE,PLACE,41,30,0,87,45,0,\r\n";

// The program ends by throwing its exit, so the run is wrapped to turn that exit, or running out
// of scripted keys, into a result the tests can read.
RunResult RunWhole(ScriptedPlatform& pc) {
  return RunUntilExit([&] { RunProgram(pc); });
}

TEST(Program, EscapeAtTheFirstLatitudeEndsWithZeroAndRestoresTheKeyboardByte) {
  ScriptedPlatform pc;
  pc.SetKeyboardFlags(0x40);  // Caps Lock on, Num Lock off
  std::uint8_t flagsDuringRun = 0;
  // The callback runs at each key and overwrites the value, so what remains is the flag byte as it
  // stood at the last key, while the program was still running.
  pc.OnKey([&](ScriptedPlatform& p, std::size_t) { flagsDuringRun = p.KeyboardFlags(); });
  pc.AddKeys("n\x1b");  // printer prompt, then Escape at the latitude
  RunResult result = RunWhole(pc);
  EXPECT_FALSE(result.ranOut);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.epilogue, "");
  EXPECT_EQ(flagsDuringRun, 0x60);      // Num Lock switched on at start-up
  EXPECT_EQ(pc.KeyboardFlags(), 0x40);  // the whole saved byte written back
  // One write switches Num Lock on (0x40 | 0x20 = 0x60) and one puts the saved byte back. A third
  // would mean that something else touches the keyboard state.
  EXPECT_EQ(pc.KeyboardFlagWrites(), 2u);
  // Quit leaves a white-on-black empty screen.
  EXPECT_EQ(pc.Screen().Dump(), std::string(25, '\n'));
  EXPECT_EQ(pc.Screen().At(1, 1).attr, 0x0F);
}

// The credits screen as it stands during its ten seconds.
class CreditsProbe : public ScriptedPlatform {
 public:
  // This is a copy, not a reference: the credits are cleared before the call returns, and the
  // screen could not be examined afterwards.
  TextScreen during;
  bool cursorHidden = false;

 protected:
  // Only the ten-second wait is captured, and the copy is made before the wait is handed on. The
  // base must still be called, because the test also checks the elapsed time.
  void Sleep(unsigned ms) override {
    if (ms == 10000) {
      during = Screen();
      cursorHidden = !Screen().CursorVisible();
    }
    ScriptedPlatform::Sleep(ms);
  }
};

TEST(Program, CreditsLayout) {
  for (bool colour : {true, false}) {
    CreditsProbe pc;
    if (!colour) pc.SetMonochromeVga();
    ShowCredits(pc);
    EXPECT_TRUE(pc.cursorHidden);
    const TextScreen& s = pc.during;
    // Seven lines: three credits, a notice of two lines and one of two.
    for (int row : {1, 2, 3, 7, 8, 9, 12, 15, 16}) EXPECT_EQ(s.RowText(row), "") << row;
    // Positions found in a string count from 0 while screen columns count from 1. An indent of 15
    // therefore puts the first letter in column 16, the cell whose colour is checked below.
    for (int row : {4, 10, 11, 13, 14}) {
      EXPECT_EQ(s.RowText(row).find_first_not_of(' '), 15u) << row;  // indented by 15
    }
    for (int row : {5, 6}) {
      EXPECT_EQ(s.RowText(row).find_first_not_of(' '), 30u) << row;
    }
    EXPECT_NE(s.RowText(4).find("KALDERUN"), std::string::npos);
    // An installed user has no data/ folder: the screen names where to look.
    EXPECT_EQ(s.Dump().find("data/README.md"), std::string::npos);
    // The command may stand on either row. The blank between them keeps the end of one row and the
    // start of the next from joining into a false match.
    EXPECT_NE((s.RowText(13) + " " + s.RowText(14)).find("kalderun --data-path"),
              std::string::npos);
    // Light cyan on black whatever the display.
    EXPECT_EQ(s.At(1, 1).attr, 0x0B) << colour;
    EXPECT_EQ(s.At(16, 4).attr, 0x0B) << colour;
    // Ten seconds, then the cursor back and the screen cleared.
    EXPECT_EQ(pc.ElapsedMs(), 10000u);
    EXPECT_TRUE(pc.Screen().CursorVisible());
    EXPECT_EQ(pc.Screen().Dump(), std::string(25, '\n'));
  }
}

TEST(Program, LatitudeThenZeroLongitudeEndsWithoutLocating) {
  ScriptedPlatform pc;
  // The first key answers the printer prompt. With no data files and no parameters that is the
  // only question asked before the first latitude.
  pc.AddKeys("n41.5\r0\r");
  RunResult result = RunWhole(pc);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(pc.Tones().empty());  // no siren: nothing was located
}

TEST(Program, ContinuePromptAnyKeyContinuesAndEscapeEnds) {
  ScriptedPlatform pc;
  TextScreen atPrompt;
  pc.OnKey([&](ScriptedPlatform& p, std::size_t n) {
    // Keys are numbered from 0. The printer answer, "30.0", Enter, "120.0" and Enter are 1 + 4 + 1
    // + 5 + 1 = 12 keys, numbers 0 to 11, so number 12 is the one that answers the continue
    // prompt.
    if (n == 12) atPrompt = p.Screen();  // the key read at the first continue prompt
  });
  // Printer N; target 1; an arrow key continues; target 2; Escape.
  pc.AddKeys("n30.0\r120.0\r");         // 12 keys, then the prompt's
  // An arrow key arrives as two codes, 0 and then 72, and both must be consumed as one key. A 72
  // left behind would be read as the first character of the next latitude.
  pc.AddKeys(std::vector<int>{0, 72});  // Up arrow continues
  pc.AddKeys("30.0\r120.0\r\x1b");
  RunResult result = RunWhole(pc);
  EXPECT_FALSE(result.ranOut);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(atPrompt.RowText(24), " Press any key to continue (ESC to exit).....");
  EXPECT_EQ(atPrompt.At(2, 24).attr, 0x71);  // blue on light grey
  EXPECT_FALSE(atPrompt.CursorVisible());
  // Nothing left over shows that the second target was read in full and that the last Escape was
  // the key that ended the program.
  EXPECT_EQ(pc.KeysLeft(), 0u);
}

TEST(Program, MonochromeDisplayMakesNoColourChanges) {
  ScriptedPlatform pc;
  pc.SetMonochromeVga();
  TextScreen atPrompt;
  pc.OnKey([&](ScriptedPlatform& p, std::size_t n) {
    // Key 3 is the decimal point of "30.0" (the printer answer is key 0), so the copy shows the
    // entry screen with the latitude half typed.
    if (n == 3) atPrompt = p.Screen();
  });
  pc.AddKeys("n30.0\r120.0\r\x1b");
  ASSERT_EQ(RunWhole(pc).exitCode, 0);
  // Entry screen after the black-and-white mode: start-up colours, plain.
  EXPECT_TRUE(atPrompt.At(2, 3).plain);
  EXPECT_EQ(atPrompt.At(2, 3).attr, 0x07);
}

TEST(Program, CtrlBreakAtAPromptEndsWith255) {
  ScriptedPlatform pc;
  pc.SetKeyboardFlags(0x00);
  // The break comes in the middle of a latitude. The "1" and Enter after it would complete the
  // number if the break were passed over.
  pc.AddKeys({'n', '4', test::kBreak, '1', 13});
  RunResult result = RunWhole(pc);
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.epilogue, "^C\n");
  // Num Lock (0x20) stays on, unlike after Escape, where the saved byte is written back.
  EXPECT_EQ(pc.KeyboardFlags(), 0x20);  // not restored on this path
}

// Each row gives the arguments, the data files present and the keys to be typed, followed by the
// settings, waiting time and number of bells expected.
struct OptionsCase {
  const char* name;
  std::vector<std::string> args;
  bool vorData;
  bool airportData;
  std::vector<int> keys;
  const char* unit;
  Real unitsPerDegree;
  std::uint16_t radius;
  bool printLog;
  // The pause of 7000 comes in the rows where both files are present and parameters settle the
  // unit, the radius and the printer. The row with only P+ and no data asks nothing either, yet
  // does not wait.
  std::uint64_t pauseMs;
  int bells;
};

TEST(SetUpOptions, ParametersAndPrompts) {
  // The 1 to 99 limit belongs to the prompt, not to the parameter: "-5" is kept as 65531. At the
  // prompt 0, 100, 257 and an empty line are refused before 1 is taken; 257 would pass as 1 if it
  // were cut to eight bits. Without both files the radius stays 0, and without any data the unit
  // stays NM.
  const OptionsCase cases[] = {
      {"k 15 p+", {"k", "15", "p+"}, true, true, test::Keys(""), "KM", 111.125, 15, true, 7000, 0},
      {"N alone", {"N"}, true, true, test::Keys("25\ry"), "NM", 60, 25, true, 0, 0},
      {"10 20", {"10", "20"}, true, true, test::Keys("\rn"), "SM", 69.05, 10, false, 0, 0},
      {"-5", {"-5"}, true, true, test::Keys("nn"), "NM", 60, 65531, false, 0, 0},
      {"70000",
       {"70000", "k", "p-"},
       true,
       true,
       test::Keys(""),
       "KM",
       111.125,
       4464,
       false,
       7000,
       0},
      {"25.5 gives the prompt",
       {"25.5"},
       true,
       true,
       test::Keys("n30\rn"),
       "NM",
       60,
       30,
       false,
       0,
       0},
      {"N K", {"N", "K"}, true, true, test::Keys("5\rn"), "KM", 111.125, 5, false, 0, 0},
      {"P+ P-", {"P+", "P-"}, true, true, test::Keys("n5\r"), "NM", 60, 5, false, 0, 0},
      {"$19", {"$19"}, true, true, test::Keys("sy"), "SM", 69.05, 25, true, 0, 0},
      {"unit before radius",
       {"n", "12", "p-"},
       true,
       true,
       test::Keys(""),
       "NM",
       60,
       12,
       false,
       7000,
       0},
      {"no data, only P+", {"P+"}, false, false, test::Keys(""), "NM", 60, 0, true, 0, 0},
      {"no data: only the printer prompt",
       {},
       false,
       false,
       test::Keys("y"),
       "NM",
       60,
       0,
       true,
       0,
       0},
      {"VOR only: no radius prompt",
       {},
       true,
       false,
       test::Keys("kn"),
       "KM",
       111.125,
       0,
       false,
       0,
       0},
      {"unit prompt: arrow rings",
       {"7", "p-"},
       true,
       true,
       {0, 0x48, 'x', 'n'},
       "NM",
       60,
       7,
       false,
       0,
       2},
      {"unit prompt: Enter is statute",
       {"7", "p-"},
       true,
       true,
       test::Keys("\r"),
       "SM",
       69.05,
       7,
       false,
       0,
       0},
      {"unit prompt: lower-case k",
       {"7", "p-"},
       true,
       true,
       test::Keys("k"),
       "KM",
       111.125,
       7,
       false,
       0,
       0},
      {"radius refusals",
       {"n", "p-"},
       true,
       true,
       test::Keys("0\r100\r257\r\r1\r"),
       "NM",
       60,
       1,
       false,
       0,
       0},
      {"radius 99", {"n", "p-"}, true, true, test::Keys("99\r"), "NM", 60, 99, false, 0, 0},
      {"printer prompt repeats",
       {"n", "5"},
       true,
       true,
       test::Keys("xq\rN"),
       "NM",
       60,
       5,
       false,
       0,
       0},
  };
  for (const auto& c : cases) {
    ScriptedPlatform pc;
    pc.SetArguments(c.args);
    if (c.vorData) pc.SetFile("VOR.DAT", kVorDat);
    if (c.airportData) pc.SetFile("AIRPORT.DAT", kAirportDat);
    pc.AddKeys(c.keys);
    ProgramState state;
    RunResult result = RunUntilExit([&] {
      SetUpOptions(pc, state);
      // Setting up normally returns, which the wrapper would have no exit to report for. Throwing
      // -2, a code no other test here expects, tells a normal return from an exit made inside the
      // set-up.
      throw ProgramExit{-2, ""};  // returned normally
    });
    // This stops the test at once, since the settings mean nothing after an early exit. The note
    // about keys tells a prompt too many from a real exit.
    ASSERT_EQ(result.exitCode, -2) << c.name << (result.ranOut ? " ran out of keys" : "");
    EXPECT_EQ(state.settings.unitLabel, c.unit) << c.name;
    EXPECT_DOUBLE_EQ(state.settings.unitsPerDegree, c.unitsPerDegree) << c.name;
    EXPECT_EQ(state.settings.searchRadius, c.radius) << c.name;
    EXPECT_EQ(state.settings.printLog, c.printLog) << c.name;
    EXPECT_EQ(pc.ElapsedMs(), c.pauseMs) << c.name;
    EXPECT_EQ(pc.Bells(), c.bells) << c.name;
    // Unread keys would mean that a prompt the row counts on was never shown, even if the settings
    // happen to be right.
    EXPECT_EQ(pc.KeysLeft(), 0u) << c.name;
    EXPECT_EQ(pc.Screen().Dump(), std::string(25, '\n')) << c.name;  // cleared at the end
  }
}

TEST(SetUpOptions, FourParametersEndWithTheFramedMessage) {
  ScriptedPlatform pc;
  // Each parameter is valid alone. The whole program is run here, not just the set-up, so that the
  // exit code, the texts left behind and the keyboard byte are checked together.
  pc.SetArguments({"N", "P+", "10", "20"});
  pc.SetKeyboardFlags(0x10);
  RunResult result = RunWhole(pc);
  EXPECT_EQ(result.exitCode, 1);
  // The bell rings on the full screen; the normal screen gets the text only.
  EXPECT_EQ(result.epilogue, "\n\n     *****  Invalid number of parameters.  *****\n\n\n");
  EXPECT_EQ(result.report, "kalderun: 4 parameters given; at most 3 (kalderun --help)");
  EXPECT_EQ(pc.Screen().RowText(3), "     *****  Invalid number of parameters.  *****");
  // Two line ends put the message on row 3 and the three after it bring the cursor to row 6, the
  // same layout as in the epilogue.
  EXPECT_EQ(pc.Screen().CursorRow(), 6);
  EXPECT_EQ(pc.Bells(), 1);
  // The introduction screen was shown before the message replaced it.
  ASSERT_FALSE(pc.Presented().empty());
  EXPECT_EQ(pc.Presented().back().RowText(2), std::string(23, ' ') + "KALDERUN");
  // This failing exit restores the keyboard byte too; with Num Lock left on it would read 0x30.
  EXPECT_EQ(pc.KeyboardFlags(), 0x10);
  EXPECT_EQ(pc.ElapsedMs(), 10000u);  // after the credits, nothing else waited
}

TEST(SetUpOptions, EscapeAtTheUnitPromptEndsNormally) {
  ScriptedPlatform pc;
  // The VOR file alone is enough to bring up the unit prompt. With no data the first question
  // would be the printer's.
  pc.SetFile("VOR.DAT", kVorDat);
  pc.AddKeys("\x1b");
  RunResult result = RunWhole(pc);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(result.ranOut);
}

// The introduction screen with its prompts, as seen at the printer prompt.
TEST(SetUpOptions, IntroductionScreen) {
  ScriptedPlatform pc;
  pc.SetFile("VOR.DAT", kVorDat);
  pc.SetFile("AIRPORT.DAT", kAirportDat);
  TextScreen atPrinterPrompt;
  pc.OnKey([&](ScriptedPlatform& p, std::size_t n) {
    // The unit letter, "2", "5" and Enter are keys 0 to 3, so key 4 answers the printer prompt,
    // and by then all the earlier answers are on the screen.
    if (n == 4) atPrinterPrompt = p.Screen();
  });
  pc.AddKeys("n25\rn");
  ProgramState state;
  // The set-up is called without the rest of the program, so the test has to say for itself that
  // the display has colour.
  state.settings.colourDisplay = true;
  SetUpOptions(pc, state);
  const TextScreen& s = atPrinterPrompt;
  EXPECT_EQ(s.RowText(2), std::string(23, ' ') + "KALDERUN");
  EXPECT_EQ(s.RowText(5), "         Given the latitude and longitude of a target, this program");
  EXPECT_EQ(s.RowText(6), "         locates and displays the grid in which the target is located.");
  EXPECT_EQ(s.RowText(7), "");
  EXPECT_EQ(s.RowText(8), "         If the proper data files are present, it will then calculate");
  EXPECT_EQ(s.RowText(9), "         the distance and bearing from the 3 closest VOR's, and list");
  EXPECT_EQ(s.RowText(10), "         all airports within a specified radius of the target.");
  EXPECT_EQ(s.RowText(15), "         N = Nautical Miles");
  EXPECT_EQ(s.RowText(16), "         S = Statute Miles");
  EXPECT_EQ(s.RowText(17), "         K = Kilometers");
  // The single key "n" is echoed as the unit's label, not as the letter typed.
  EXPECT_EQ(s.RowText(19), "         Enter the desired unit of measurement for distances -- NM");
  EXPECT_EQ(s.RowText(21),
            "         Enter the maximum distance from the target for a landing area");
  EXPECT_EQ(s.RowText(22),
            "         to be displayed.  (Must be an integer between 1 and 99.) -- 25");
  EXPECT_EQ(s.RowText(24), "         Do you want a printed record of your operations?");
  EXPECT_EQ(s.At(1, 1).attr, 0x1F);  // white on blue
  EXPECT_EQ(pc.Screen().Dump(), std::string(25, '\n'));
}

}  // namespace
}  // namespace kalderun
