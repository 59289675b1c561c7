// Data files for the real platform: name lookup that forgives the case of
// letters, the readability probe, reads of a file's first bytes and its
// identity; new files made without trusting a name already there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pc/platform.h"

namespace kalderun {

// The name to open: `name` itself if it exists; else the single entry of the
// current directory whose name matches it without regard to the case of
// ASCII letters; else the file found in the data folders (data_path.h);
// else `name` unchanged.
std::string ResolveFileName(std::string_view name);

// True when the path names a regular file (or a symbolic link to one) that
// opens for reading; a directory, FIFO, device or socket does not count.
// Never waits and never throws.
bool CanOpenForReading(const std::string& path);

// How reading a file's first bytes went: the bytes, or the errno of the
// step that failed. `openError` is set when the file did not open (EISDIR
// for a directory, EINVAL for a FIFO, device or socket: only a regular file
// is read, and never with a wait for a writer); `readError` when a read
// failed after the open (the bytes are then what came before it).
struct FileRead {
  FilePrefix contents;
  int openError = 0;
  int readError = 0;
};

// The one whole-file read of the program's data files: at most `limit`
// bytes from the start of a regular file, with `complete` false when the
// file holds more (one byte past the limit is read to tell). Reads a file
// that grows meanwhile up to the limit. Never throws for the file; each
// front end turns a failure into its own report.
FileRead ReadRegularFile(const std::string& path, std::size_t limit);

// At most `limit` bytes from the start of the file; the rest is not read.
// A failing open throws RuntimeError with the number for its errno (2 not
// found, 5 access denied...); a failing read, or a path that is not a
// regular file, throws 100. The error names the path and the reason.
FilePrefix ReadFilePrefix(const std::string& path, std::size_t limit);

// Device, inode, size, modification and status-change times of the file
// (links followed); nullopt when stat fails.
std::optional<FileIdentity> IdentifyFile(const std::string& path);

// Creates a new file for writing from `pattern`, a path whose last six
// characters are "XXXXXX" (replaced in `pattern` by random letters and
// digits), with O_CREAT | O_EXCL | O_NOFOLLOW: never a name that is already
// there, never through a symbolic link planted under it. Write-only, closed
// on exec, with `mode` less the umask. The descriptor, or -1 with errno
// (EINVAL for a pattern without the Xs).
int CreateNewFile(std::string& pattern, unsigned mode);

// The name of a new file beside `path` while it is written:
// "DIR/.NAME.tmp-XXXXXX", for CreateNewFile.
std::string TemporaryPattern(const std::string& path);

// A file written whole or not at all: the bytes go to a new file beside
// `path` (TemporaryPattern, made by CreateNewFile), which Commit syncs,
// closes and renames over `path`. One that is not committed, or whose
// commit fails, is removed, and whatever was at `path` stays as it was.
// error() is the errno of the step that failed (0 while none has).
class ReplacingFile {
 public:
  explicit ReplacingFile(const std::string& path);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // False, with error(), when the bytes could not all be written.
  bool Write(std::string_view bytes);
  // False, with error(), when the file could not take its place.
  bool Commit();
  int error() const { return error_; }

 private:
  void Fail(int number);

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  int error_ = 0;
};

// Makes a folder's entries (new names, removed ones) durable. False, with
// errno, when the folder cannot be opened or synced.
bool SyncFolder(const std::string& dir);

// When `fd` is a pipe, makes its buffer `bytes` large where the system
// allows it (Linux's F_SETPIPE_SZ, up to its pipe-max-size), so that a
// writer of much and its reader wake each other less often; leaves a file,
// a terminal or a pipe it cannot widen as it is.
void WidenPipe(int fd, int bytes);

// A platform (or a test's platform) whose data files are the ones on disk.
template <class Base>
class WithPosixFiles : public Base {
 public:
  using Base::Base;
  std::string ResolveFileName(std::string_view name) override {
    return kalderun::ResolveFileName(name);
  }
  bool CanOpenForReading(const std::string& path) override {
    return kalderun::CanOpenForReading(path);
  }
  FilePrefix ReadFilePrefix(const std::string& path, std::size_t limit) override {
    return kalderun::ReadFilePrefix(path, limit);
  }
  std::optional<FileIdentity> IdentifyFile(const std::string& path) override {
    return kalderun::IdentifyFile(path);
  }
};

}  // namespace kalderun
