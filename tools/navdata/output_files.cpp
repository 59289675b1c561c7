#include "output_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <utility>

#include "paths.h"
#include "pc/posix_files.h"
#include "tool_result.h"

namespace kalderun::tool {

namespace {

std::string ErrnoText(int number) {
  return std::strerror(number);
}

// "cannot write PATH: why", the failure of every step of a write.
ToolFailure CannotWrite(const std::string& path, int number) {
  return {kExitWrite, "cannot write " + path + ": " + ErrnoText(number)};
}

}  // namespace

ToolResult<std::string> ReadFile(const std::string& path) {
  FileRead read = ReadRegularFile(path, kMaxInputBytes);
  std::string why;
  if (const int number = read.openError; number != 0) {
    why = number == EINVAL ? "not a regular file" : ErrnoText(number);
  } else if (read.readError != 0) {
    why = ErrnoText(read.readError);
  } else if (!read.contents.complete) {
    why = "larger than " + std::to_string(kMaxInputBytes >> 20) + " MiB";
  }
  if (!why.empty()) return ToolFailure{kExitInput, "cannot read " + path + ": " + why};
  return std::move(read.contents.bytes);
}

namespace {

// Signals whose default action ends the process: each removes the
// temporary files first. SIGXFSZ is ignored by main, so a write past a file
// size limit fails and is reported instead.
constexpr int kTerminatingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE,   SIGALRM, SIGTERM,
                                       SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

// The temporary files a signal must remove, in storage a handler may read.
constexpr std::size_t kSlots = 8;
constexpr std::size_t kPathBytes = 4096;
char g_paths[kSlots][kPathBytes];
volatile std::sig_atomic_t g_used[kSlots];

extern "C" void RemoveTemporariesAndEnd(int number) {
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (g_used[i]) ::unlink(g_paths[i]);
  }
  // SA_RESETHAND made the action the default one again, and SA_NODEFER
  // leaves the signal unblocked: this ends the process with the signal.
  ::raise(number);
}

sigset_t TerminatingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : kTerminatingSignals) sigaddset(&set, number);
  return set;
}

// Holds the terminating signals back while alive.
class SignalBlock {
 public:
  SignalBlock() {
    const sigset_t set = TerminatingSet();
    ::sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~SignalBlock() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t saved_;
};

// The temporary files of one write. While alive, a terminating signal
// removes them before it ends the process; at the end of its life, the
// ones not renamed into place are removed.
class Temporaries {
 public:
  Temporaries() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndEnd;
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kTerminatingSignals); ++i) {
      ::sigaction(kTerminatingSignals[i], nullptr, &saved_[i]);
      // A signal the caller ignores stays ignored.
      if (saved_[i].sa_handler != SIG_IGN) ::sigaction(kTerminatingSignals[i], &action, nullptr);
    }
  }
  ~Temporaries() {
    SignalBlock block;
    for (std::size_t i = 0; i < kSlots; ++i) {
      if (g_used[i]) ::unlink(g_paths[i]);
      g_used[i] = 0;
    }
    for (std::size_t i = 0; i < std::size(kTerminatingSignals); ++i) {
      ::sigaction(kTerminatingSignals[i], &saved_[i], nullptr);
    }
  }
  Temporaries(const Temporaries&) = delete;
  Temporaries& operator=(const Temporaries&) = delete;

  // A new file beside path (named .NAME.tmp-XXXXXX, by CreateNewFile) and
  // its descriptor; fails (kExitWrite) naming path.
  ToolResult<int> Create(const std::string& path, std::string& name) {
    name = TemporaryPattern(path);
    if (name.size() >= kPathBytes) return CannotWrite(path, ENAMETOOLONG);
    SignalBlock block;  // created and registered as one step
    std::size_t slot = 0;
    while (slot < kSlots && g_used[slot]) ++slot;
    if (slot == kSlots) return ToolFailure{kExitWrite, "cannot write " + path + ": too many files"};
    const int fd = CreateNewFile(name, 0666);
    if (fd < 0) return CannotWrite(path, errno);
    std::memcpy(g_paths[slot], name.c_str(), name.size() + 1);
    g_used[slot] = 1;
    return fd;
  }

  // The file is no longer ours to remove (renamed into place, or removed).
  void Forget(const std::string& name) {
    SignalBlock block;
    for (std::size_t i = 0; i < kSlots; ++i) {
      if (g_used[i] && name == g_paths[i]) g_used[i] = 0;
    }
  }

  void Remove(const std::string& name) {
    ::unlink(name.c_str());
    Forget(name);
  }

 private:
  struct sigaction saved_[std::size(kTerminatingSignals)];
};

