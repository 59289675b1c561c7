// kalderun-navdata: VOR.DAT and AIRPORT.DAT from the OurAirports open data.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "navdata_tool.h"

int main(int argc, char** argv) {
  // A file size limit then fails the write (and is reported) instead of
  // killing the tool.
  std::signal(SIGXFSZ, SIG_IGN);
  // For the tests of an interrupted write: with KALDERUN_NAVDATA_HOLD set,
  // the tool says so and waits for a signal once its temporary files are
  // written.
  std::function<void()> hold;
  if (std::getenv("KALDERUN_NAVDATA_HOLD") != nullptr) {
    hold = [] {
      std::fputs("kalderun-navdata: holding before the rename\n", stderr);
      std::fflush(stderr);
      for (;;) ::pause();
    };
  }
  const std::vector<std::string> args(argv + 1, argv + argc);
  return kalderun::tool::RunNavdataTool(args, std::cout, std::cerr, hold, STDERR_FILENO);
}
