// Where the data files are found. The current folder comes first (a file
// there always wins, in any letter case); a file not there is looked for in
// $KALDERUN_DATA, then $XDG_DATA_HOME/kalderun (default
// ~/.local/share/kalderun), then each folder of $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share) with kalderun appended, then the installed
// share/kalderun: first beside the running program (../share/kalderun from
// its folder, so an unpacked tree works wherever it lies), then the folder
// configured at build time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalderun {

// What the search depends on, read from the process by
// ProcessDataEnvironment(); unset variables are nullopt.
struct DataEnvironment {
  std::optional<std::string> kalderunData;  // $KALDERUN_DATA
  std::optional<std::string> xdgDataHome;   // $XDG_DATA_HOME
  std::optional<std::string> xdgDataDirs;   // $XDG_DATA_DIRS
  std::optional<std::string> home;          // $HOME
  std::string programFolder;                // the running program's folder; empty if unknown
  std::string installedFolder;              // share/kalderun as configured at build time
};

struct DataFolder {
  std::string path;
  std::string origin;  // why it is searched: "KALDERUN_DATA", "XDG_DATA_HOME", ...
};

// The folders searched after the current folder, in order, each once. Empty
// values count as unset; relative XDG entries are ignored (as the XDG base
// directory rules ask), a relative KALDERUN_DATA is taken as given.
std::vector<DataFolder> DataSearchFolders(const DataEnvironment& env);

// The environment of this process; the program's folder from /proc/self/exe.
DataEnvironment ProcessDataEnvironment();

// The name of the entry of `folder` that is `name`: the exact name when an
// entry of that name exists, else the one entry whose name matches without
// regard to the case of ASCII letters; nullopt when none or several do.
std::optional<std::string> EntryIgnoringCase(const std::string& folder, std::string_view name);

// The path of `name` in `folder` (EntryIgnoringCase) when it is a regular
// file or a link to one; nullopt otherwise.
std::optional<std::string> FileInFolder(const std::string& folder, std::string_view name);

// The data file `name` by the rule above, searched with this process's
// environment: the bare entry name when it is in the current folder, else
// the path in the first search folder holding it as a regular file (or a
// link to one); nullopt when none holds it. A name holding a '/' is a path:
// itself when it is a regular file (or a link to one), else nullopt.
std::optional<std::string> FindDataFile(std::string_view name);

// The same search over the given folders after the current folder.
std::optional<std::string> FindDataFile(std::string_view name,
                                        const std::vector<DataFolder>& folders);

// The text of `kalderun --data-path`: the folders searched, in order, and the
// file taken for each of `names` (nullopt: not found).
struct DataFileChoice {
  std::string name;
  std::optional<std::string> path;
};
std::string DataPathReport(const std::string& currentFolder, const std::vector<DataFolder>& folders,
                           const std::vector<DataFileChoice>& files);

// DataPathReport for this process and the program's three data files:
// VOR.DAT, AIRPORT.DAT and the navigation database of that name.
std::string ProcessDataPathReport(std::string_view databaseName);

}  // namespace kalderun
