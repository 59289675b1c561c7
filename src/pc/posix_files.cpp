#include "pc/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pc/data_path.h"
#include "pc/platform.h"

namespace kalderun {

std::string ResolveFileName(std::string_view name) {
  // The current folder first, then the data folders.
  return FindDataFile(name).value_or(std::string(name));
}

namespace {

// Opens without waiting (a FIFO would wait for a writer) and keeps the
// descriptor only for a regular file. Returns -1 with errno set otherwise
// (EISDIR for a directory, EINVAL for a FIFO, device or socket).
int OpenRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int why = errno;
    ::close(fd);
    errno = why;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  return fd;
}

}  // namespace

bool CanOpenForReading(const std::string& path) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

FilePrefix ReadFilePrefix(const std::string& path, std::size_t limit) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) {
    const int why = errno;
    // Something that is there but is no regular file cannot be read as one.
    if (why == EISDIR || why == EINVAL) {
      throw RuntimeError{error::kDiskRead, path, path,
                         why == EISDIR ? std::strerror(why) : "not a regular file"};
    }
    throw RuntimeError{ErrnoToRuntimeError(why, false), path, path, std::strerror(why)};
  }
  FilePrefix prefix;
  char buffer[65536];
  // One byte past the limit tells whether there is more.
  for (;;) {
    const std::size_t room = limit - prefix.bytes.size();
    const std::size_t wanted = room < sizeof buffer ? room + 1 : sizeof buffer;
    const ssize_t n = ::read(fd, buffer, wanted);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int why = errno;
      ::close(fd);
      throw RuntimeError{error::kDiskRead, path, path, std::strerror(why)};
    }
    prefix.bytes.append(buffer, static_cast<std::size_t>(n));
    if (prefix.bytes.size() > limit) {
      prefix.bytes.resize(limit);
      prefix.complete = false;
      break;
    }
  }
  ::close(fd);
  return prefix;
}

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  const auto ns = [](const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
  };
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                      static_cast<std::uint64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

}  // namespace kalderun
