// The checksums of files already hashed, kept between runs in a small file
// of the user's cache folder, by the file's path and identity (device,
// inode, size, modification and status-change times): a file is hashed
// again only when one of those changes. Only an optimisation: a cache
// that cannot be read or written is as an empty one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "pc/platform.h"

namespace kalderun {

// $XDG_CACHE_HOME/kalderun/file-sums, else $HOME/.cache/kalderun/file-sums
// (an absolute path only); nullopt when neither is set.
std::optional<std::string> SumCachePath(const std::optional<std::string>& xdgCacheHome,
                                        const std::optional<std::string>& home);
// The same from this process's environment.
std::optional<std::string> ProcessSumCachePath();

class SumCache {
 public:
  // The cache kept at `path` (nullopt: none; nothing is read or written).
  explicit SumCache(std::optional<std::string> path);

  // The sum recorded for `file` with exactly this identity.
  std::optional<std::string> Find(const std::string& file, const FileIdentity& identity) const;
  // Records a sum, replacing what was recorded for the file. Not recorded
  // for a file changed less than two seconds before `nowNs` (ns since the
  // epoch): a change within the same tick of its clock would keep its
  // times; nor for a path with a line end.
  void Put(const std::string& file, const FileIdentity& identity, const std::string& sum,
           std::int64_t nowNs);
  // Writes the cache when a Put changed it: into a new file beside it,
  // renamed over it, so that a reader sees the old cache or the new one
  // whole. The folder is made (mode 0700) when missing. False when it
  // could not be written (the run goes on without it).
  bool Save() const;

  // The most files kept: the ones recorded last.
  static constexpr std::size_t kMostEntries = 64;

 private:
  struct Entry {
    std::string file;
    FileIdentity identity;
    std::string sum;
  };
  std::optional<std::string> path_;
  std::vector<Entry> entries_;
  bool changed_ = false;
};

}  // namespace kalderun
