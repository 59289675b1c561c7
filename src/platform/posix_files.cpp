#include "platform/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/data_path.h"
#include "platform/platform.h"

namespace kalderun {

std::string ResolveFileName(std::string_view name) {
  // The current folder first, then the data folders.
  return FindDataFile(name).value_or(std::string(name));
}

bool CanOpenForReading(const std::string& path) {
  // Non-blocking, so that a FIFO does not hang the probe.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  // A directory opens, but is not a file that can be read.
  struct stat st;
  const bool file = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  return file;
}

std::string ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw RuntimeError{ErrnoToRuntimeError(errno, false), path};
  std::string contents;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      throw RuntimeError{error::kDiskRead, path};
    }
    contents.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return contents;
}

}  // namespace kalderun
