// End-to-end sessions: the built kalderun binary in a pseudo-terminal, with
// libvterm as the terminal.
//
// A VtermSession starts the program at construction (forkpty), feeds
// everything it writes into a libvterm screen and keeps a copy of the raw
// bytes. The program's queries get no answers; keys are sent as the
// terminal would send them. Tests wait for a condition with a deadline,
// never for a fixed time: every Wait* call pumps the program's output until
// the condition holds, the deadline passes, or the program has ended and
// said all it had to say.
//
//   test::TempDir dir;                       // tests/support/temp_dir.h
//   e2e::SessionOptions options;
//   options.directory = dir.Path();             // the working directory
//   options.speedup = 10;                       // fixed waits run 10 x faster
//   e2e::VtermSession s(options);
//   ASSERT_TRUE(s.WaitForRowContains(24, "printed record", 5s)) << s.Text();
//   s.Type("N");
//   ASSERT_TRUE(s.WaitForRowContains(3, "Enter LATITUDE:", 5s)) << s.Text();
//   s.Key(VTERM_KEY_ESCAPE);
//   ASSERT_TRUE(s.WaitForExit(5s));
//   EXPECT_EQ(s.ExitCode(), 0);
//   EXPECT_FALSE(s.AltScreen());               // terminal given back
//
// Speed-up: with `speedup` N > 1 the program runs under libfaketime
// (LD_PRELOAD, FAKETIME="+0 xN"), which makes the steady clock, sleeps and
// poll timeouts N times faster; ESCDELAY is scaled by N so that a lone
// Escape is still told apart from the start of a key sequence. The preload
// library is set directly rather than through the faketime command, which
// would put a process of its own between the test and the program (signals
// and exit codes would go to it).
//
// The environment is the test's own without TERM, the locale variables,
// NO_COLOR, ESCDELAY, COLUMNS, LINES, KALDERUN_PRINTER, the data folder
// variables and any faketime settings; then TERM (xterm-256color unless
// `term` says otherwise; empty removes it), LC_ALL=C.UTF-8, XDG data folders
// that do not exist and `environment` are applied.
//
// Rows and columns are 1-based, as the program counts them. Row() cuts
// trailing blanks, so a prompt's last blank shows only in CursorColumn().
// A helper TempDir (tests/support/temp_dir.h) gives each test a working
// directory of its own, for data files and the printer file LPT1.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalderun::e2e {

using namespace std::chrono_literals;
using Deadline = std::chrono::milliseconds;

struct SessionOptions {
#ifdef KALDERUN_BINARY
  std::string binary = KALDERUN_BINARY;
#else
  std::string binary;
#endif
  std::vector<std::string> arguments;
  // Working directory of the program; empty: the test's own.
  std::filesystem::path directory;
  int columns = 80;
  int rows = 25;
  // TERM for the program; empty: TERM is removed.
  std::string term = "xterm-256color";
  // Set (value) or removed (nullopt), after the defaults above.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  // > 1: run under libfaketime, N times faster.
  int speedup = 1;
  // false: standard input is /dev/null (output stays the terminal).
  bool stdinIsTerminal = true;
  // true: standard error goes to a pipe read into Stderr(), not the terminal.
  bool captureStderr = false;
  // true: the program runs under a session leader of its own that ignores
  // SIGHUP, as under a wrapper shell or nohup, so that a hang-up of the
  // terminal sends the program no signal. The leader ends with the
  // program's exit code (128 + N when a signal N ended it).
  bool shieldFromHangUp = false;
};

// One cell of the terminal screen.
struct CellInfo {
  std::string text;  // UTF-8; a blank for an empty cell
  int fg = -1;       // palette index 0-255, -1 the terminal's default
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// The palette index a terminal uses for a PC colour (0-15): the PC numbers
// blue 1 and red 4 the other way round from the terminal.
int PaletteIndexOfPcColour(int pcColour);

class VtermSession {
 public:
  explicit VtermSession(SessionOptions options = {});
  ~VtermSession();  // kills the program if it is still running
  VtermSession(const VtermSession&) = delete;
  VtermSession& operator=(const VtermSession&) = delete;

  // ---- Input.
  // Bytes as typed: "41.5\r", "\x1b" (Escape), "\x03" (Ctrl-C).
  void Type(std::string_view bytes);
  // A key encoded as the terminal encodes it in its current modes (arrows
  // differ in application cursor mode).
  void Key(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
  // Changes the terminal size; the program gets SIGWINCH.
  void Resize(int columns, int rows);
  void Signal(int signalNumber);
  // The terminal goes away: its other side is closed, nothing is signalled
  // by the session (the kernel's SIGHUP goes to the session leader only).
  void HangUp();
  // What a shell does with the terminal while the program is stopped: sets
  // its modes, and writes to it as another process on the terminal would.
  void SetModes(const struct termios& modes);
  void WriteAsAnotherProcess(std::string_view bytes);

  // ---- Waiting. Each returns whether the condition held in time.
  bool WaitFor(const std::function<bool()>& condition, Deadline deadline);
  bool WaitForText(std::string_view text, Deadline deadline);
  bool WaitForRowContains(int row, std::string_view text, Deadline deadline);
  bool WaitForExit(Deadline deadline);

  // ---- The terminal screen (the one shown: normal or alternate).
  // One row as UTF-8, trailing blanks cut.
  std::string Row(int row) const;
  // Every row, one a line.
  std::string Text() const;
  CellInfo Cell(int column, int row) const;
  int CursorColumn() const;
  int CursorRow() const;
  bool CursorVisible() const { return cursorVisible_; }
  bool AltScreen() const { return altScreen_; }
  int Bells() const { return bells_; }
  // The terminal modes (termios) of the pseudo-terminal now.
  struct termios Modes() const;

  // ---- The program.
  bool Running() const { return !exited_; }
  // The exit code when the program ended by exit(), else -1.
  int ExitCode() const;
  // The signal that killed the program, else 0.
  int TermSignal() const;
  // Everything written to the terminal, escape sequences included.
  const std::string& Output() const { return output_; }
  // Standard error, when captured.
  const std::string& Stderr() const { return stderr_; }
  // The program's process (under a shield, not the leader's).
  pid_t Pid() const { return programPid_ > 0 ? programPid_ : pid_; }

 private:
  // Reads what is there (waiting at most `wait`); false when nothing more
  // can come (the program has ended and its output is read).
  bool Pump(std::chrono::milliseconds wait);
  void CheckExit();
  static int OnSetTermProp(VTermProp prop, VTermValue* value, void* user);
  static int OnBell(void* user);
  static void OnOutput(const char* bytes, std::size_t length, void* user);
  void WriteToProgram(std::string_view bytes);

  SessionOptions options_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  int master_ = -1;
  int stderrPipe_ = -1;
  pid_t pid_ = -1;
  pid_t programPid_ = -1;  // under a shield only
  bool exited_ = false;
  int status_ = 0;
  bool masterClosed_ = false;
  bool forwardKeys_ = false;
  bool altScreen_ = false;
  bool cursorVisible_ = true;
  int bells_ = 0;
  std::string output_;
  std::string stderr_;
};

}  // namespace kalderun::e2e
