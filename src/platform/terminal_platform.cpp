// The ncursesw back end. The TextScreen is drawn at the top left of the
// terminal's alternate screen, lazily: a change only marks it, and it is
// drawn before the program waits (for a key or for time) and when the
// terminal is given back. Signals only set flags and wake the waits through
// a pipe; the flags are acted on at the next platform call.
#include "platform/terminal_platform.h"

#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cp437.h"
#include "platform/key_map.h"
#include "platform/posix_files.h"
#include "platform/printer_device.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace kalderun {

namespace {

// ---- Signals.

volatile sig_atomic_t gBreak = 0;      // SIGINT since the last break check
volatile sig_atomic_t gTerminate = 0;  // SIGTERM, SIGHUP or SIGQUIT: its number
volatile sig_atomic_t gResize = 0;     // SIGWINCH
int gWakeWrite = -1;

void OnSignal(int sig) {
  const int saved_errno = errno;
  if (sig == SIGINT) {
    gBreak = 1;
  } else if (sig == SIGWINCH) {
    gResize = 1;
  } else if (gTerminate == 0) {
    gTerminate = sig;
  }
  if (gWakeWrite >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(gWakeWrite, &byte, 1);
  }
  errno = saved_errno;
}

constexpr std::array<int, 5> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH};

// Installs the handlers (before curses starts, so that curses keeps its own
// off these signals) and puts the old ones back.
class SignalHandlers {
 public:
  bool Install(std::string& reason) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
      reason = "cannot create a pipe for signals";
      return false;
    }
    wake_read_ = fds[0];
    wake_write_ = fds[1];
    gBreak = 0;
    gTerminate = 0;
    gResize = 0;
    gWakeWrite = wake_write_;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // waits are woken, not restarted
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      ::sigaction(kSignals[i], &action, &old_[i]);
    }
    installed_ = true;
    return true;
  }

  void Restore() {
    if (!installed_) return;
    installed_ = false;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &old_[i], nullptr);
    gWakeWrite = -1;
    ::close(wake_read_);
    ::close(wake_write_);
    wake_read_ = wake_write_ = -1;
  }

  int WakeFd() const { return wake_read_; }

  void Drain() const {
    char buffer[64];
    while (::read(wake_read_, buffer, sizeof buffer) > 0) {
    }
  }

 private:
  bool installed_ = false;
  int wake_read_ = -1;
  int wake_write_ = -1;
  std::array<struct sigaction, kSignals.size()> old_{};
};

// ---- Colours.

// PC colour numbers 0-7 to curses colours.
constexpr std::array<short, 8> kCursesColour = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                                COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                                COLOR_YELLOW, COLOR_WHITE};

enum class ColourMode { kNone, kEight, kSixteen };

constexpr int kMinColumns = TextScreen::kColumns;
constexpr int kMinRows = TextScreen::kRows;
constexpr int kTimerHz = 1193180;  // the PC speaker's timer clock

