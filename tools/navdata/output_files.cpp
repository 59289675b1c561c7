#include "output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "paths.h"
#include "tool_error.h"

namespace kalderun::tool {

namespace {

std::string ErrnoText(int number) {
  return std::strerror(number);
}

}  // namespace

std::string ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ToolError(kExitInput, "cannot read " + path + ": " + ErrnoText(errno));
  std::string bytes;
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int number = errno;
      ::close(fd);
      throw ToolError(kExitInput, "cannot read " + path + ": " + ErrnoText(number));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

namespace {

// Writes bytes to a new temporary file beside path; returns its name.
std::string WriteTemporary(const std::string& path, const std::string& bytes) {
  std::string name = PathIn(ParentDir(path), "." + BaseName(path) + ".tmp-XXXXXX");
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = ::mkstemp(buffer.data());
  if (fd < 0) throw ToolError(kExitWrite, "cannot write " + path + ": " + ErrnoText(errno));
  name = buffer.data();
  const auto fail = [&](int number) {
    ::close(fd);
    ::unlink(name.c_str());
    throw ToolError(kExitWrite, "cannot write " + path + ": " + ErrnoText(number));
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // mkstemp makes the file private; give it the mode a new file would get.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) fail(errno);
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    const int number = errno;
    ::unlink(name.c_str());
    throw ToolError(kExitWrite, "cannot write " + path + ": " + ErrnoText(number));
  }
  return name;
}

}  // namespace

void WriteFilesAtomically(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<std::string> temporaries;
  try {
    for (const auto& [path, bytes] : files) temporaries.push_back(WriteTemporary(path, bytes));
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (::rename(temporaries[i].c_str(), files[i].first.c_str()) != 0) {
        throw ToolError(kExitWrite, "cannot write " + files[i].first + ": " + ErrnoText(errno));
      }
      temporaries[i].clear();
    }
  } catch (...) {
    for (const std::string& name : temporaries) {
      if (!name.empty()) ::unlink(name.c_str());
    }
    throw;
  }
}

}  // namespace kalderun::tool
