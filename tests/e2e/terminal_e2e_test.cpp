// The real program in a pseudo-terminal: a whole run, the break key, the
// termination signals, a small terminal, and the refusals before the
// terminal is touched.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/terminal_checks.h"
#include "e2e/vterm_session.h"
#include "support/temp_dir.h"

namespace kalderun::e2e {
namespace {

using kalderun::test::TempDir;

SessionOptions Fast(const TempDir& dir) {
  SessionOptions options;
  options.directory = dir.Path();
  options.speedup = 10;
  return options;
}

// The credits screen: its first line is on row 4.
void WaitForCredits(VtermSession& s) {
  ASSERT_TRUE(s.WaitFor([&] { return !s.Row(4).empty(); }, 5s)) << s.Text();
}

int FirstColumnOfText(const VtermSession& s, int row) {
  return static_cast<int>(s.Row(row).find_first_not_of(' ')) + 1;
}

// Up to the latitude prompt of the first target, no data files present.
void StartToLatitude(VtermSession& s) {
  ASSERT_TRUE(s.WaitFor([&] { return s.AltScreen(); }, 5s)) << s.Text();
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(24).find(kPrinterPrompt) != std::string::npos; }, 10s))
      << s.Text();
  s.Type("N");
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(3).rfind(kLatitudePrompt, 0) == 0; }, 5s)) << s.Text();
}

TEST(TerminalEndToEnd, WholeRunToEscape) {
  TempDir dir;
  VtermSession s(Fast(dir));
  // Credits: light cyan on black, cursor hidden.
  ASSERT_NO_FATAL_FAILURE(WaitForCredits(s));
  EXPECT_TRUE(s.AltScreen());
  EXPECT_FALSE(s.CursorVisible());
  const CellInfo credit = s.Cell(FirstColumnOfText(s, 4), 4);
  EXPECT_EQ(credit.fg, PaletteIndexOfPcColour(11));
  EXPECT_EQ(credit.bg, PaletteIndexOfPcColour(0));
  EXPECT_FALSE(credit.bold);

  // Introduction with the printer prompt: white on blue.
  ASSERT_TRUE(s.WaitForRowContains(24, kPrinterPrompt, 10s)) << s.Text();
  EXPECT_EQ(s.Row(24), std::string(9, ' ') + kPrinterPrompt);
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.CursorRow(), 24);
  EXPECT_EQ(s.CursorColumn(), 10 + static_cast<int>(std::string(kPrinterPrompt).size()) + 1);
  EXPECT_EQ(s.Cell(10, 24).fg, PaletteIndexOfPcColour(15));
  EXPECT_EQ(s.Cell(10, 24).bg, PaletteIndexOfPcColour(1));
  s.Type("n");

  ASSERT_TRUE(s.WaitFor([&] { return s.Row(3).rfind(kLatitudePrompt, 0) == 0; }, 5s)) << s.Text();
  // A refused key rings the terminal's bell.
  const int bells = s.Bells();
  s.Type("x");
  ASSERT_TRUE(s.WaitFor([&] { return s.Bells() == bells + 1; }, 5s));
  s.Type("41.5\r");
  ASSERT_TRUE(s.WaitForRowContains(4, " Enter LONGITUDE:  Deg =", 5s)) << s.Text();
  EXPECT_EQ(s.Row(3), std::string(kLatitudePrompt) + " 41.5");
  s.Type("87.5\r");

  ASSERT_TRUE(s.WaitForRowContains(24, kContinuePrompt, 10s)) << s.Text();
  // The siren, without a speaker of its own: one bell for the whole sound.
  EXPECT_EQ(s.Bells(), bells + 2);
  EXPECT_EQ(s.Row(24).find(kContinuePrompt), 1u);
  // Blue on light grey; box drawing arrives as Unicode.
  EXPECT_EQ(s.Cell(2, 24).fg, PaletteIndexOfPcColour(1));
  EXPECT_EQ(s.Cell(2, 24).bg, PaletteIndexOfPcColour(7));
  EXPECT_NE(s.Text().find("╔"), std::string::npos) << s.Text();

  s.Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.WaitForExit(5s)) << s.Text();
  EXPECT_EQ(s.ExitCode(), 0);
  ExpectTerminalGivenBack(s);
  // No printed record asked for: no printer file.
  EXPECT_FALSE(dir.Exists("LPT1"));
}

