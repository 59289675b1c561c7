// kalderun: the console program. Checks its terminal, opens the terminal
// back end, runs the program and gives the terminal back on every exit path
// (every exception included) before the last message is shown on the
// normal screen and the errors on standard error.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"
#include "base/cp437.h"
#include "locate/locate.h"
#include "platform/data_path.h"
#include "platform/terminal_platform.h"
#include "platform/terminal_run.h"

namespace {

int RunInTerminal(const std::vector<std::string>& args) {
  using namespace kalderun;
  std::string reason;
  std::unique_ptr<TerminalPlatform> terminal;
  const Ending opening = RunToEnd([&] { terminal = OpenTerminal(args, reason); });
  if (!terminal) {
    const bool failed = !opening.report.empty();
    std::fprintf(stderr, "%s\n", failed ? opening.report.c_str() : ("kalderun: " + reason).c_str());
    return failed ? opening.code : 1;
  }
  Ending ending = RunToEnd([&] { RunProgram(*terminal); });
  if (ending.orderly) {
    // The last print job, while signals are still taken.
    Ending printing = RunToEnd([&] { terminal->FinishPrinting(); });
    if (!printing.orderly) {
      ending.code = printing.code;
      ending.report = printing.report;
    }
  }
  std::string errors;
  const Ending closing = RunToEnd([&] {
    terminal->Close();
    errors = terminal->DeferredErrors();
    terminal.reset();
  });
  if (!ending.epilogue.empty()) {
    std::fputs(Cp437ToUtf8(ending.epilogue).c_str(), stdout);
    std::fflush(stdout);
  }
  std::fputs(errors.c_str(), stderr);
  if (!ending.report.empty()) std::fprintf(stderr, "%s\n", ending.report.c_str());
  if (!closing.report.empty()) std::fprintf(stderr, "%s\n", closing.report.c_str());
  return closing.report.empty() ? ending.code : closing.code;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kalderun;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "locate") {
    return locate::RunLocate({args.begin() + 1, args.end()}, STDIN_FILENO, STDOUT_FILENO,
                             STDERR_FILENO);
  }
  if (const auto text = HelpOrVersionText(args)) {
    std::fputs(text->c_str(), stdout);
    return 0;
  }
  if (!args.empty() && args[0] == "--data-path") {
    std::fputs(ProcessDataPathReport().c_str(), stdout);
    return 0;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("kalderun: standard input and output must be a terminal\n", stderr);
    return 1;
  }
  return RunInTerminal(args);
}
