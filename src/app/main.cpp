// kalderun: the console program. Hands `locate` on, answers the options
// before the terminal is touched, checks its terminal, opens the terminal
// back end, runs the program and gives the terminal back on every exit path
// (every exception included) before the last message is shown on the
// normal screen and the errors on standard error.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/screen_module.h"
#include "calc/base.h"
#include "calc/cp437.h"
#include "classic/parameters.h"
#include "locate/assign.h"
#include "locate/cells.h"
#include "locate/locate.h"
#include "locate/locate_data.h"
#include "locate/pattern.h"
#include "navdb/schema.h"
#include "pc/data_path.h"
#include "pc/program_module.h"
#include "serve/serve.h"

namespace {

// The classic screen, from its module: the other commands load no curses.
int RunInTerminal(std::vector<std::string> parameters) {
  using namespace kalderun;
  const ProgramTable<ScreenTable> module = LoadProgramTable(
      "the screen module", kScreenModule, kScreenEntry, +[](const ScreenTable& table) {
        return table.version == kScreenVersion && table.stringSize == sizeof(std::string) &&
               table.parametersSize == sizeof(std::vector<std::string>);
      });
  if (module.table == nullptr) {
    std::fprintf(stderr, "kalderun: %s\n", module.why.c_str());
    return 1;
  }
  const ScreenTable* table = module.table;
  return table->run(std::move(parameters));
}

// The answer to --help, --version or --data-path on standard output; one
// that cannot be written (a full disk) is a failure, said on standard error.
int PrintAnswer(const std::string& text) {
  errno = 0;
  if (std::fputs(text.c_str(), stdout) != EOF && std::fflush(stdout) == 0) return 0;
  const int error = errno;
  std::fprintf(stderr, "kalderun: cannot write to standard output: %s\n",
               std::strerror(error != 0 ? error : EIO));
  return 1;
}

// For --data-path: the warning of a navigation database found whose DAT
// files beside it are not the ones written with it, as a line of its own.
std::string DataSetWarning() {
  const std::optional<std::string> database = kalderun::FindDataFile(kalderun::navdb::kFileName);
  if (!database) return "";
  const std::optional<std::string> mixed = kalderun::locate::MixedSetWarning(*database);
  return mixed ? kalderun::EscapeControls(*mixed) + "\n" : "";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kalderun;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "locate") {
    return locate::RunLocate({args.begin() + 1, args.end()}, STDIN_FILENO, STDOUT_FILENO,
                             STDERR_FILENO);
  }
  if (!args.empty() && args[0] == "cells") {
    return locate::RunCells({args.begin() + 1, args.end()}, STDOUT_FILENO, STDERR_FILENO);
  }
  if (!args.empty() && args[0] == "assign") {
    return locate::RunAssign({args.begin() + 1, args.end()}, STDOUT_FILENO, STDERR_FILENO);
  }
  if (!args.empty() && args[0] == "pattern") {
    return locate::RunPattern({args.begin() + 1, args.end()}, STDOUT_FILENO, STDERR_FILENO);
  }
  if (!args.empty() && args[0] == "serve") {
    return serve::RunServe({args.begin() + 1, args.end()}, STDOUT_FILENO, STDERR_FILENO);
  }
  // Options are answered before the terminal is touched.
  CommandLine line = ReadCommandLine(args);
  switch (line.action) {
    case CommandLine::Action::kHelp:
      return PrintAnswer(UsageText());
    case CommandLine::Action::kVersion:
      return PrintAnswer(VersionText());
    case CommandLine::Action::kDataPath:
      return PrintAnswer(ProcessDataPathReport(navdb::kFileName) + DataSetWarning());
    case CommandLine::Action::kBadOption:
      std::fputs(BadOptionText(line.badOption).c_str(), stderr);
      return kBadOptionExitCode;
    case CommandLine::Action::kRun:
      break;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("kalderun: standard input and output must be a terminal\n", stderr);
    return 1;
  }
  return RunInTerminal(std::move(line.parameters));
}
