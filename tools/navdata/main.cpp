// kalderun-navdata: VOR.DAT and AIRPORT.DAT from the OurAirports open data.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "navdata_tool.h"

int main(int argc, char** argv) {
  // A file size limit then fails the write (and is reported) instead of
  // killing the tool.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return kalderun::tool::RunNavdataTool(args, std::cout, std::cerr);
}
