#include "pc/printer_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "calc/cp437.h"
#include "pc/platform.h"

extern char** environ;

namespace kalderun {

namespace {

// How often a FIFO without a reader is tried again.
constexpr int kReaderPollMs = 100;
// How often a command is looked at where its end cannot be waited for.
constexpr int kCommandPollMs = 50;

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// A write that fails with EPIPE instead of raising SIGPIPE: the signal is
// held while writing and a SIGPIPE the write caused is taken away.
ssize_t WriteWithoutSigpipe(int fd, const char* bytes, std::size_t size, int& error) {
  sigset_t pipeOnly;
  sigset_t before;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeOnly, &before);
  const ssize_t n = ::write(fd, bytes, size);
  error = errno;
  if (n < 0 && error == EPIPE) {
    const struct timespec zero {};
    ::sigtimedwait(&pipeOnly, nullptr, &zero);
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return n;
}

std::string StatusText(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "was killed by signal " + std::to_string(WTERMSIG(status));
  return "ended with status " + std::to_string(status);
}

}  // namespace

PrinterDevice::PrinterDevice(std::string target, Waiter* waiter)
    : target_(std::move(target)), waiter_(waiter) {}

PrinterDevice::~PrinterDevice() {
  Abandon();
  if (errorsFd_ >= 0) ::close(errorsFd_);
}

std::string PrinterDevice::TargetFromEnvironment() {
  const char* value = std::getenv("KALDERUN_PRINTER");
  if (value != nullptr && *value != '\0') return value;
  return "LPT1";
}

void PrinterDevice::Fail(const std::string& cause) {
  // A command's failure has its own line in Errors(); a file or device is
  // named here with the system's reason.
  if (IsCommand() || cause.empty()) throw RuntimeError{error::kDeviceWriteFault, "PrinterDevice"};
  throw RuntimeError{error::kDeviceWriteFault, "PrinterDevice", target_, cause};
}

void PrinterDevice::NoteCommandFailure(const std::string& what) {
  failures_ += "kalderun: printer command '" + target_.substr(1) + "' " + what + "\n";
}

void PrinterDevice::Wait(int fd, short events, int timeoutMs) {
  if (waiter_ != nullptr) {
    waiter_->Wait(fd, events, timeoutMs);
    return;
  }
  pollfd p{fd, events, 0};
  ::poll(&p, fd >= 0 ? 1 : 0, timeoutMs);
}

void PrinterDevice::OpenFile() {
  // Not blocking, so that a FIFO without a reader is waited for here,
  // where signals are still taken.
  for (;;) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ >= 0) break;
    const int why = errno;
    struct stat st {};
    if (why == EINTR) {
      Wait(-1, 0, 0);
    } else if (why == ENXIO && ::stat(target_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
      Wait(-1, 0, kReaderPollMs);
    } else {
      Fail(std::strerror(why));
    }
  }
  // A FIFO stays non-blocking (a full one is waited for by poll); a file or
  // a device is written as usual.
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISFIFO(st.st_mode)) {
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  }
}

void PrinterDevice::StartJob() {
  const std::string command = target_.substr(1);
  if (errorsFd_ < 0) errorsFd_ = ::memfd_create("kalderun-printer-errors", MFD_CLOEXEC);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    NoteCommandFailure(std::string("could not be started: ") + std::strerror(errno));
    Fail();
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (errorsFd_ >= 0) {
    posix_spawn_file_actions_adddup2(&actions, errorsFd_, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_init(&attr);
  // The command gets the ordinary SIGPIPE and no signals held, whatever
  // this process does.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  char sh[] = "sh";
  char dashC[] = "-c";
  char* argv[] = {sh, dashC, const_cast<char*>(command.c_str()), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    NoteCommandFailure(std::string("could not be started: ") + std::strerror(rc));
    Fail();
  }
  fd_ = fds[1];
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  child_ = pid;
  childFd_ = OpenPidFd(pid);
}

void PrinterDevice::Write(std::string_view cp437) {
  if (cp437.empty()) return;
  if (!IsCommand()) {
    if (fd_ < 0) OpenFile();
    WriteAll(Cp437RecordToUtf8(cp437));
    return;
  }
  // Each form feed ends a job.
  while (!cp437.empty()) {
    const std::size_t feed = cp437.find('\f');
    const std::size_t end = feed == std::string_view::npos ? cp437.size() : feed + 1;
    WriteToJob(cp437.substr(0, end));
    if (feed != std::string_view::npos) EndJob();
    cp437.remove_prefix(end);
  }
}

void PrinterDevice::WriteToJob(std::string_view cp437) {
  std::string text;
  if (child_ < 0) {
    if (cp437.find_first_not_of('\n') == std::string_view::npos) {
      held_ += cp437;
      return;
    }
    StartJob();
    text = std::move(held_);
    held_.clear();
  }
  text += cp437;
  WriteAll(Cp437RecordToUtf8(text));
}

void PrinterDevice::WriteAll(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    int error = 0;
    const ssize_t n = WriteWithoutSigpipe(fd_, bytes.data() + done, bytes.size() - done, error);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && error == EAGAIN) {
      Wait(fd_, POLLOUT, -1);  // a full pipe or FIFO
    } else if (n < 0 && error == EINTR) {
      Wait(-1, 0, 0);  // a signal: taken there
    } else {
      if (child_ > 0) {
        // The command stopped reading: its status says why.
        ::close(fd_);
        fd_ = -1;
        const int status = WaitForCommand();
        const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        NoteCommandFailure(ok ? "stopped reading the record" : StatusText(status));
      }
      Fail(n < 0 ? std::strerror(error) : "nothing could be written");
    }
  }
}

int PrinterDevice::WaitForCommand() {
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(child_, &status, WNOHANG);
    if (r == child_) break;
    if (r < 0 && errno != EINTR) {
      status = 0;  // reaped elsewhere (SIGCHLD ignored): nothing to tell
      break;
    }
    if (childFd_ >= 0) {
      Wait(childFd_, POLLIN, -1);
    } else {
      Wait(-1, 0, kCommandPollMs);
    }
  }
  child_ = -1;
  if (childFd_ >= 0) ::close(childFd_);
  childFd_ = -1;
  return status;
}

void PrinterDevice::EndJob() {
  held_.clear();  // line ends alone make no job
  if (child_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  const int status = WaitForCommand();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    NoteCommandFailure(StatusText(status));
    Fail();
  }
}

void PrinterDevice::EndOfTarget() {
  if (IsCommand()) EndJob();
}

void PrinterDevice::Close() {
  if (IsCommand()) {
    EndJob();
    return;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void PrinterDevice::Abandon() {
  held_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  child_ = -1;
  if (childFd_ >= 0) ::close(childFd_);
  childFd_ = -1;
}

std::string PrinterDevice::Errors() const {
  std::string text;
  if (errorsFd_ >= 0) {
    char buffer[4096];
    off_t at = 0;
    for (;;) {
      const ssize_t n = ::pread(errorsFd_, buffer, sizeof buffer, at);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
  }
  return text + failures_;
}

}  // namespace kalderun
