/*
 * Keeps the checksums of files between runs in one text file, so that a sum can be looked up by a
 * file's path and identity. The constructor reads that file into entries_, Find searches them, Put
 * places a new sum at the front, and Save writes them all back. The order, newest first, is kept
 * on disk and decides which entries go when there are too many. Without a path nothing is loaded,
 * kept or saved.
 */
#include "pc/sum_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "pc/posix_files.h"

namespace kalderun {

namespace {

namespace fs = std::filesystem;

// A file that does not begin with exactly this line is taken as holding no sums, so a changed line
// format needs a changed header.
constexpr std::string_view kHeader = "kalderun file sums 1\n";
// More than kMostEntries lines of a long path each.
constexpr std::size_t kMostBytes = 1 << 18;
// File times advance in steps, so a file written twice in quick succession can show the same times
// for both contents. Put therefore refuses a file changed this recently.
constexpr std::int64_t kSettleNs = 2'000'000'000;

bool IsSum(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The next blank-ended word of `line`, taken off it.
std::string_view Word(std::string_view& line) {
  // Without a blank, find gives npos and min turns it into the whole length: "12 ab" gives "12"
  // and leaves "ab", then "ab" and an empty line.
  const std::size_t blank = std::min(line.find(' '), line.size());
  const std::string_view word = line.substr(0, blank);
  line.remove_prefix(std::min(blank + 1, line.size()));
  return word;
}

template <class T>
bool Number(std::string_view text, T& value) {
  // The number must fill the whole word and fit T: "12x" and an overflowing value are both
  // refused.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// A write may take only part of the bytes, so the rest is tried again; a write that takes none
// counts as failure.
bool WriteWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::string> SumCachePath(const std::optional<std::string>& xdgCacheHome,
                                        const std::optional<std::string>& home) {
  // The XDG rule: a relative folder is ignored.
  if (xdgCacheHome && !xdgCacheHome->empty() && xdgCacheHome->front() == '/') {
    return (fs::path(*xdgCacheHome) / "kalderun" / "file-sums").string();
  }
  if (home && !home->empty() && home->front() == '/') {
    return (fs::path(*home) / ".cache" / "kalderun" / "file-sums").string();
  }
  return std::nullopt;
}

std::optional<std::string> ProcessSumCachePath() {
  const auto variable = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read at start-up
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  return SumCachePath(variable("XDG_CACHE_HOME"), variable("HOME"));
}

SumCache::SumCache(std::optional<std::string> path) : path_(std::move(path)) {
  if (!path_) return;
  const FileRead read = ReadRegularFile(*path_, kMostBytes);
  if (read.openError != 0 || read.readError != 0 || !read.contents.complete) return;
  std::string_view text = read.contents.bytes;
  if (text.substr(0, kHeader.size()) != kHeader) return;
  text.remove_prefix(kHeader.size());
  // A line: sum device inode size modified status-changed path. A line
  // that does not read so is left out.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) break;  // cut short
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    Entry entry;
    const std::string_view sum = Word(line);
    // The operands run from left to right and each Word takes one field off `line`, so their order
    // is the file's format. What is left is the path, which may itself hold blanks.
    if (!IsSum(sum) || !Number(Word(line), entry.identity.device) ||
        !Number(Word(line), entry.identity.inode) || !Number(Word(line), entry.identity.size) ||
        !Number(Word(line), entry.identity.modifiedNs) ||
        !Number(Word(line), entry.identity.statusChangedNs) || line.empty()) {
      continue;
    }
    entry.sum = sum;
    entry.file = line;
    // Lines past the limit are dropped; they are the oldest, since Save writes the newest first.
    if (entries_.size() < kMostEntries) entries_.push_back(std::move(entry));
  }
}

std::optional<std::string> SumCache::Find(const std::string& file,
                                          const FileIdentity& identity) const {
  for (const Entry& entry : entries_) {
    if (entry.file == file && entry.identity == identity) return entry.sum;
  }
  return std::nullopt;
}

void SumCache::Put(const std::string& file, const FileIdentity& identity, const std::string& sum,
                   std::int64_t nowNs) {
  // A line feed in the path would split its entry over two lines when saved.
  if (!path_ || !IsSum(sum) || file.empty() || file.find('\n') != std::string::npos) return;
  // With nowNs at 10 s, a file modified at 8.5 s is refused and one at 8 s is kept; a time in the
  // future gives a negative difference and is refused too.
  if (nowNs - identity.modifiedNs < kSettleNs || nowNs - identity.statusChangedNs < kSettleNs) {
    return;
  }
  // Earlier entries for the path go first, so that Find cannot meet an outdated one.
  std::erase_if(entries_, [&](const Entry& entry) { return entry.file == file; });
  entries_.insert(entries_.begin(), Entry{file, identity, sum});
  if (entries_.size() > kMostEntries) entries_.resize(kMostEntries);
  changed_ = true;
}

bool SumCache::Save() const {
  if (!path_ || !changed_) return true;
  const fs::path target(*path_);
  std::error_code ec;
  const fs::path folder = target.parent_path();
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec) return false;
    ::chmod(folder.c_str(), 0700);
  }
  std::string text(kHeader);
  for (const Entry& e : entries_) {
    const FileIdentity& id = e.identity;
    text += e.sum + ' ' + std::to_string(id.device) + ' ' + std::to_string(id.inode) + ' ' +
            std::to_string(id.size) + ' ' + std::to_string(id.modifiedNs) + ' ' +
            std::to_string(id.statusChangedNs) + ' ' + e.file + '\n';
  }
  // The temporary file lies in the target's folder, so rename stays within one file system and
  // replaces the old file in one step: a reader meets either the old sums or the new ones.
  std::string temporary = *path_ + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  const bool written = WriteWhole(fd, text);
  // Closed even after a failed write, so the descriptor is not leaked; an error reported only at
  // close also keeps the old file in place.
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temporary.c_str(), path_->c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace kalderun
