// Drawing the screen with curses into a pseudo-terminal, as the terminal
// back end does before each wait: after one key typed into a field, and
// after a whole new screen. "Changed cells" is the drawing as it is, which
// hands curses only what differs from the last drawing; "every cell" makes
// it forget first, so that all 2 000 cells are built and handed over, as
// each drawing once was. Curses' own refresh (and its output) is in both.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "pc/text_screen.h"
#include "terminal/draw.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace kalderun {
namespace {

// Curses on an 80 x 25 pseudo-terminal whose output is read and dropped.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    ::openpty(&master_, &slave_, nullptr, nullptr, &size);
    drain_ = std::thread([this] {
      char buffer[65536];
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0 && ::read(master_, buffer, sizeof buffer) <= 0) break;
      }
    });
    out_ = ::fdopen(::dup(slave_), "w");
    in_ = ::fdopen(::dup(slave_), "r");
    screen_ = newterm("xterm-256color", out_, in_);
    set_term(screen_);
    start_color();
    use_default_colors();
  }
  ~PseudoTerminal() {
    endwin();
    delscreen(screen_);
    std::fclose(out_);
    std::fclose(in_);
    stop_ = true;
    drain_.join();
    ::close(slave_);
    ::close(master_);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::FILE* out_ = nullptr;
  std::FILE* in_ = nullptr;
  SCREEN* screen_ = nullptr;
  std::atomic<bool> stop_ = false;
  std::thread drain_;
};

// A target's screen: the chart sentence, the boxed grid and report lines,
// white on blue, the box in CP437 double lines.
TextScreen TargetScreen() {
  TextScreen screen;
  screen.SetTextColour(15);
  screen.SetTextBackground(1);
  screen.Clear();
  screen.MoveCursor(1, 2);
  screen.Write(" Coordinates are located on the CHICAGO sectional, grid number ORD 309");
  const std::string top =
      " \xC9" + std::string(13, '\xCD') + "\xD1" + std::string(13, '\xCD') + "\xBB";
  const std::string side = " \xBA" + std::string(13, ' ') + "\xB3" + std::string(13, ' ') + "\xBA";
  for (int row = 4; row <= 20; ++row) {
    screen.MoveCursor(1, row);
    screen.Write(row == 4 ? top : side);
    screen.MoveCursor(35, row);
    screen.Write("15 NM   KXYZ SOME AIRPORT NAME -- CHICAGO IL");
  }
  screen.SetTextColour(1);
  screen.SetTextBackground(7);
  screen.MoveCursor(2, 24);
  screen.Write("Press any key to continue (ESC to exit).....");
  return screen;
}

void OneKeyTyped(benchmark::State& state, bool forget) {
  PseudoTerminal terminal;
  ScreenDrawing drawing(ColourMode::kSixteen, true);
  TextScreen screen = TargetScreen();
  drawing.Draw(screen);
  wrefresh(stdscr);
  int n = 0;
  for (auto _ : state) {
    screen.MoveCursor(26, 3);
    screen.Write(std::string(1, static_cast<char>('0' + n++ % 10)));
    if (forget) drawing.Forget();
    drawing.Draw(screen);
    wrefresh(stdscr);
  }
}

void NewScreen(benchmark::State& state, bool forget) {
  PseudoTerminal terminal;
  ScreenDrawing drawing(ColourMode::kSixteen, true);
  const TextScreen target = TargetScreen();
  TextScreen blank;
  blank.SetTextColour(15);
  blank.SetTextBackground(1);
  blank.Clear();
  int n = 0;
  for (auto _ : state) {
    if (forget) drawing.Forget();
    drawing.Draw(n++ % 2 == 0 ? target : blank);
    wrefresh(stdscr);
  }
}

void BmDrawOneKeyTypedChangedCells(benchmark::State& state) {
  OneKeyTyped(state, false);
}
void BmDrawOneKeyTypedEveryCell(benchmark::State& state) {
  OneKeyTyped(state, true);
}
void BmDrawNewScreenChangedCells(benchmark::State& state) {
  NewScreen(state, false);
}
void BmDrawNewScreenEveryCell(benchmark::State& state) {
  NewScreen(state, true);
}
BENCHMARK(BmDrawOneKeyTypedChangedCells);
BENCHMARK(BmDrawOneKeyTypedEveryCell);
BENCHMARK(BmDrawNewScreenChangedCells);
BENCHMARK(BmDrawNewScreenEveryCell);

}  // namespace
}  // namespace kalderun
