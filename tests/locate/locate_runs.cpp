// The built binary run by bash for the end-to-end tests; apart from the
// fixtures, which the fuzz targets compile too without the binary.
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>

#include "locate_fixtures.h"
#include "support/fixtures.h"

namespace kalderun::locate::test {

RunOutput RunShell(const std::string& folder, const std::string& command,
                   const std::string& errFile) {
  const std::string line = "cd '" + folder + "' && KALDERUN='" + KALDERUN_BINARY + "' bash -c '" +
                           command + "' 2>'" + errFile + "'";
  RunOutput r;
  // The shell starts with SIGPIPE as a shell would: an in-process run of
  // the command before may have left it ignored, and then `seq | head`
  // complains of a broken pipe.
  void (*const before)(int) = ::signal(SIGPIPE, SIG_DFL);
  FILE* p = ::popen(line.c_str(), "r");
  ::signal(SIGPIPE, before);
  if (p == nullptr) throw std::runtime_error("popen failed");
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  const int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = kalderun::test::ReadFile(errFile);
  return r;
}

RunOutput RunInFolder(const std::string& folder, const std::string& command) {
  return RunShell(folder, command, folder + "/stderr");
}

}  // namespace kalderun::locate::test
