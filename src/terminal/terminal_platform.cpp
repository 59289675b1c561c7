// The ncursesw back end. Curses only draws: the TextScreen is drawn at the
// top left of the terminal's alternate screen, lazily (a change only marks
// it; it is drawn before the program waits, for a key, for time or for the
// printer, and when the terminal is given back), by a ScreenDrawing that
// hands curses only the cells that changed. Keys are read from
// standard input as bytes and decoded by the KeyDecoder. Signals only set
// flags and wake the waits through a pipe; the flags are acted on at the
// next platform call. End of file or an error on the terminal ends the
// program as a hang-up would.
#include "terminal/terminal_platform.h"

#include <langinfo.h>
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

#include "pc/posix_files.h"
#include "pc/printer_device.h"
#include "terminal/console_io.h"
#include "terminal/draw.h"
#include "terminal/key_map.h"
#include "terminal/look.h"
#include "terminal/signals.h"
#include "terminal/terminfo.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace kalderun {

namespace {

using Clock = std::chrono::steady_clock;

// Without ESCDELAY: how long an Escape waits for the rest of a sequence.
constexpr int kDefaultEscapeDelayMs = 25;

int EscapeDelayMs() {
  const char* text = std::getenv("ESCDELAY");
  if (text == nullptr || *text == '\0') return kDefaultEscapeDelayMs;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 0 || value > 60000) return kDefaultEscapeDelayMs;
  return static_cast<int>(value);
}