TEST(TerminalEndToEnd, ExtendedKeyContinuesAndPrintedRecordLandsInLpt1) {
  TempDir dir;
  SessionOptions options = Fast(dir);
  options.arguments = {"P+"};
  VtermSession s(options);
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(3).rfind(kLatitudePrompt, 0) == 0; }, 10s)) << s.Text();
  s.Type("41.5\r87.5\r");
  ASSERT_TRUE(s.WaitForRowContains(24, kContinuePrompt, 10s)) << s.Text();
  // An arrow key continues with a new target.
  s.Key(VTERM_KEY_UP);
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(24).empty() && s.Row(3) == kLatitudePrompt; }, 5s))
      << s.Text();
  s.Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.WaitForExit(5s)) << s.Text();
  EXPECT_EQ(s.ExitCode(), 0);
  ExpectTerminalGivenBack(s);
  const std::string record = dir.Read("LPT1");
  EXPECT_NE(record.find("Enter LATITUDE:   Deg = 41.50"), std::string::npos) << record;
  EXPECT_NE(record.find("╔"), std::string::npos) << record;
}

// Where the locale cannot write Unicode, boxes come from the terminal's
// line-drawing set.
TEST(TerminalEndToEnd, BoxesWithoutUnicode) {
  TempDir dir;
  SessionOptions options = Fast(dir);
  options.arguments = {"P-"};
  options.environment = {{"LC_ALL", "C"}};
  VtermSession s(options);
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(3).rfind(kLatitudePrompt, 0) == 0; }, 10s)) << s.Text();
  s.Type("41.5\r87.5\r");
  ASSERT_TRUE(s.WaitForRowContains(24, kContinuePrompt, 10s)) << s.Text();
  const std::string text = s.Text();
  const std::size_t top = text.find("┌─");
  ASSERT_NE(top, std::string::npos) << text;
  EXPECT_NE(text.find("─┬─", top), std::string::npos) << text;
  EXPECT_NE(text.find("─┐", top), std::string::npos) << text;
  EXPECT_NE(text.find("│"), std::string::npos) << text;
  EXPECT_NE(text.find("└─"), std::string::npos) << text;
  EXPECT_EQ(text.find("?"), std::string::npos) << text;
  s.Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.WaitForExit(5s)) << s.Text();
  EXPECT_EQ(s.ExitCode(), 0);
}

// A terminal without an alternate screen keeps what was drawn last: the
// cleared screen of the ending, not the prompt before it.
TEST(TerminalEndToEnd, LastScreenIsDrawnWhereThereIsNoAlternateScreen) {
  for (const char* term : {"vt100", "linux"}) {
    SCOPED_TRACE(term);
    TempDir dir;
    SessionOptions options = Fast(dir);
    options.arguments = {"P-"};
    options.term = term;
    VtermSession s(options);
    ASSERT_TRUE(s.WaitFor([&] { return s.Row(3).rfind(kLatitudePrompt, 0) == 0; }, 10s))
        << s.Text();
    EXPECT_FALSE(s.AltScreen());
    s.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(s.WaitForExit(5s)) << s.Text();
    EXPECT_EQ(s.ExitCode(), 0);
    EXPECT_EQ(s.Text().find_first_not_of(" \n"), std::string::npos) << s.Text();
  }
}

TEST(TerminalEndToEnd, BreakAtAPromptEndsWith255) {
  TempDir dir;
  VtermSession s(Fast(dir));
  ASSERT_NO_FATAL_FAILURE(StartToLatitude(s));
  s.Type("4");
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(3) == std::string(kLatitudePrompt) + " 4"; }, 5s));
  s.Type("\x03");
  ASSERT_TRUE(s.WaitForExit(5s)) << s.Text();
  EXPECT_EQ(s.ExitCode(), 255);
  ExpectTerminalGivenBack(s);
  EXPECT_NE(s.Text().find("^C"), std::string::npos) << s.Text();
}

TEST(TerminalEndToEnd, BreakDuringTheCreditsWait) {
  TempDir dir;
  VtermSession s;  // real time: the credits stay 10 seconds
  ASSERT_NO_FATAL_FAILURE(WaitForCredits(s));
  s.Type("\x03");
  ASSERT_TRUE(s.WaitForExit(3s)) << s.Text();
  EXPECT_EQ(s.ExitCode(), 255);
  ExpectTerminalGivenBack(s);
  EXPECT_NE(s.Text().find("^C"), std::string::npos) << s.Text();
}

struct SignalCase {
  const char* name;
  int signalNumber;
  bool atPrompt;  // else during the credits wait
};