// Writes bytes to a new temporary file beside path; returns its name.
ToolResult<std::string> WriteTemporary(Temporaries& temporaries, const std::string& path,
                                       const std::string& bytes) {
  std::string name;
  const ToolResult<int> created = temporaries.Create(path, name);
  if (!created) return created.error();
  const int fd = *created;
  const auto fail = [&](int number) {
    ::close(fd);
    temporaries.Remove(name);
    return CannotWrite(path, number);
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    const int number = errno;
    temporaries.Remove(name);
    return CannotWrite(path, number);
  }
  return name;
}

// A target that rename cannot replace is refused before anything is
// written: today that is a directory.
ToolResult<Done> CheckTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return CannotWrite(path, EISDIR);
  return Done{};
}

// A second name for the file at path (.NAME.old-XXXXXX), so that it can be
// put back; "" when there is no file. Fails (kExitWrite).
ToolResult<std::string> KeepOld(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::string();
    return CannotWrite(path, errno);
  }
  if (S_ISDIR(st.st_mode)) return CannotWrite(path, EISDIR);
  std::string backup = PathIn(ParentDir(path), "." + BaseName(path) + ".old-XXXXXX");
  const int fd = CreateNewFile(backup, 0600);
  if (fd < 0) return CannotWrite(path, errno);
  ::close(fd);
  // A hard link keeps the old file under its name until the new one
  // replaces it; where the file system has none, the old file moves aside.
  ::unlink(backup.c_str());
  if (::link(path.c_str(), backup.c_str()) != 0 && ::rename(path.c_str(), backup.c_str()) != 0) {
    return CannotWrite(path, errno);
  }
  return backup;
}

// Renames every temporary file into place, or, when one rename fails, puts
// back the files that were there before.
ToolResult<Done> Commit(const std::vector<std::pair<std::string, std::string>>& files,
                        const std::vector<std::string>& names, Temporaries& temporaries) {
  std::vector<std::string> backups;
  std::size_t renamed = 0;
  const auto renameAll = [&]() -> ToolResult<Done> {
    for (const auto& file : files) {
      ToolResult<std::string> backup = KeepOld(file.first);
      if (!backup) return backup.error();
      backups.push_back(std::move(*backup));
    }
    for (; renamed < files.size(); ++renamed) {
      const std::string& path = files[renamed].first;
      if (::rename(names[renamed].c_str(), path.c_str()) != 0) return CannotWrite(path, errno);
      temporaries.Forget(names[renamed]);
    }
    return Done{};
  };
  if (const ToolResult<Done> done = renameAll(); !done) {
    std::string message = done.reason();
    for (std::size_t i = 0; i < backups.size(); ++i) {
      const std::string& path = files[i].first;
      const std::string& backup = backups[i];
      struct stat st {};
      bool restored = true;
      if (i < renamed) {
        // The new file is in place: the old one goes back over it.
        restored = backup.empty() ? ::unlink(path.c_str()) == 0
                                  : ::rename(backup.c_str(), path.c_str()) == 0;
      } else if (!backup.empty()) {
        // Still in place unless it was moved aside.
        restored = ::lstat(path.c_str(), &st) == 0 ? ::unlink(backup.c_str()) == 0
                                                   : ::rename(backup.c_str(), path.c_str()) == 0;
      }
      if (!restored) {
        message += "; " + path + " could not be put back: " + ErrnoText(errno);
        if (!backup.empty()) message += " (the old file is " + backup + ")";
      }
    }
    return ToolFailure{done.error().code, message};
  }
  for (const std::string& backup : backups) {
    if (!backup.empty()) ::unlink(backup.c_str());
  }
  return Done{};
}

// Writes the switch file of a folder: each temporary file and the name it
// takes (both names within the folder), durable before any rename begins.
ToolResult<Done> WriteSwitchFile(const std::string& dir,
                                 const std::vector<std::pair<std::string, std::string>>& files,
                                 const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < files.size(); ++i) {
    text += BaseName(names[i]) + "\t" + BaseName(files[i].first) + "\n";
  }
  const std::string path = PathIn(dir, kSwitchFileName);
  // A new name each time, never a file or link already there.
  std::string temporary = path + ".new-XXXXXX";
  const int fd = CreateNewFile(temporary, 0644);
  const bool written = fd >= 0 &&
                       ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                       ::fsync(fd) == 0;
  const int number = errno;
  if (fd >= 0) ::close(fd);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const int failed = written ? errno : number;
    if (fd >= 0) ::unlink(temporary.c_str());
    return CannotWrite(path, failed);
  }
  SyncFolder(dir);
  return Done{};
}

void RemoveSwitchFile(const std::string& dir) {
  ::unlink(PathIn(dir, kSwitchFileName).c_str());
  SyncFolder(dir);
}

}  // namespace

