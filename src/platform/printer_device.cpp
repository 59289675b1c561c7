/*
 * Sends CP437 text, converted to UTF-8, to a descriptor that is either a file or the write end of
 * a pipe to a shell command. Write calls Open while fd_ is negative, and Close sets it back to -1.
 * child_ is positive only between a successful start of a command and the wait for it in Close.
 */
#include "platform/printer_device.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/cp437.h"
#include "platform/platform.h"

extern char** environ;

namespace kalderun {

PrinterDevice::PrinterDevice(std::string target) : target_(std::move(target)) {}

PrinterDevice::~PrinterDevice() {
  Close();
}

std::string PrinterDevice::TargetFromEnvironment() {
  const char* value = std::getenv("KALDERUN_PRINTER");
  if (value != nullptr && *value != '\0') return value;
  return "LPT1";
}

void PrinterDevice::Fail() const {
  throw RuntimeError{error::kDeviceWriteFault, "PrinterDevice"};
}

void PrinterDevice::Open() {
  // An empty target takes the file branch too, where open fails on the empty path and Fail throws.
  if (target_.empty() || target_[0] != '|') {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) Fail();
    return;
  }
  // A command that has gone away must show as a failed write (EPIPE), not
  // end the program.
  ::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  // Both ends close on exec; only the copy on standard input survives. A command holding the write
  // end itself would never see end of input.
  if (::pipe2(fds, O_CLOEXEC) != 0) Fail();
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawnattr_init(&attr);
  // The command gets the ordinary SIGPIPE, whatever this process ignores.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  const std::string command = target_.substr(1);
  char sh[] = "sh";
  char dash_c[] = "-c";
  char* argv[] = {sh, dash_c, const_cast<char*>(command.c_str()), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[0]);
  // The shell starting is enough for 0 here, even if it then cannot find the command.
  if (rc != 0) {
    ::close(fds[1]);
    Fail();
  }
  fd_ = fds[1];
  child_ = pid;
}

void PrinterDevice::Write(std::string_view cp437) {
  if (cp437.empty()) return;
  if (fd_ < 0) Open();
  const std::string bytes = Cp437ToUtf8(cp437);
  std::size_t done = 0;
  // A write may take only part: with 10 bytes and 4 taken, the next starts at offset 4 with 6
  // left.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail();
    }
    done += static_cast<std::size_t>(n);
  }
}

void PrinterDevice::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  // The pipe must be closed by now: a command that reads to end of input would otherwise never
  // finish, and the wait would hang.
  if (child_ > 0) {
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
  }
}

}  // namespace kalderun