TEST(TerminalEndToEnd, TerminationSignalsGiveTheTerminalBack) {
  // Every signal whose default action would end the program, sent from
  // outside (SIGSEGV and SIGABRT included).
  const SignalCase cases[] = {
      {"SIGTERM at a prompt", SIGTERM, true},
      {"SIGHUP at a prompt", SIGHUP, true},
      {"SIGTERM during a wait", SIGTERM, false},
      {"SIGHUP during a wait", SIGHUP, false},
      {"SIGQUIT at a prompt", SIGQUIT, true},
      {"SIGUSR1 at a prompt", SIGUSR1, true},
      {"SIGUSR1 during a wait", SIGUSR1, false},
      {"SIGUSR2 at a prompt", SIGUSR2, true},
      {"SIGALRM during a wait", SIGALRM, false},
      {"SIGPIPE at a prompt", SIGPIPE, true},
      {"SIGXCPU at a prompt", SIGXCPU, true},
      {"SIGXFSZ at a prompt", SIGXFSZ, true},
      {"SIGVTALRM at a prompt", SIGVTALRM, true},
      {"SIGPROF at a prompt", SIGPROF, true},
      {"SIGPWR at a prompt", SIGPWR, true},
      {"SIGSEGV sent at a prompt", SIGSEGV, true},
      {"SIGABRT sent at a prompt", SIGABRT, true},
      {"first real-time signal at a prompt", SIGRTMIN, true},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    SessionOptions options;
    options.directory = dir.Path();
    options.speedup = c.atPrompt ? 10 : 1;
    VtermSession s(options);
    if (c.atPrompt) {
      ASSERT_NO_FATAL_FAILURE(StartToLatitude(s));
    } else {
      ASSERT_NO_FATAL_FAILURE(WaitForCredits(s));
    }
    s.Signal(c.signalNumber);
    ASSERT_TRUE(s.WaitForExit(3s)) << s.Text();
    EXPECT_EQ(s.TermSignal(), 0);
    EXPECT_EQ(s.ExitCode(), 128 + c.signalNumber);
    ExpectTerminalGivenBack(s);
  }
}

// The terminal goes away and no SIGHUP comes (the session leader ignores
// it): end of file on the terminal ends the program as a hang-up, at once,
// from whatever it was waiting on.
struct LostCase {
  const char* name;
  int speedup;
  std::vector<std::string> arguments;
  bool airports;  // an AIRPORT.DAT with more airports than a page
  // Up to the wait; then the terminal goes.
  std::function<void(VtermSession&)> reach;
};

void ExpectEndAsHangUp(const LostCase& c) {
  SCOPED_TRACE(c.name);
  TempDir dir;
  if (c.airports) {
    std::string airports;
    for (int i = 0; i < 20; ++i) {
      airports += "KT" + std::to_string(10 + i) + " TEST FIELD,TESTVILLE IL,41,40," +
                  std::to_string(i) + ",87,50,0,\r\n";
    }
    dir.Write("AIRPORT.DAT", airports);
  }
  SessionOptions options;
  options.directory = dir.Path();
  options.speedup = c.speedup;
  options.arguments = c.arguments;
  options.shieldFromHangUp = true;
  VtermSession s(options);
  ASSERT_NO_FATAL_FAILURE(c.reach(s));
  s.HangUp();
  ASSERT_TRUE(s.WaitForExit(1s));
  EXPECT_EQ(s.ExitCode(), 128 + SIGHUP);
}

// The credits, the introduction and the siren in real time, so that each
// wait lasts well beyond the deadline above.
TEST(TerminalEndToEnd, LostTerminalEndsEveryWaitAsAHangUp) {
  const LostCase cases[] = {
      {"latitude prompt",
       10,
       {"P-"},
       false,
       [](VtermSession& s) {
         ASSERT_TRUE(s.WaitForRowContains(3, kLatitudePrompt, 10s)) << s.Text();
       }},
      {"page pause",
       10,
       {"N", "25", "P-"},
       true,
       [](VtermSession& s) {
         ASSERT_TRUE(s.WaitForRowContains(3, kLatitudePrompt, 10s)) << s.Text();
         s.Type("41\r40\r0\r87\r50\r0\r");
         ASSERT_TRUE(s.WaitForRowContains(24, "Press any key to continue.....", 10s)) << s.Text();
       }},
      {"credits", 1, {}, false, [](VtermSession& s) { WaitForCredits(s); }},
      {"introduction pause",
       1,
       {"N", "25", "P-"},
       false,
       [](VtermSession& s) { ASSERT_TRUE(s.WaitForRowContains(2, "KALDERUN", 15s)) << s.Text(); }},
      {"siren",
       1,
       {"P-"},
       false,
       [](VtermSession& s) {
         ASSERT_TRUE(s.WaitForRowContains(3, kLatitudePrompt, 15s)) << s.Text();
         const int bells = s.Bells();
         s.Type("41.5\r87.5\r");
         // The siren's one bell: the sound has begun.
         ASSERT_TRUE(s.WaitFor([&] { return s.Bells() > bells; }, 5s)) << s.Text();
       }},
  };
  for (const LostCase& c : cases) ExpectEndAsHangUp(c);
}