ToolResult<FolderLock> FolderLock::Take(const std::string& dir) {
  const std::string folder = dir.empty() ? "." : dir;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ToolFailure{kExitWrite, "cannot lock " + folder + ": " + ErrnoText(errno)};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int number = errno;
    ::close(fd);
    if (number == EWOULDBLOCK) {
      return ToolFailure{kExitWrite, "another kalderun-navdata is writing into " + folder +
                                         "; nothing written (run again once it has ended)"};
    }
    return ToolFailure{kExitWrite, "cannot lock " + folder + ": " + ErrnoText(number)};
  }
  return FolderLock(fd);
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // the lock goes with the descriptor
}

ToolResult<std::string> RecoverFolder(const std::string& dir,
                                      const std::vector<std::string>& names) {
  const std::string folder = dir.empty() ? "." : dir;
  std::string done;
  const std::string switchPath = PathIn(folder, kSwitchFileName);
  struct stat st {};
  if (::lstat(switchPath.c_str(), &st) == 0) {
    // A switch file names a few paths; anything much larger is not one.
    constexpr off_t kMaxSwitchFileBytes = 4096;
    if (!S_ISREG(st.st_mode) || st.st_size > kMaxSwitchFileBytes) {
      return ToolFailure{kExitWrite, switchPath + " is not a switch file this tool wrote"};
    }
    const ToolResult<std::string> read = ReadFile(switchPath);
    if (!read) return read.error();
    const std::string& text = *read;
    std::vector<std::pair<std::string, std::string>> moves;
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      const std::string line = text.substr(start, end - start);
      start = end + 1;
      const std::size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      const std::string from = line.substr(0, tab);
      const std::string to = line.substr(tab + 1);
      // Only this tool's own names, within the folder.
      const bool ours = std::find(names.begin(), names.end(), to) != names.end() &&
                        from.rfind("." + to + ".tmp-", 0) == 0 &&
                        from.find('/') == std::string::npos;
      if (ours) moves.emplace_back(from, to);
    }
    // The old database's logs would be laid over the new database.
    for (const auto& move : moves) {
      if (::lstat(PathIn(folder, move.first).c_str(), &st) != 0) continue;
      for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        ::unlink(PathIn(folder, move.second + suffix).c_str());
      }
    }
    std::size_t completed = 0;
    for (const auto& [from, to] : moves) {
      const std::string fromPath = PathIn(folder, from);
      if (::lstat(fromPath.c_str(), &st) != 0) continue;
      if (::rename(fromPath.c_str(), PathIn(folder, to).c_str()) != 0) {
        return ToolFailure{kExitWrite, "cannot complete the interrupted switch of " +
                                           PathIn(folder, to) + ": " + ErrnoText(errno)};
      }
      ++completed;
    }
    SyncFolder(folder);
    RemoveSwitchFile(folder);
    done = "completed an interrupted switch of the files in " + folder + " (" +
           std::to_string(completed) + " of " + std::to_string(moves.size()) +
           " files were still to take their names)";
  }
  // What a run that was killed left behind.
  std::size_t removed = 0;
  if (DIR* entries = ::opendir(folder.c_str())) {
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(entries)) {
      const std::string name = entry->d_name;
      for (const std::string& base : names) {
        if (name.rfind("." + base + ".tmp-", 0) == 0 || name.rfind("." + base + ".old-", 0) == 0) {
          leftovers.push_back(name);
        }
      }
      if (name.rfind(std::string(kSwitchFileName) + ".new", 0) == 0) leftovers.push_back(name);
    }
    ::closedir(entries);
    for (const std::string& name : leftovers) {
      if (::unlink(PathIn(folder, name).c_str()) == 0) ++removed;
    }
  }
  if (removed > 0) {
    done += (done.empty() ? "" : "; ") + std::string("removed ") + std::to_string(removed) +
            " temporary file" + (removed == 1 ? "" : "s") + " an interrupted run left in " + folder;
  }
  return done;
}

ToolResult<Done> WriteFilesAtomically(const std::vector<std::pair<std::string, std::string>>& files,
                                      const std::function<void()>& beforeRename) {
  for (const auto& file : files) {
    if (const ToolResult<Done> ok = CheckTarget(file.first); !ok) return ok;
  }
  Temporaries temporaries;
  std::vector<std::string> names;
  for (const auto& [path, bytes] : files) {
    ToolResult<std::string> name = WriteTemporary(temporaries, path, bytes);
    if (!name) return name.error();
    names.push_back(std::move(*name));
  }
  if (beforeRename) beforeRename();
  const SignalBlock block;  // the renames and any putting back run to their end
  // Every file is in one folder: the switch file there lets the next run
  // complete a switch that a kill or a crash cut short.
  const std::string dir = files.empty() ? "." : ParentDir(files.front().first);
  if (const ToolResult<Done> written = WriteSwitchFile(dir, files, names); !written) {
    return written;
  }
  if (const ToolResult<Done> committed = Commit(files, names, temporaries); !committed) {
    RemoveSwitchFile(dir);  // the old files are back
    return committed;
  }
  SyncFolder(dir);
  RemoveSwitchFile(dir);
  return Done{};
}

}  // namespace kalderun::tool