class CursesPlatform final : public WithPosixFiles<TerminalPlatform>,
                             private PrinterDevice::Waiter {
 public:
  explicit CursesPlatform(std::vector<std::string> arguments)
      : arguments_(std::move(arguments)),
        printer_(PrinterDevice::TargetFromEnvironment(), this),
        console_(STDIN_FILENO) {}

  ~CursesPlatform() override { Close(); }

  Result<Done> Open() {
    struct termios shellModes {};
    const bool haveModes = ::tcgetattr(STDIN_FILENO, &shellModes) == 0;
    if (Result<Done> installed = signals_.Install(); !installed) return installed;
    screenHandle_ = newterm(nullptr, stdout, stdin);
    if (screenHandle_ == nullptr) {
      signals_.Restore();
      return Failure{"cannot start the terminal"};
    }
    set_term(screenHandle_);
    open_ = true;
    // Keys one at a time without echo; Ctrl-C still raises SIGINT (the
    // break). The keypad in application mode: the decoder knows both.
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);

    const char* noColour = std::getenv("NO_COLOR");
    const bool colourWanted = noColour == nullptr || *noColour == '\0';
    if (colourWanted && has_colors() && start_color() == OK) {
      use_default_colors();
      colourMode_ = COLORS >= 16 ? ColourMode::kSixteen : ColourMode::kEight;
    }
    const char* codeset = nl_langinfo(CODESET);
    unicode_ = codeset != nullptr && std::string_view(codeset) == "UTF-8";
    decoder_ =
        KeyDecoder(unicode_ ? TextEncoding::kUtf8 : TextEncoding::kLatin1, ListedKeySequences());
    escapeDelay_ = std::chrono::milliseconds(EscapeDelayMs());
    drawing_ = ScreenDrawing(colourMode_, unicode_);
    if (haveModes) {
      signals_.PrepareGiveBack(STDOUT_FILENO, GiveBackSequences(), shellModes,
                               console_.SpeakerFd());
    }
    dirty_ = true;
    return Done{};
  }

  void FinishPrinting() override { printer_.Close(); }

  void Close() override {
    if (open_) {
      StopTone();
      // The last screen is drawn before the terminal is given back: a
      // terminal without an alternate screen keeps it.
      if (!lost_) Draw();
      open_ = false;
      curs_set(1);
      endwin();
      delscreen(screenHandle_);
      screenHandle_ = nullptr;
    }
    printer_.Abandon();
    signals_.Restore();
  }

  std::string DeferredErrors() const override { return printer_.Errors(); }

  // ---- Keyboard status byte.
  std::uint8_t ReadKeyboardFlags() override {
    if (const auto locks = console_.ReadLocks()) {
      return static_cast<std::uint8_t>((keyboardFlags_ & ~kPcLockBits) | *locks);
    }
    return keyboardFlags_;
  }

  void WriteKeyboardFlags(std::uint8_t flags) override {
    keyboardFlags_ = flags;
    console_.WriteLocks(flags);
  }

  VideoBios QueryVideoBios() override {
    // A colour or a monochrome VGA.
    return VideoBios{colourMode_ != ColourMode::kNone ? std::uint8_t{0x08} : std::uint8_t{0x07},
                     0x0010, 0};
  }

  // ---- Speaker.
  void StartTone(unsigned hertz) override {
    if (console_.StartTone(hertz)) {
      speakerOn_ = true;
      sounding_ = true;
      return;
    }
    // No speaker of our own: the terminal bell, once a sound.
    if (!sounding_) RingBell();
    sounding_ = true;
  }

  void StopTone() override {
    if (speakerOn_) console_.StopTone();
    speakerOn_ = false;
    sounding_ = false;
  }

  // ---- Printer and files.
  void PrinterWrite(std::string_view text) override {
    try {
      printer_.Write(text);
    } catch (const RuntimeError&) {
      TakeSignals();  // a signal that cut the write short comes first
      throw;
    }
  }
  void PrinterEndOfTarget() override { printer_.EndOfTarget(); }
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
      if (BreakSignalPending()) return 0;  // the caller takes the break
      Draw();
      WaitForEvent(-1, 0, -1);
    }
  }

  bool KeyCodeWaiting() override {
    TakeSignals();
    Draw();
    if (keys_.empty()) WaitForEvent(-1, 0, 0);
    return !keys_.empty();
  }

  void Sleep(unsigned milliseconds) override {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      TakeSignals();
      Draw();
      if (BreakSignalPending()) return;
      const Clock::duration left = deadline - Clock::now();
      if (left <= Clock::duration::zero()) return;
      // Keys typed meanwhile are kept for the next key read (or dropped
      // while the terminal is too small).
      WaitForEvent(-1, 0,
                   static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    }
  }

  void RingBell() override {
    if (!open_) return;
    Draw();
    beep();
  }

  bool BreakPending() override {
    TakeSignals();
    return TakeBreakSignal();
  }

  void DropPendingKeys() override {
    keys_.clear();
    decoder_.Reset();
    ::tcflush(STDIN_FILENO, TCIFLUSH);
  }

  void ScreenChanged() override { dirty_ = true; }

 private:
  // ---- The printer's waits, with signals and the terminal watched.
  void Wait(int fd, short events, int timeoutMs) override {
    TakeSignals();
    TakeBreak();
    Draw();
    WaitForEvent(fd, events, timeoutMs);
    TakeSignals();
    TakeBreak();
  }

  // A terminating signal ends the program here; a resize is taken in, and
  // so is the terminal again after a stop.
  void TakeSignals() {
    if (const int sig = TerminatingSignal()) throw ProgramExit{128 + sig, {}};
    if (TakeContinueSignal() && open_) {
      reset_prog_mode();
      clearok(curscr, TRUE);
      drawing_.Forget();
      dirty_ = true;
    }
    if (TakeResizeSignal()) {
      struct winsize size {};
      if (open_ && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
          size.ws_col > 0) {
        resizeterm(size.ws_row, size.ws_col);
        clearok(curscr, TRUE);
      }
      drawing_.Forget();
      dirty_ = true;
    }
  }

  [[noreturn]] void TerminalLost() {
    lost_ = true;
    throw ProgramExit{128 + SIGHUP, {}};
  }

  bool TooSmall() const {
    int rows = 0;
    int columns = 0;
    getmaxyx(stdscr, rows, columns);
    return rows < TextScreen::kRows || columns < TextScreen::kColumns;
  }

  // Keys typed while the terminal is too small are dropped.
  void Queue(const std::vector<int>& codes) {
    if (codes.empty() || (open_ && TooSmall())) return;
    keys_.insert(keys_.end(), codes.begin(), codes.end());
  }

  // Reads what the terminal has sent (poll said there is something).
  void ReadTerminal() {
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) TerminalLost();
    std::vector<int> codes;
    decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), codes);
    lastByte_ = Clock::now();
    Queue(codes);
  }

  void TakeEscapeDelay() {
    if (!decoder_.Waiting() || Clock::now() - lastByte_ < escapeDelay_) return;
    std::vector<int> codes;
    decoder_.Timeout(codes);
    Queue(codes);
  }

  // Waits for the terminal, a signal, `fd` ready for `events` (when fd is
  // not -1) or `timeout_ms` (-1: no limit), and reads what the terminal
  // sent. While an Escape waits for the rest of its sequence the wait ends
  // with the escape delay.
  void WaitForEvent(int fd, short events, int timeoutMs) {
    int timeout = timeoutMs;
    if (decoder_.Waiting()) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(lastByte_ + escapeDelay_ - Clock::now());
      const int escape = static_cast<int>(std::max<long long>(left.count(), 0));
      timeout = timeout < 0 ? escape : std::min(timeout, escape);
    }
    std::array<pollfd, 3> fds{};
    fds[0] = {signals_.WakeFd(), POLLIN, 0};
    fds[1] = {STDIN_FILENO, POLLIN, 0};
    nfds_t count = 2;
    if (fd >= 0) fds[count++] = {fd, events, 0};
    const int n = ::poll(fds.data(), count, timeout);
    if (n > 0) {
      if (fds[0].revents & POLLIN) signals_.Drain();
      if (fds[1].revents & POLLNVAL) TerminalLost();
      if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) ReadTerminal();
    }
    TakeEscapeDelay();
  }

  // Draws what changed since the last drawing (the notice while the
  // terminal is too small).
  void Draw() {
    if (!open_ || !dirty_) return;
    dirty_ = false;
    if (TooSmall()) {
      DrawNotice();
    } else {
      if (noticeShown_) {
        werase(stdscr);
        noticeShown_ = false;
      }
      drawing_.Draw(screen_);
    }
    wrefresh(stdscr);
  }

  void DrawNotice() {
    int rows = 0;
    int columns = 0;
    getmaxyx(stdscr, rows, columns);
    werase(stdscr);
    int y = 0;
    for (const std::string& text : WrapWords(SmallTerminalNotice(columns, rows), columns)) {
      if (y >= rows) break;
      mvwaddnstr(stdscr, y++, 0, text.c_str(), columns);
    }
    curs_set(0);
    noticeShown_ = true;
    drawing_.Forget();
  }

  std::vector<std::string> arguments_;
  PrinterDevice printer_;
  LinuxConsole console_;
  SignalHandlers signals_;
  SCREEN* screenHandle_ = nullptr;
  bool open_ = false;
  bool lost_ = false;  // the terminal has gone
  bool dirty_ = false;
  bool noticeShown_ = false;
  ScreenDrawing drawing_;
  ColourMode colourMode_ = ColourMode::kNone;
  bool unicode_ = true;  // the locale writes UTF-8
  std::uint8_t keyboardFlags_ = 0;
  bool sounding_ = false;
  bool speakerOn_ = false;
  KeyDecoder decoder_;
  Clock::time_point lastByte_{};
  Clock::duration escapeDelay_ = std::chrono::milliseconds(kDefaultEscapeDelayMs);
  std::deque<int> keys_;
};

}  // namespace

Result<std::unique_ptr<TerminalPlatform>> OpenTerminal(std::vector<std::string> arguments) {
  std::setlocale(LC_ALL, "");
  if (Result<Done> known = CheckTerminalType(); !known) return known.error();
  auto platform = std::make_unique<CursesPlatform>(std::move(arguments));
  if (Result<Done> opened = platform->Open(); !opened) return opened.error();
  return std::unique_ptr<TerminalPlatform>(std::move(platform));
}

}  // namespace kalderun
