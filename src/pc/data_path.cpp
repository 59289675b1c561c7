/*
 * Turns environment settings into an ordered list of folders and looks file names up in it.
 * ProcessDataEnvironment gathers the settings, DataSearchFolders makes the list from them without
 * touching the disk, and FindDataFile tries the current folder and then each listed one. The
 * reports use the same list and the same search, so they show the choice that a lookup made at
 * that moment would make. Nothing is cached between calls.
 */
#include "pc/data_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "calc/base.h"
#include "kalderun_installed_data.h"  // KALDERUN_INSTALLED_DATA, made at configure time

namespace kalderun {
namespace {

namespace fs = std::filesystem;

// The text is copied because a later change to the environment may invalidate getenv's pointer. A
// variable set to nothing comes back as an empty string, not nullopt.
std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool Usable(const std::optional<std::string>& value) {
  return value && !value->empty();
}

// One spelling per folder, so that the same folder reached two ways is
// searched (and shown) once: "/usr/bin/../share/" and "/usr/share" agree.
std::string Normal(const fs::path& folder) {
  // This works on the text alone: ".." is folded without asking the disk, and symbolic links are
  // not followed. The size test in the loop below keeps the root folder "/" from becoming empty.
  std::string text = folder.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<DataFolder> DataSearchFolders(const DataEnvironment& env) {
  std::vector<DataFolder> folders;
  auto add = [&](const fs::path& path, const char* origin) {
    const std::string normal = Normal(path);
    // The first mention of a folder keeps its place and its origin; later ones are dropped.
    for (const DataFolder& f : folders) {
      if (f.path == normal) return;
    }
    folders.push_back({normal, origin});
  };

  if (Usable(env.kalderunData)) add(*env.kalderunData, "KALDERUN_DATA");

  // A relative XDG_DATA_HOME is treated like an unset one, so the default under HOME takes its
  // place. That default carries the same origin label.
  if (Usable(env.xdgDataHome) && env.xdgDataHome->front() == '/') {
    add(fs::path(*env.xdgDataHome) / "kalderun", "XDG_DATA_HOME");
  } else if (Usable(env.home)) {
    add(fs::path(*env.home) / ".local/share/kalderun", "XDG_DATA_HOME");
  }

  const std::string dirs =
      Usable(env.xdgDataDirs) ? *env.xdgDataDirs : "/usr/local/share:/usr/share";
  std::size_t start = 0;
  // With "/a:/b" (5 characters), `start` goes 0, 3, 6 and the loop ends. Setting `end` to the size
  // for the last entry is what carries `start` past the end. Empty entries, as in "/a::/b", are
  // cut out as "" and skipped.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && dir.front() == '/') add(fs::path(dir) / "kalderun", "XDG_DATA_DIRS");
    start = end + 1;
  }

  if (!env.programFolder.empty()) {
    // Normal folds the "..", so a program in /opt/k/bin gives /opt/k/share/kalderun.
    add(fs::path(env.programFolder) / "../share/kalderun", "beside the program");
  }
  if (!env.installedFolder.empty()) add(env.installedFolder, "installed");
  return folders;
}

DataEnvironment ProcessDataEnvironment() {
  DataEnvironment env;
  env.kalderunData = Variable("KALDERUN_DATA");
  env.xdgDataHome = Variable("XDG_DATA_HOME");
  env.xdgDataDirs = Variable("XDG_DATA_DIRS");
  env.home = Variable("HOME");
  std::error_code ec;
  // If the link cannot be read, programFolder stays empty and DataSearchFolders leaves that entry
  // out.
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) env.programFolder = program.parent_path().string();
  env.installedFolder = KALDERUN_INSTALLED_DATA;
  return env;
}

std::optional<std::string> EntryIgnoringCase(const std::string& folder, std::string_view name) {
  std::string exact(name);
  struct stat st;
  // lstat looks at the entry itself, so a link whose target is gone still counts as the exact
  // name, and no other spelling is tried.
  if (::lstat((fs::path(folder) / exact).c_str(), &st) == 0) return exact;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> entries;
  while (const dirent* entry = ::readdir(dir)) entries.emplace_back(entry->d_name);
  ::closedir(dir);
  return UniqueNameIgnoringCase(name, entries);
}

std::optional<std::string> FileInFolder(const std::string& folder, std::string_view name) {
  const auto entry = EntryIgnoringCase(folder, name);
  if (!entry) return std::nullopt;
  const std::string path = (fs::path(folder) / *entry).string();
  // A folder that has exactly the wanted name hides a file spelled in another case beside it; the
  // search then goes on to the next folder.
  if (!IsRegularFile(path)) return std::nullopt;
  return path;
}

std::optional<std::string> FindDataFile(std::string_view name,
                                        const std::vector<DataFolder>& folders) {
  const std::string wanted(name);
  if (wanted.empty()) return std::nullopt;
  // A path is neither searched for in the data folders nor matched without regard to case.
  if (wanted.find('/') != std::string::npos) {
    if (IsRegularFile(wanted)) return wanted;
    return std::nullopt;
  }
  // A file in the current folder always wins; only a regular file (or a
  // link to one) counts, as everywhere: a FIFO would block the reading, and
  // a folder cannot be read.
  if (auto here = EntryIgnoringCase(".", wanted); here && IsRegularFile(*here)) return here;
  for (const DataFolder& folder : folders) {
    if (auto path = FileInFolder(folder.path, wanted)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> FindDataFile(std::string_view name) {
  return FindDataFile(name, DataSearchFolders(ProcessDataEnvironment()));
}

std::string DataPathReport(const std::string& currentFolder, const std::vector<DataFolder>& folders,
                           const std::vector<DataFileChoice>& files) {
  // A folder's name is outside text: its control bytes are shown escaped.
  std::string text = "Data folders, searched in this order:\n";
  text += "  " + EscapeControls(currentFolder) + " (current folder)\n";
  for (const DataFolder& f : folders) {
    text += "  " + EscapeControls(f.path) + " (" + f.origin + ")\n";
  }
  text += "Files taken:\n";
  for (const DataFileChoice& file : files) {
    text += "  " + file.name + ": ";
    // A path without "/" is FindDataFile's sign for the current folder, so it is joined to that
    // folder for display: "/home/u" and "vor.dat" give "/home/u/vor.dat". Hits in the search
    // folders are joined paths and hold a "/" already.
    if (!file.path) {
      text += "not found\n";
    } else if (file.path->find('/') == std::string::npos) {
      text += EscapeControls((fs::path(currentFolder) / *file.path).string()) + "\n";
    } else {
      text += EscapeControls(*file.path) + "\n";
    }
  }
  return text;
}

std::string ProcessDataPathReport(std::string_view databaseName) {
  // One list serves both the lookups and the report, so the folders shown are the ones searched.
  const std::vector<DataFolder> folders = DataSearchFolders(ProcessDataEnvironment());
  std::vector<DataFileChoice> files;
  for (std::string_view name :
       {std::string_view("VOR.DAT"), std::string_view("AIRPORT.DAT"), databaseName}) {
    files.push_back({std::string(name), FindDataFile(name, folders)});
  }
  std::error_code ec;
  // The error code form does not throw when the current folder cannot be named, for instance after
  // it was removed; "." is shown then.
  const fs::path here = fs::current_path(ec);
  return DataPathReport(ec ? "." : here.string(), folders, files);
}

}  // namespace kalderun
