// kalderun-navdata: reading the input files and writing the output files
// all together or not at all.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tool_result.h"

namespace kalderun::tool {

// The most bytes an input file may have: twenty times the largest table
// published today (OurAirports' airports.csv, about 12 MB).
inline constexpr std::size_t kMaxInputBytes = std::size_t{256} << 20;

// The whole of a regular file, at most kMaxInputBytes; fails (kExitInput)
// naming it.
ToolResult<std::string> ReadFile(const std::string& path);

// The file that records a switch of the output files while it runs: the
// temporary files and the names they take, one pair a line.
inline constexpr const char* kSwitchFileName = ".kalderun-navdata-switch";

// An exclusive lock on a folder (flock on the folder itself, so no file is
// left behind) for the life of the object.
class FolderLock {
 public:
  // The lock on dir; a folder another run holds is refused (kExitWrite)
  // saying so.
  static ToolResult<FolderLock> Take(const std::string& dir);
  ~FolderLock();
  FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  FolderLock& operator=(FolderLock&&) = delete;

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Puts right what an interrupted run left in the output folder (with its
// lock held): a switch that was under way is completed (every temporary
// file still there takes its name; they were all written in full before the
// switch began), the old database's logs are removed before that, and the
// temporary and set-aside copies of `names` (.NAME.tmp-*, .NAME.old-*) are
// removed. Returns what it did, for a message; "" when nothing was left.
// Fails (kExitWrite; kExitInput for a switch file that cannot be read).
ToolResult<std::string> RecoverFolder(const std::string& dir,
                                      const std::vector<std::string>& names);

// Writes every file (path, bytes) or none. A target that is a directory is
// refused before anything is written. Each file goes to a temporary file in
// its folder (.NAME.tmp-XXXXXX); only when all are written and flushed are
// they renamed into place, the old files kept aside until every rename has
// succeeded and put back otherwise. Fails (kExitWrite) naming the file. The
// temporary files are removed on every way out, a terminating
// signal included (the signal then ends the process as it would have).
// before_rename, when given, runs after the temporary files are written.
ToolResult<Done> WriteFilesAtomically(const std::vector<std::pair<std::string, std::string>>& files,
                                      const std::function<void()>& beforeRename = {});

}  // namespace kalderun::tool
