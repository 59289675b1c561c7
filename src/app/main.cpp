// kalderun: the console program. Checks its terminal, opens the terminal
// back end, runs the program and gives the terminal back on every exit path
// before the last message is shown on the normal screen.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"
#include "base/cp437.h"
#include "platform/terminal_platform.h"

int main(int argc, char** argv) {
  using namespace kalderun;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto text = HelpOrVersionText(args)) {
    std::fputs(text->c_str(), stdout);
    return 0;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("kalderun: standard input and output must be a terminal\n", stderr);
    return 1;
  }
  std::string reason;
  auto terminal = OpenTerminal(args, reason);
  if (!terminal) {
    std::fprintf(stderr, "kalderun: %s\n", reason.c_str());
    return 1;
  }
  int code = 0;
  std::string epilogue;
  std::string report;
  try {
    RunProgram(*terminal);
  } catch (const ProgramExit& e) {
    code = e.code;
    epilogue = e.epilogue;
  } catch (const RuntimeError& e) {
    code = e.number & 0xFF;
    report = RuntimeErrorText(e);
  }
  terminal->Close();
  terminal.reset();
  if (!epilogue.empty()) {
    std::fputs(Cp437ToUtf8(epilogue).c_str(), stdout);
    std::fflush(stdout);
  }
  if (!report.empty()) std::fprintf(stderr, "%s\n", report.c_str());
  return code;
}
