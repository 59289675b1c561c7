/*
 * Runs a program in a pseudo-terminal and plays the terminal's part, with libvterm turning the
 * program's output into a screen that tests can query. The constructor prepares the terminal,
 * environment and pipes, then forks. After that, output moves forward only inside Pump, which the
 * Wait functions call repeatedly: it reads the master side, appends the raw bytes, feeds libvterm
 * and looks for the program's end. Libvterm reports back through static callbacks that update the
 * session's flags. Screen queries therefore show the state as of the last Pump, so a test has to
 * wait before it looks.
 */
#include "e2e/vterm_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "calc/cp437.h"

extern char** environ;

namespace kalderun::e2e {

namespace {

// Variables that would make the program's surroundings differ from run to
// run; the session sets its own.
bool Inherited(std::string_view entry) {
  // An entry without '=' makes find return npos, so the whole entry counts as the name.
  const std::string_view name = entry.substr(0, entry.find('='));
  static constexpr std::string_view kDropped[] = {
      "TERM",          "LANG",          "LANGUAGE",         "NO_COLOR",   "ESCDELAY",
      "COLUMNS",       "LINES",         "KALDERUN_PRINTER", "LD_PRELOAD", "TERMINFO",
      "KALDERUN_DATA", "XDG_DATA_HOME", "XDG_DATA_DIRS",
  };
  if (std::find(std::begin(kDropped), std::end(kDropped), name) != std::end(kDropped)) {
    return false;
  }
  // These two are prefix matches: LC_CTYPE goes as well as LC_ALL, and any name that merely begins
  // with FAKETIME.
  return name.substr(0, 3) != "LC_" && name.substr(0, 8) != "FAKETIME";
}

// Removes earlier entries first, so the name never appears twice; nullopt stops after the removal.
// The comparison includes the '=', so setting TERM leaves an entry such as TERMINFO=x alone.
void SetVariable(std::vector<std::string>& env, const std::string& name,
                 const std::optional<std::string>& value) {
  std::erase_if(
      env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
  if (value) env.push_back(name + "=" + *value);
}

std::string FakeTimeLibrary() {
  for (const char* path :
       {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
        "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
        "/usr/lib/faketime/libfaketime.so.1", "/usr/local/lib/faketime/libfaketime.so.1"}) {
    if (::access(path, R_OK) == 0) return path;
  }
  throw std::runtime_error("libfaketime is not installed (Debian package faketime)");
}

// Swaps the lowest and third bits, which exchanges 1 with 4 and 3 with 6; 0, 2, 5 and 7 map to
// themselves.
constexpr int kPcToPalette[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

int PaletteIndexOfPcColour(int pcColour) {
  // The low three bits pick the hue and bit 8 (bright) passes through: 9 gives kPcToPalette[1] + 8
  // = 12. Higher bits are ignored.
  return kPcToPalette[pcColour & 7] + (pcColour & 8);
}

VtermSession::VtermSession(SessionOptions options) : options_(std::move(options)) {
  vterm_ = vterm_new(options_.rows, options_.columns);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_enable_altscreen(screen_, 1);
  callbacks_.settermprop = &VtermSession::OnSetTermProp;
  callbacks_.bell = &VtermSession::OnBell;
  // Libvterm keeps both pointers rather than copies, so the callback table is a member and the
  // session must stay at one address.
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_reset(screen_, 1);
  vterm_output_set_callback(vterm_, &VtermSession::OnOutput, this);

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (Inherited(*e)) env.emplace_back(*e);
  }
  if (!options_.term.empty()) env.push_back("TERM=" + options_.term);
  env.emplace_back("LC_ALL=C.UTF-8");
  // No data folder of the user's or the system's: the program sees only the
  // data files the test puts in its directory.
  env.emplace_back("XDG_DATA_HOME=/nonexistent/kalderun-e2e");
  env.emplace_back("XDG_DATA_DIRS=/nonexistent/kalderun-e2e");
  if (options_.speedup > 1) {
    env.push_back("LD_PRELOAD=" + FakeTimeLibrary());
    env.push_back("FAKETIME=+0 x" + std::to_string(options_.speedup));
    // The program's clock runs N times faster, so the scaled delay stays 25 ms of real time: at
    // speedup 10 it is 250 ms by the program's clock.
    env.push_back("ESCDELAY=" + std::to_string(25 * options_.speedup));
    // A sanitized build must accept a library loaded ahead of its runtime.
    SetVariable(env, "ASAN_OPTIONS", "verify_asan_link_order=0");
  }
  // Applied last, so a test's own settings replace the ones made above, LD_PRELOAD and ESCDELAY
  // included.
  for (const auto& [name, value] : options_.environment) SetVariable(env, name, value);

  std::vector<std::string> args{options_.binary};
  args.insert(args.end(), options_.arguments.begin(), options_.arguments.end());
  // The argv and envp arrays point into the strings of args and env, so neither vector may change
  // from here until execve.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Close-on-exec keeps the pipe ends out of the started program; dup2 clears that flag on its
  // copy, so descriptor 2 survives the exec.
  int err[2] = {-1, -1};
  if (options_.captureStderr && ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  int shield[2] = {-1, -1};  // the shield tells the program's pid through it
  if (options_.shieldFromHangUp && ::pipe2(shield, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(options_.rows);
  size.ws_col = static_cast<unsigned short>(options_.columns);
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  // The child leaves through _exit, so it neither runs the test process's exit handlers nor
  // flushes its copied stdio buffers. Code 126 means the setup failed, 127 that execve did.
  if (pid_ == 0) {
    if (!options_.directory.empty() && ::chdir(options_.directory.c_str()) != 0) ::_exit(126);
    if (!options_.stdinIsTerminal) {
      const int null = ::open("/dev/null", O_RDONLY);
      if (null < 0 || ::dup2(null, STDIN_FILENO) < 0) ::_exit(126);
    }
    if (options_.captureStderr && ::dup2(err[1], STDERR_FILENO) < 0) ::_exit(126);
    if (options_.shieldFromHangUp) {
      // This process stays the session leader, deaf to SIGHUP, and passes
      // the program's end on as its own.
      ::signal(SIGHUP, SIG_IGN);
      const pid_t program = ::fork();
      if (program < 0) ::_exit(126);
      if (program == 0) {
        ::signal(SIGHUP, SIG_DFL);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
      }
      // The pid is sent before the wait below because the constructor blocks in read until it
      // arrives.
      [[maybe_unused]] const ssize_t n = ::write(shield[1], &program, sizeof program);
      int status = 0;
      // A signal can interrupt waitpid, so it is retried. The status then becomes an exit code: a
      // program killed by signal 9 makes the leader exit with 137.
      while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
      }
      ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // The parent's write end is closed before reading. If the leader exits before sending a pid,
  // read then returns 0 and the constructor throws instead of blocking.
  if (options_.shieldFromHangUp) {
    ::close(shield[1]);
    pid_t program = -1;
    ssize_t n = -1;
    do {
      n = ::read(shield[0], &program, sizeof program);
    } while (n < 0 && errno == EINTR);
    ::close(shield[0]);
    if (n != static_cast<ssize_t>(sizeof program)) throw std::runtime_error("shield failed");
    programPid_ = program;
  }
  // With the parent's write end closed, the pipe reports end of file once the program's side is
  // gone. Non-blocking mode lets Pump read until nothing is left.
  if (options_.captureStderr) {
    ::close(err[1]);
    stderrPipe_ = err[0];
    ::fcntl(stderrPipe_, F_SETFL, ::fcntl(stderrPipe_, F_GETFL) | O_NONBLOCK);
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

VtermSession::~VtermSession() {
  // Once exited_ is set the child has been reaped and its pid may belong to another process, so
  // nothing is killed then.
  if (!exited_) {
    // The program under a shield is not our child: killed on its own (the
    // shield waits for it, so it has not ended either).
    if (programPid_ > 0) ::kill(programPid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (stderrPipe_ >= 0) ::close(stderrPipe_);
  vterm_free(vterm_);
}

int VtermSession::OnSetTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<VtermSession*>(user);
  if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = value->boolean != 0;
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
  return 1;
}

int VtermSession::OnBell(void* user) {
  ++static_cast<VtermSession*>(user)->bells_;
  return 1;
}

void VtermSession::OnOutput(const char* bytes, std::size_t length, void* user) {
  // Only keys go back to the program; answers to its queries do not.
  auto* self = static_cast<VtermSession*>(user);
  // Libvterm calls this for encoded keys and for its replies to queries alike; Key raises the flag
  // around its call to tell them apart.
  if (self->forwardKeys_) self->WriteToProgram(std::string_view(bytes, length));
}

void VtermSession::WriteToProgram(std::string_view bytes) {
  while (!bytes.empty() && !masterClosed_) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // The master is non-blocking. A program stuck writing output reads no input, so draining its
      // output here avoids both sides waiting on each other. Pump may also set masterClosed_,
      // which ends the loop.
      Pump(10ms);  // let the program read while we wait
    } else {
      return;
    }
  }
}

void VtermSession::Type(std::string_view bytes) {
  WriteToProgram(bytes);
}

void VtermSession::Key(VTermKey key, VTermModifier modifiers) {
  forwardKeys_ = true;
  vterm_keyboard_key(vterm_, key, modifiers);
  forwardKeys_ = false;
}

void VtermSession::Resize(int columns, int rows) {
  // Libvterm is resized before the kernel signals the change, so the program's redraw lands on a
  // grid of the new size.
  vterm_set_size(vterm_, rows, columns);
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

void VtermSession::Signal(int signalNumber) {
  if (!exited_) ::kill(Pid(), signalNumber);
}

void VtermSession::SetModes(const struct termios& modes) {
  ::tcsetattr(master_, TCSANOW, &modes);  // a pty's master sets its slave's modes
}

void VtermSession::WriteAsAnotherProcess(std::string_view bytes) {
  // Opens the slave side, so the bytes arrive at the master as output and reach the screen through
  // Pump. O_NOCTTY keeps the terminal from becoming the test's controlling terminal.
  const int fd = ::open(::ptsname(master_), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}

void VtermSession::HangUp() {
  if (masterClosed_) return;
  ::close(master_);
  // The -1 keeps the destructor from closing the descriptor again, and masterClosed_ stops Pump
  // and WriteToProgram from using it.
  master_ = -1;
  masterClosed_ = true;
}

void VtermSession::CheckExit() {
  // Reaps the direct child, which under a shield is the leader, without blocking. status_ is kept
  // for ExitCode and TermSignal, and exited_ prevents a second wait.
  if (!exited_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
}

// Sleeps in poll until data arrives or the wait ends, then drains both descriptors until they
// would block. The result tells whether this call read any bytes.
bool VtermSession::Pump(std::chrono::milliseconds wait) {
  pollfd fds[2];
  nfds_t count = 0;
  // Closed descriptors are left out; with none left, poll simply sleeps for the given time.
  if (!masterClosed_) fds[count++] = {master_, POLLIN, 0};
  if (stderrPipe_ >= 0) fds[count++] = {stderrPipe_, POLLIN, 0};
  ::poll(count > 0 ? fds : nullptr, count, static_cast<int>(wait.count()));
  char buffer[8192];
  bool got = false;
  while (!masterClosed_) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<std::size_t>(n));
      vterm_input_write(vterm_, buffer, static_cast<std::size_t>(n));
      got = true;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // EIO: every holder of the terminal's other side has gone.
      if (n == 0 || errno != EAGAIN) masterClosed_ = true;
      break;
    }
  }
  while (stderrPipe_ >= 0) {
    const ssize_t n = ::read(stderrPipe_, buffer, sizeof buffer);
    if (n > 0) {
      stderr_.append(buffer, static_cast<std::size_t>(n));
      got = true;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // End of file or a real error closes the pipe for good; left in the set, it would make every
      // later poll return at once.
      if (n == 0 || errno != EAGAIN) {
        ::close(stderrPipe_);
        stderrPipe_ = -1;
      }
      break;
    }
  }
  if (got) vterm_screen_flush_damage(screen_);
  CheckExit();
  return got;
}

bool VtermSession::WaitFor(const std::function<bool()>& condition, Deadline deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // Tested before the deadline, so even a zero deadline checks the condition once.
    if (condition()) return true;
    if (exited_) {
      // What the program wrote before it ended is all in the buffers now.
      while (Pump(0ms)) {
      }
      return condition();
    }
    // The remainder is rounded up to whole milliseconds: 0.3 ms left becomes a 1 ms wait, where
    // rounding down would give 0 and spin.
    const auto left = end - std::chrono::steady_clock::now();
    if (left <= decltype(left)::zero()) return false;
    // Short slices, so that the program's end is seen promptly.
    Pump(std::min<std::chrono::milliseconds>(std::chrono::ceil<std::chrono::milliseconds>(left),
                                             20ms));
  }
}

bool VtermSession::WaitForText(std::string_view text, Deadline deadline) {
  // Text puts a newline after each row, so a phrase that wraps onto the next row is not found.
  return WaitFor([&] { return Text().find(text) != std::string::npos; }, deadline);
}

bool VtermSession::WaitForRowContains(int row, std::string_view text, Deadline deadline) {
  return WaitFor([&] { return Row(row).find(text) != std::string::npos; }, deadline);
}

bool VtermSession::WaitForExit(Deadline deadline) {
  return WaitFor([&] { return exited_; }, deadline);
}

std::string VtermSession::Row(int row) const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string text;
  // A row outside the screen yields an empty string, so waiting for text there runs to the
  // deadline.
  if (row < 1 || row > rows) return text;
  for (int column = 0; column < columns; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
    // An empty cell becomes a blank so that the text after it keeps its distance from the left
    // edge.
    if (cell.chars[0] == 0) {
      text += ' ';
      continue;
    }
    if (cell.chars[0] == static_cast<std::uint32_t>(-1)) continue;  // right half of a wide char
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      AppendUtf8(text, static_cast<char32_t>(cell.chars[i]));
    }
  }
  // For an all-blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
  // string is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string VtermSession::Text() const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string text;
  for (int row = 1; row <= rows; ++row) text += Row(row) + "\n";
  return text;
}

CellInfo VtermSession::Cell(int column, int row) const {
  VTermScreenCell cell{};
  // Converts 1-based column and row to libvterm's 0-based row and column: Cell(1, 25) reads row
  // 24, column 0.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  CellInfo info;
  if (cell.chars[0] == 0) {
    info.text = " ";
  } else {
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      AppendUtf8(info.text, static_cast<char32_t>(cell.chars[i]));
    }
  }
  // The default flag is tested first because libvterm sets it in addition to the colour's indexed
  // or direct type.
  auto index = [](const VTermColor& colour, bool isDefault) {
    if (isDefault) return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return static_cast<int>(colour.indexed.idx);
    return -2;  // a direct colour: the program sets none
  };
  info.fg = index(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
  info.bg = index(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
  info.bold = cell.attrs.bold != 0;
  info.blink = cell.attrs.blink != 0;
  info.reverse = cell.attrs.reverse != 0;
  return info;
}

int VtermSession::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col + 1;
}

int VtermSession::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row + 1;
}

struct termios VtermSession::Modes() const {
  // Zeroed first, so after HangUp, when tcgetattr fails on descriptor -1, the caller gets empty
  // modes rather than garbage.
  struct termios modes {};
  ::tcgetattr(master_, &modes);
  return modes;
}

int VtermSession::ExitCode() const {
  // -1 covers both a program still running and one ended by a signal; Running and TermSignal tell
  // the two apart.
  return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int VtermSession::TermSignal() const {
  // Under a shield the leader turns a fatal signal into an exit code, so a program killed by
  // signal 15 shows 0 here and 143 in ExitCode.
  return exited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
}

}  // namespace kalderun::e2e
