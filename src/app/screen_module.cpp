// The module's side: the classic program on the terminal, its terminal
// opened, run and given back on every exit path (every exception
// included) before the last message is shown on the normal screen and the
// errors on standard error.
#include "app/screen_module.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calc/cp437.h"
#include "classic/program.h"
#include "terminal/run.h"
#include "terminal/terminal_platform.h"

namespace kalderun {
namespace {

int RunInTerminal(std::vector<std::string> parameters) {
  Result<std::unique_ptr<TerminalPlatform>> opened = Failure{};
  const Ending opening = RunToEnd([&] { opened = OpenTerminal(std::move(parameters)); });
  if (!opened) {
    const bool failed = !opening.report.empty();
    std::fprintf(stderr, "%s\n",
                 failed ? opening.report.c_str() : ("kalderun: " + opened.reason()).c_str());
    return failed ? opening.code : 1;
  }
  std::unique_ptr<TerminalPlatform> terminal = std::move(*opened);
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

constexpr ScreenTable kTable{kScreenVersion, sizeof(std::string), sizeof(std::vector<std::string>),
                             RunInTerminal};

}  // namespace
}  // namespace kalderun

extern "C" __attribute__((visibility("default"))) const kalderun::ScreenTable* KalderunScreenV1() {
  return &kalderun::kTable;
}
