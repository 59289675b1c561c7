/*
 * Reads data files through descriptors checked to be regular files, and writes new ones under a
 * temporary name that is renamed into place. The reading functions all open through
 * OpenRegularFile; ReadRegularFile reports errno values, which ReadFilePrefix turns into
 * RuntimeError. For writing, ReplacingFile gets its file from CreateNewFile, takes any number of
 * Write calls and then one Commit. Commit syncs the file but not its folder, so a caller that
 * needs the rename itself to be durable calls SyncFolder afterwards.
 */
#include "pc/posix_files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>
#include <utility>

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
  // Asking the open descriptor, not the path, means the file checked is the file read, even if the
  // path is replaced in between.
  if (::fstat(fd, &st) != 0) {
    // close may change errno, so the reason is kept across it.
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

FileRead ReadRegularFile(const std::string& path, std::size_t limit) {
  FileRead read;
  const int fd = OpenRegularFile(path);
  if (fd < 0) {
    read.openError = errno;
    return read;
  }
  std::string& bytes = read.contents.bytes;
  // Room for the whole file at once (and the byte past the limit); a file
  // that grows meanwhile is read on in steps.
  struct stat status {};
  if (::fstat(fd, &status) == 0 && status.st_size > 0) {
    // The spare byte serves two ends. A 10-byte file with limit 100 gets 11 bytes, so the read
    // that finds the end needs no growth. With limit 4 it gets 5, and filling them proves that the
    // file holds more.
    bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(status.st_size), limit) + 1);
  }
  constexpr std::size_t kStep = std::size_t{1} << 16;
  std::size_t size = 0;
  while (size <= limit) {
    // Since `size` is at most `limit` here, at least one byte is added. A read of zero bytes would
    // return 0 and look like the end of the file.
    if (size == bytes.size()) bytes.resize(std::min(bytes.size() + kStep, limit + 1));
    const ssize_t n = ::read(fd, bytes.data() + size, bytes.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) read.readError = errno;
    if (n <= 0) break;
    size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // This tells only whether the limit was passed. It is also true after a failed read, so
  // readError has to be checked first.
  read.contents.complete = size <= limit;
  bytes.resize(std::min(size, limit));
  return read;
}

FilePrefix ReadFilePrefix(const std::string& path, std::size_t limit) {
  FileRead read = ReadRegularFile(path, limit);
  if (const int why = read.openError; why != 0) {
    // Something that is there but is no regular file cannot be read as one.
    if (why == EISDIR || why == EINVAL) {
      // The system's text for EINVAL would speak of an invalid argument, so that case gets its own
      // wording.
      throw RuntimeError{error::kDiskRead, path, path,
                         why == EISDIR ? std::strerror(why) : "not a regular file"};
    }
    throw RuntimeError{ErrnoToRuntimeError(why, false), path, path, std::strerror(why)};
  }
  if (read.readError != 0) {
    throw RuntimeError{error::kDiskRead, path, path, std::strerror(read.readError)};
  }
  // A member of a local is not moved by a plain return; without std::move the bytes would be
  // copied.
  return std::move(read.contents);
}

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // Whole nanoseconds in one number: 2 s and 5 ns become 2000000005.
  const auto ns = [](const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
  };
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                      static_cast<std::uint64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

int CreateNewFile(std::string& pattern, unsigned mode) {
  constexpr std::string_view kXs = "XXXXXX";
  if (pattern.size() < kXs.size() ||
      std::string_view(pattern).substr(pattern.size() - kXs.size()) != kXs) {
    errno = EINVAL;
    return -1;
  }
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // The terminating zero is left out, which makes 62 letters and digits.
  constexpr unsigned kLetterCount = sizeof kLetters - 1;
  // A name someone else took is tried again with other letters.
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    unsigned char random[6] = {};
    // When the system call fails or gives too few bytes, all six are drawn from random_device
    // instead.
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      std::random_device device;
      for (unsigned char& r : random) r = static_cast<unsigned char>(device());
    }
    for (std::size_t i = 0; i < kXs.size(); ++i) {
      // The place is counted from the end, so a retry overwrites the letters of the last attempt.
      // The caller finds the final name in `pattern`.
      pattern[pattern.size() - kXs.size() + i] = kLetters[random[i] % kLetterCount];
    }
    const int fd = ::open(pattern.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    // O_EXCL reports a taken name as EEXIST; other errors would not go away with new letters and
    // are returned at once.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// "data/a.txt" gives "data/.a.txt.tmp-XXXXXX". It stays in the same folder because rename cannot
// cross file systems.
std::string TemporaryPattern(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, name) + "." + path.substr(name) + ".tmp-XXXXXX";
}

ReplacingFile::ReplacingFile(const std::string& path)
    : path_(path), temporary_(TemporaryPattern(path)) {
  fd_ = CreateNewFile(temporary_, 0666);
  if (fd_ < 0) error_ = errno;
}

ReplacingFile::~ReplacingFile() {
  // An open descriptor here means there was no commit; the 0 removes the temporary file without
  // recording an error.
  if (fd_ >= 0) Fail(0);
}

void ReplacingFile::Fail(int number) {
  // The first error is kept, as later ones may only follow from it.
  if (error_ == 0) error_ = number;
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temporary_.c_str());
    fd_ = -1;
  }
}

bool ReplacingFile::Write(std::string_view bytes) {
  // write may take only part of the bytes, so the rest is offered again. After a failure fd_ is -1
  // and later calls return false at once.
  while (fd_ >= 0 && !bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(n == 0 ? EIO : errno);
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return fd_ >= 0;
}

bool ReplacingFile::Commit() {
  if (fd_ < 0) return false;
  // The bytes must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (::fsync(fd_) != 0) {
    Fail(errno);
    return false;
  }
  const int fd = fd_;
  // Cleared before close, so that the destructor does not close the same number again; by then it
  // could belong to another file.
  fd_ = -1;
  if (::close(fd) != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
    error_ = errno;
    ::unlink(temporary_.c_str());
    return false;
  }
  return true;
}

bool SyncFolder(const std::string& dir) {
  // An empty `dir`, as a bare file name has, means the current folder.
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  const int why = errno;
  ::close(fd);
  errno = why;
  return synced;
}

void WidenPipe(int fd, int bytes) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) return;
#ifdef F_SETPIPE_SZ
  // A pipe that is already large enough is never shrunk. The result is ignored because the pipe
  // works at its old size too.
  if (::fcntl(fd, F_GETPIPE_SZ) < bytes) ::fcntl(fd, F_SETPIPE_SZ, bytes);
#endif
}

}  // namespace kalderun