// The state letter of a process in /proc/<pid>/stat (R, S, T...).
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text{std::istreambuf_iterator<char>(stat), {}};
  const std::size_t end = text.rfind(')');  // the name may hold blanks
  return end == std::string::npos || end + 2 >= text.size() ? '?' : text[end + 2];
}

// Stopped from outside (SIGSTOP, which no handler sees) while a shell takes
// the terminal back to cooked modes and writes on it, then continued: the
// program takes its modes again and draws its whole screen.
TEST(TerminalEndToEnd, ContinuedAfterAStopFromOutsideTakesTheTerminalAgain) {
  TempDir dir;
  VtermSession s(Fast(dir));
  ASSERT_NO_FATAL_FAILURE(StartToLatitude(s));
  s.Signal(SIGSTOP);
  ASSERT_TRUE(s.WaitFor([&] { return ProcessState(s.Pid()) == 'T'; }, 5s));
  struct termios cooked = s.Modes();
  cooked.c_lflag |= ICANON | ECHO;
  s.SetModes(cooked);
  s.WriteAsAnotherProcess("\x1b[H\x1b[2J[1]+  Stopped    kalderun\r\n$ fg\r\n");
  ASSERT_TRUE(s.WaitForText("Stopped", 5s)) << s.Text();
  s.Signal(SIGCONT);
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(3).rfind(kLatitudePrompt, 0) == 0; }, 5s)) << s.Text();
  EXPECT_EQ(s.Text().find("Stopped"), std::string::npos) << s.Text();
  EXPECT_EQ(s.Modes().c_lflag & (ICANON | ECHO), 0u);
  s.Type("41");  // read at once, as keys, not as a line
  EXPECT_TRUE(s.WaitForRowContains(3, "Deg = 41", 5s)) << s.Text();
  s.Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.WaitForExit(5s));
  EXPECT_EQ(s.ExitCode(), 0);
}

TEST(TerminalEndToEnd, SmallTerminalShowsANoticeUntilResized) {
  TempDir dir;
  SessionOptions options = Fast(dir);
  options.columns = 60;
  options.rows = 20;
  VtermSession s(options);
  ASSERT_TRUE(s.WaitFor(
      [&] {
        const std::string text = s.Text();
        return text.find("KALDERUN needs a terminal of at least 80 x 25") != std::string::npos &&
               text.find("60 x 20.") != std::string::npos;
      },
      5s))
      << s.Text();
  EXPECT_TRUE(s.AltScreen());
  s.Resize(80, 25);
  ASSERT_TRUE(s.WaitForRowContains(24, kPrinterPrompt, 10s)) << s.Text();
  EXPECT_EQ(s.Text().find("needs a terminal"), std::string::npos) << s.Text();
  // Larger than needed: the screen stays at the top left.
  s.Resize(100, 30);
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(24).find(kPrinterPrompt) == 9; }, 5s)) << s.Text();
  EXPECT_TRUE(s.Row(26).empty());
  s.Type("N");
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(3).rfind(kLatitudePrompt, 0) == 0; }, 5s)) << s.Text();
  s.Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.WaitForExit(5s)) << s.Text();
  EXPECT_EQ(s.ExitCode(), 0);
  ExpectTerminalGivenBack(s);
}

int ColouredCells(const VtermSession& s) {
  int coloured = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const CellInfo cell = s.Cell(column, row);
      if (cell.fg != -1 || cell.bg != -1) ++coloured;
    }
  }
  return coloured;
}

struct MonochromeCase {
  const char* name;
  const char* term;
  const char* noColour;
};