// Breaks the notice into lines of at most `width` characters at blanks.
std::vector<std::string> WrapWords(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t pos = 0;
  const auto limit = static_cast<std::size_t>(width > 0 ? width : 1);
  while (pos < text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > limit) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    while (line.size() > limit) {
      lines.push_back(line.substr(0, limit));
      line.erase(0, limit);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A glyph for a locale that is not UTF-8: ASCII as it is, the box-drawing
// and block characters from the terminal's line-drawing set (double lines
// drawn single), anything else as '?'.
struct NarrowGlyph {
  char code;
  bool line_drawing;
};

NarrowGlyph NarrowGlyphOf(unsigned char code) {
  if (code == 0) return {' ', false};
  if (code >= 32 && code < 127) return {static_cast<char>(code), false};
  // The letters of the VT100 line-drawing set for CP437 B3h to DAh.
  constexpr char kBoxes[] = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
  if (code >= 0xB3 && code <= 0xDA) return {kBoxes[code - 0xB3], true};
  switch (code) {
    case 0xB0:
    case 0xB1:
    case 0xB2:
      return {'a', true};  // shades: checker board
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
    case 0xFE:
      return {'0', true};  // blocks: solid block
    case 0xF8:
      return {'f', true};  // degree
    case 0xF1:
      return {'g', true};  // plus or minus
    case 0xF3:
      return {'y', true};  // less or equal
    case 0xF2:
      return {'z', true};  // greater or equal
    case 0xE3:
      return {'{', true};  // pi
    case 0x9C:
      return {'}', true};  // pound sign
    case 0x07:
    case 0xF9:
    case 0xFA:
      return {'~', true};  // bullet
    case 0xFF:
      return {' ', false};
    default:
      return {'?', false};
  }
}

class CursesPlatform final : public TerminalPlatform {
 public:
  explicit CursesPlatform(std::vector<std::string> arguments)
      : arguments_(std::move(arguments)), printer_(PrinterDevice::TargetFromEnvironment()) {}

  ~CursesPlatform() override { Close(); }

  bool Open(std::string& reason) {
    if (!signals_.Install(reason)) return false;
    screen_handle_ = newterm(nullptr, stdout, stdin);
    if (screen_handle_ == nullptr) {
      signals_.Restore();
      reason = "cannot start the terminal";
      return false;
    }
    set_term(screen_handle_);
    open_ = true;
    // Keys one at a time without echo; Ctrl-C still raises SIGINT (the break).
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);

    const char* no_colour = std::getenv("NO_COLOR");
    const bool colour_wanted = no_colour == nullptr || *no_colour == '\0';
    if (colour_wanted && has_colors() && start_color() == OK) {
      use_default_colors();
      colour_mode_ = COLORS >= 16 ? ColourMode::kSixteen : ColourMode::kEight;
    }
    const char* codeset = nl_langinfo(CODESET);
    unicode_ = codeset != nullptr && std::string_view(codeset) == "UTF-8";
    int type = 0;
    virtual_console_ = ::ioctl(STDIN_FILENO, KDGKBTYPE, &type) == 0;
    dirty_ = true;
    return true;
  }

  void Close() override {
    if (open_) {
      open_ = false;
      StopTone();
      Draw();
      curs_set(1);
      endwin();
      delscreen(screen_handle_);
      screen_handle_ = nullptr;
    }
    printer_.Close();
    signals_.Restore();
  }

  // ---- Keyboard status byte.
  std::uint8_t ReadKeyboardFlags() override {
    char led = 0;
    if (virtual_console_ && ::ioctl(STDIN_FILENO, KDGKBLED, &led) == 0) {
      return static_cast<std::uint8_t>((keyboard_flags_ & ~kPcLockBits) |
                                       LedFlagsToPcBits(static_cast<unsigned>(led) & 0x07));
    }
    return keyboard_flags_;
  }

  void WriteKeyboardFlags(std::uint8_t flags) override {
    keyboard_flags_ = flags;
    char led = 0;
    if (virtual_console_ && ::ioctl(STDIN_FILENO, KDGKBLED, &led) == 0) {
      // Keep the default flags (the next nibble) as they are.
      const unsigned long value =
          (static_cast<unsigned long>(led) & 0x70) | PcBitsToLedFlags(flags);
      ::ioctl(STDIN_FILENO, KDSKBLED, value);
    }
  }

  VideoBios QueryVideoBios() override {
    // A colour or a monochrome VGA.
    return VideoBios{colour_mode_ != ColourMode::kNone ? std::uint8_t{0x08} : std::uint8_t{0x07},
                     0x0010, 0};
  }

  // ---- Speaker.
  void StartTone(unsigned hertz) override {
    if (virtual_console_ && hertz > 0) {
      const unsigned long divisor = std::min<unsigned long>(kTimerHz / hertz, 0xFFFF);
      if (::ioctl(STDIN_FILENO, KIOCSOUND, divisor) == 0) {
        speaker_on_ = true;
        sounding_ = true;
        return;
      }
    }
    // No speaker of our own: the terminal bell, once a sound.
    if (!sounding_ && open_) {
      Draw();
      beep();
    }
    sounding_ = true;
  }

  void StopTone() override {
    if (speaker_on_) ::ioctl(STDIN_FILENO, KIOCSOUND, 0UL);
    speaker_on_ = false;
    sounding_ = false;
  }

  // ---- Printer and files.
  void PrinterWrite(std::string_view text) override { printer_.Write(text); }
  std::string ResolveFileName(std::string_view name) override {
    return kalderun::ResolveFileName(name);
  }
  bool CanOpenForReading(const std::string& path) override {
    return kalderun::CanOpenForReading(path);
  }
  FilePrefix ReadFilePrefix(const std::string& path, std::size_t limit) override {
    return kalderun::ReadFilePrefix(path, limit);
  }
  std::optional<FileIdentity> IdentifyFile(const std::string& path) override {
    return kalderun::IdentifyFile(path);
  }
  const std::vector<std::string>& Arguments() const override { return arguments_; }
  void Present() override { Draw(); }

 protected:
  int NextKeyCode() override {
    for (;;) {
      TakeSignals();
      if (!keys_.empty()) {
        const int code = keys_.front();
        keys_.pop_front();
        return code;
      }
      if (gBreak) return 0;  // the caller takes the break
      Draw();
      if (ReadAvailableKeys()) continue;
      WaitForEvent(STDIN_FILENO, -1);
    }
  }

  bool KeyCodeWaiting() override {
    TakeSignals();
    Draw();
    if (keys_.empty()) ReadAvailableKeys();
    return !keys_.empty();
  }

  void Sleep(unsigned milliseconds) override {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      TakeSignals();
      Draw();
      if (gBreak) return;
      const Clock::duration left = deadline - Clock::now();
      if (left <= Clock::duration::zero()) return;
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(left).count();
      // Keys typed while the terminal is too small are dropped, even while
      // the program waits; otherwise they stay for the next key read.
      const bool small = open_ && TooSmall();
      WaitForEvent(small ? STDIN_FILENO : -1, static_cast<int>(wait));
      if (small) ReadAvailableKeys();
    }
  }

  void RingBell() override {
    if (!open_) return;
    Draw();
    beep();
  }

  bool BreakPending() override {
    TakeSignals();
    if (!gBreak) return false;
    gBreak = 0;
    return true;
  }

  void DropPendingKeys() override {
    keys_.clear();
    if (open_) flushinp();
  }

  void ScreenChanged() override { dirty_ = true; }

 private:
  // A termination signal ends the program here; a resize is taken in.
  void TakeSignals() {
    if (gTerminate != 0) throw ProgramExit{128 + gTerminate, {}};
    if (gResize != 0) {
      gResize = 0;
      struct winsize size {};
      if (open_ && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
          size.ws_col > 0) {
        resizeterm(size.ws_row, size.ws_col);
        clearok(curscr, TRUE);
        drawn_valid_ = false;
      }
      dirty_ = true;
    }
  }

  bool TooSmall() const {
    int rows = 0;
    int columns = 0;
    getmaxyx(stdscr, rows, columns);
    return rows < kMinRows || columns < kMinColumns;
  }

  // Takes every key curses has or can read without waiting. Returns whether
  // any reached the queue (keys typed while the terminal is too small are
  // dropped).
  bool ReadAvailableKeys() {
    if (!open_) return false;
    bool queued = false;
    for (;;) {
      wint_t key = 0;
      const int kind = wget_wch(stdscr, &key);
      if (kind == ERR) break;
      if (kind == KEY_CODE_YES && key == KEY_RESIZE) {
        gResize = 1;
        continue;
      }
      if (TooSmall()) continue;
      for (int code : MapCursesKey(static_cast<int>(key), kind == KEY_CODE_YES)) {
        keys_.push_back(code);
        queued = true;
      }
    }
    return queued;
  }

  // Waits for input on `fd` (none when -1), a signal or the timeout.
  void WaitForEvent(int fd, int timeout_ms) {
    std::array<pollfd, 2> fds{};
    fds[0] = {signals_.WakeFd(), POLLIN, 0};
    nfds_t count = 1;
    if (fd >= 0) {
      fds[1] = {fd, POLLIN, 0};
      count = 2;
    }
    const int n = ::poll(fds.data(), count, timeout_ms);
    if (n > 0 && (fds[0].revents & POLLIN)) signals_.Drain();
    if (n > 0 && count == 2 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) &&
        !(fds[1].revents & POLLIN)) {
      // The terminal has gone: end as a hang-up would.
      throw ProgramExit{128 + SIGHUP, {}};
    }
  }

  cchar_t MakeCell(const Cell& cell) {
    wchar_t text[2] = {static_cast<wchar_t>(Cp437Glyph(cell.code)), L'\0'};
    const int fg = cell.attr & 0x0F;
    const int bg = (cell.attr >> 4) & 0x07;
    attr_t attrs = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
    if (!unicode_) {
      const NarrowGlyph glyph = NarrowGlyphOf(cell.code);
      text[0] = static_cast<wchar_t>(glyph.code);
      if (glyph.line_drawing) attrs |= A_ALTCHARSET;
    }
    short pair = 0;
    if (!cell.plain) {
      if (colour_mode_ == ColourMode::kSixteen) {
        pair = Pair(fg, bg);
      } else {
        if (fg >= 8) attrs |= A_BOLD;  // bright text as bold
        if (colour_mode_ == ColourMode::kEight) pair = Pair(fg & 0x07, bg);
      }
    }
    cchar_t out{};
    setcchar(&out, text, attrs, pair, nullptr);
    return out;
  }

  // Colour pairs are made as combinations first appear, so the few that the
  // screens use fit even a terminal with 64 pairs.
  short Pair(int fg, int bg) {
    const std::size_t combination = static_cast<std::size_t>(bg * 16 + fg);
    short& pair = pairs_[combination];
    if (pair == 0 && next_pair_ < COLOR_PAIRS) {
      const short curses_fg =
          static_cast<short>(kCursesColour[static_cast<std::size_t>(fg & 7)] + (fg >= 8 ? 8 : 0));
      if (init_pair(static_cast<short>(next_pair_), curses_fg,
                    kCursesColour[static_cast<std::size_t>(bg)]) == OK) {
        pair = static_cast<short>(next_pair_++);
      }
    }
    return pair;
  }

  void Draw() {
    if (!open_ || !dirty_) return;
    dirty_ = false;
    if (TooSmall()) {
      DrawNotice();
    } else {
      if (notice_shown_) {
        werase(stdscr);
        notice_shown_ = false;
        drawn_valid_ = false;
      }
      // Only the rows that changed since they were last drawn.
      std::array<cchar_t, TextScreen::kColumns> line{};
      for (int row = 1; row <= TextScreen::kRows; ++row) {
        std::uint64_t& drawn = drawn_rows_[static_cast<std::size_t>(row - 1)];
        if (drawn_valid_ && drawn == screen_.RowVersion(row)) continue;
        drawn = screen_.RowVersion(row);
        for (int column = 1; column <= TextScreen::kColumns; ++column) {
          line[static_cast<std::size_t>(column - 1)] = MakeCell(screen_.At(column, row));
        }
        mvwadd_wchnstr(stdscr, row - 1, 0, line.data(), TextScreen::kColumns);
      }
      drawn_valid_ = true;
      curs_set(screen_.CursorVisible() ? 1 : 0);
      wmove(stdscr, screen_.CursorRow() - 1, screen_.CursorColumn() - 1);
    }
    wrefresh(stdscr);
  }

  void DrawNotice() {
    int rows = 0;
    int columns = 0;
    getmaxyx(stdscr, rows, columns);
    const std::string notice = "KALDERUN needs a terminal of at least " +
                               std::to_string(kMinColumns) + " x " + std::to_string(kMinRows) +
                               "; this one is " + std::to_string(columns) + " x " +
                               std::to_string(rows) + ".";
    werase(stdscr);
    int y = 0;
    for (const std::string& text : WrapWords(notice, columns)) {
      if (y >= rows) break;
      mvwaddnstr(stdscr, y++, 0, text.c_str(), columns);
    }
    curs_set(0);
    notice_shown_ = true;
  }

  std::vector<std::string> arguments_;
  PrinterDevice printer_;
  SignalHandlers signals_;
  SCREEN* screen_handle_ = nullptr;
  bool open_ = false;
  bool dirty_ = false;
  bool notice_shown_ = false;
  std::array<std::uint64_t, TextScreen::kRows> drawn_rows_{};  // row versions drawn
  bool drawn_valid_ = false;
  ColourMode colour_mode_ = ColourMode::kNone;
  bool unicode_ = true;  // the locale writes UTF-8
  std::array<short, 128> pairs_{};
  int next_pair_ = 1;
  bool virtual_console_ = false;
  std::uint8_t keyboard_flags_ = 0;
  bool sounding_ = false;
  bool speaker_on_ = false;
  std::deque<int> keys_;
};

}  // namespace

std::unique_ptr<TerminalPlatform> OpenTerminal(std::vector<std::string> arguments,
                                               std::string& reason) {
  std::setlocale(LC_ALL, "");
  if (!CheckTerminalType(reason)) return nullptr;
  auto platform = std::make_unique<CursesPlatform>(std::move(arguments));
  if (!platform->Open(reason)) return nullptr;
  return platform;
}

}  // namespace kalderun
