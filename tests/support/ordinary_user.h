// Root reads and writes any file whatever its mode, so a test of what a
// mode refuses runs its subject as an ordinary user (nobody) when the tests
// run as root, as they do in CI.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace kalderun::test {

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

// Makes this process nobody, without root's groups, when it runs as root.
// False when that fails (the process is then still root).
inline bool BecomeOrdinaryUser() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNoGroup) == 0 && ::setuid(kNobody) == 0 &&
         ::geteuid() == kNobody;
}

// Runs `body` as an ordinary user: in a child process made nobody when this
// one is root, else here. Returns body's result (0 to 254), or 255 when the
// child could not become nobody or did not end normally.
inline int AsOrdinaryUser(const std::function<int()>& body) {
  if (::geteuid() != 0) return body();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!BecomeOrdinaryUser()) ::_exit(255);
    ::_exit(body());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return 255;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

}  // namespace kalderun::test