// Without colours the program answers as a monochrome display: the
// introduction is in the terminal's own colours.
TEST(TerminalEndToEnd, MonochromeShowsTheTerminalsOwnColours) {
  const MonochromeCase cases[] = {
      {"NO_COLOR set", "xterm-256color", "1"},
      {"terminal without colours", "vt100", nullptr},
  };
  for (const MonochromeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    SessionOptions options = Fast(dir);
    options.term = c.term;
    if (c.noColour) options.environment = {{"NO_COLOR", c.noColour}};
    VtermSession s(options);
    ASSERT_TRUE(s.WaitForRowContains(24, kPrinterPrompt, 10s)) << s.Text();
    EXPECT_EQ(ColouredCells(s), 0);
    s.Type("\x03");
    ASSERT_TRUE(s.WaitForExit(5s)) << s.Text();
    EXPECT_EQ(s.ExitCode(), 255);
  }
}

TEST(TerminalEndToEnd, EmptyNoColourKeepsColours) {
  TempDir dir;
  SessionOptions options = Fast(dir);
  options.environment = {{"NO_COLOR", ""}};
  VtermSession s(options);
  ASSERT_TRUE(s.WaitForRowContains(24, kPrinterPrompt, 10s)) << s.Text();
  EXPECT_EQ(s.Cell(10, 24).bg, PaletteIndexOfPcColour(1));
}

// A terminal of eight colours shows the bright ones as bold.
TEST(TerminalEndToEnd, EightColourTerminalShowsBrightAsBold) {
  TempDir dir;
  SessionOptions options = Fast(dir);
  options.term = "xterm";
  VtermSession s(options);
  ASSERT_NO_FATAL_FAILURE(WaitForCredits(s));
  const CellInfo credit = s.Cell(FirstColumnOfText(s, 4), 4);
  EXPECT_EQ(credit.fg, PaletteIndexOfPcColour(3));  // light cyan: cyan, bold
  EXPECT_TRUE(credit.bold);
  EXPECT_EQ(credit.bg, PaletteIndexOfPcColour(0));
  ASSERT_TRUE(s.WaitForRowContains(24, kPrinterPrompt, 10s)) << s.Text();
  const CellInfo intro = s.Cell(10, 24);
  EXPECT_EQ(intro.fg, PaletteIndexOfPcColour(7));  // white: light grey, bold
  EXPECT_TRUE(intro.bold);
  EXPECT_EQ(intro.bg, PaletteIndexOfPcColour(1));
}

TEST(TerminalEndToEnd, StandardInputNotATerminal) {
  SessionOptions options;
  options.stdinIsTerminal = false;
  options.captureStderr = true;
  VtermSession s(options);
  ASSERT_TRUE(s.WaitForExit(5s));
  EXPECT_EQ(s.ExitCode(), 1);
  EXPECT_EQ(s.Stderr(), "kalderun: standard input and output must be a terminal\n");
  EXPECT_EQ(s.Output(), "");
}

// The classic screen is a module beside the program: a copy of the program
// without it says so, before the terminal is touched.
TEST(TerminalEndToEnd, TheScreenModuleMissingIsSaid) {
  const test::TempDir dir;
  const std::filesystem::path copy = dir / "kalderun";
  std::filesystem::copy_file(SessionOptions().binary, copy);
  SessionOptions options;
  options.binary = copy.string();
  options.captureStderr = true;
  VtermSession s(options);
  ASSERT_TRUE(s.WaitForExit(5s));
  EXPECT_EQ(s.ExitCode(), 1);
  EXPECT_EQ(
      s.Stderr().rfind(
          "kalderun: the screen module is missing (looked for " + copy.string() + "-screen.so", 0),
      0u)
      << s.Stderr();
  EXPECT_EQ(s.Output(), "");
}

struct TermCase {
  const char* term;
  const char* mentions;
};

TEST(TerminalEndToEnd, UnusableTerminalTypeIsRefusedWithOneLine) {
  const TermCase cases[] = {
      {"nonexistent-terminal", "\"nonexistent-terminal\""},
      {"", "TERM is not set"},
      {"dumb", "\"dumb\" cannot place the cursor"},
  };
  for (const TermCase& c : cases) {
    SCOPED_TRACE(c.term);
    SessionOptions options;
    options.term = c.term;
    options.captureStderr = true;
    VtermSession s(options);
    ASSERT_TRUE(s.WaitForExit(5s));
    EXPECT_EQ(s.ExitCode(), 1);
    EXPECT_EQ(s.TermSignal(), 0);
    const std::string& err = s.Stderr();
    EXPECT_EQ(err.rfind("kalderun: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    // The terminal was not touched.
    EXPECT_EQ(s.Output(), "");
  }
}

}  // namespace
}  // namespace kalderun::e2e
