/*
 * Checks how data files are found: which folders are searched and in what order, which entry of a
 * folder is taken for a name, and how the outcome is reported. The folder-order and report tests
 * pass plain values in and compare text, so they touch no files. The lookup tests build real
 * temporary folders and change the working directory, because the current folder is searched ahead
 * of the listed ones. ResolveFileName is tested through the process environment, which ties the
 * folder list and the lookup together.
 */
#include "pc/data_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

#include "pc/posix_files.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace kalderun {
namespace {

using test::CurrentDirectory;
using test::ScopedVariable;
using test::TempDir;

// Joins path and origin into one string, so that a single vector comparison checks the order, the
// paths and the variable each folder is credited to, and a failure prints readably.
std::vector<std::string> Shown(const std::vector<DataFolder>& folders) {
  std::vector<std::string> shown;
  for (const DataFolder& f : folders) shown.push_back(f.path + " (" + f.origin + ")");
  return shown;
}

struct FoldersCase {
  const char* name;
  // Filled by position: KALDERUN_DATA, XDG_DATA_HOME, XDG_DATA_DIRS, HOME, the program's folder,
  // the installed folder. `{}` leaves a variable unset, which the cases keep apart from a set but
  // empty "".
  DataEnvironment env;
  std::vector<std::string> folders;
};

TEST(DataSearchFolders, FollowsTheVariablesAndTheirDefaults) {
  // In the second case "/a:/b/" splits at the colon into /a/kalderun and /b/kalderun, the trailing
  // slash making no double one, and /opt/k/bin becomes its sibling /opt/k/share/kalderun. In the
  // first case the installed folder is missing from the end because the XDG_DATA_DIRS default has
  // already listed it.
  const FoldersCase cases[] = {
      {"nothing set: the XDG defaults, then the installed folders",
       {{}, {}, {}, "/home/u", "/opt/k/bin", "/usr/local/share/kalderun"},
       {"/home/u/.local/share/kalderun (XDG_DATA_HOME)",
        "/usr/local/share/kalderun (XDG_DATA_DIRS)", "/usr/share/kalderun (XDG_DATA_DIRS)",
        "/opt/k/share/kalderun (beside the program)"}},
      {"every variable set, in order",
       {"/srv/data", "/xdg/home", "/a:/b/", "/home/u", "/opt/k/bin", "/usr/local/share/kalderun"},
       {"/srv/data (KALDERUN_DATA)", "/xdg/home/kalderun (XDG_DATA_HOME)",
        "/a/kalderun (XDG_DATA_DIRS)", "/b/kalderun (XDG_DATA_DIRS)",
        "/opt/k/share/kalderun (beside the program)", "/usr/local/share/kalderun (installed)"}},
      {"empty values count as unset",
       {"", "", "", "/home/u", "", ""},
       {"/home/u/.local/share/kalderun (XDG_DATA_HOME)",
        "/usr/local/share/kalderun (XDG_DATA_DIRS)", "/usr/share/kalderun (XDG_DATA_DIRS)"}},
      {"relative XDG entries are ignored, a relative KALDERUN_DATA is kept",
       {"data", "rel/home", "rel::/x", "/home/u", "", ""},
       {"data (KALDERUN_DATA)", "/home/u/.local/share/kalderun (XDG_DATA_HOME)",
        "/x/kalderun (XDG_DATA_DIRS)"}},
      {"no HOME and no XDG_DATA_HOME: no user folder",
       {{}, {}, "/x", {}, "", ""},
       {"/x/kalderun (XDG_DATA_DIRS)"}},
      {"one folder reached twice is searched once, where it first comes",
       {"/usr/share/kalderun/", {}, {}, "/home/u", "/usr/bin", "/usr/share/kalderun"},
       {"/usr/share/kalderun (KALDERUN_DATA)", "/home/u/.local/share/kalderun (XDG_DATA_HOME)",
        "/usr/local/share/kalderun (XDG_DATA_DIRS)"}},
      {"an unpacked tree anywhere: its own share/kalderun",
       {{}, {}, "/nowhere", {}, "/tmp/t/usr/bin", "/usr/share/kalderun"},
       {"/nowhere/kalderun (XDG_DATA_DIRS)", "/tmp/t/usr/share/kalderun (beside the program)",
        "/usr/share/kalderun (installed)"}},
  };
  for (const FoldersCase& c : cases) {
    EXPECT_EQ(Shown(DataSearchFolders(c.env)), c.folders) << c.name;
  }
}

TEST(DataSearchFolders, ProgramFolderIsWhereTheRunningProgramLies) {
  const DataEnvironment env = ProcessDataEnvironment();
  ASSERT_FALSE(env.programFolder.empty());
  // Looks for this test's own executable by file name, so renaming the test binary means changing
  // the name here too.
  EXPECT_TRUE(
      std::filesystem::exists(std::filesystem::path(env.programFolder) / "kalderun_install_tests"))
      << env.programFolder;
  EXPECT_EQ(env.installedFolder.front(), '/');
}

// The folders of one lookup test: `here` becomes the current folder, `first` and `second` are
// searched in that order. Tests declare it before their CurrentDirectory, which is therefore
// destroyed before these folders are.
struct Layout {
  TempDir here, first, second;
  std::vector<DataFolder> Folders() const {
    return {{first.Path().string(), "first"}, {second.Path().string(), "second"}};
  }
};

TEST(FindDataFile, CurrentFolderAlwaysWinsInAnyCase) {
  Layout l;
  l.here.Write("vor.dat", "here");
  l.first.Write("VOR.DAT", "first");
  CurrentDirectory cd(l.here.Path());
  // The result is the name as spelled on disk, with no folder in front, although `first` holds an
  // exact match.
  EXPECT_EQ(FindDataFile("VOR.DAT", l.Folders()), "vor.dat");
}

// An entry of the current folder that is no regular file (a folder, a FIFO,
// which would block the reading) is passed over for the next folder.
TEST(FindDataFile, CurrentFolderEntryThatIsNoFileIsPassedOver) {
  Layout l;
  std::filesystem::create_directory(l.here.Path() / "AIRPORT.DAT");
  ASSERT_EQ(::mkfifo((l.here.Path() / "VOR.DAT").c_str(), 0600), 0);
  l.first.Write("AIRPORT.DAT", "first");
  l.first.Write("VOR.DAT", "first");
  CurrentDirectory cd(l.here.Path());
  EXPECT_EQ(FindDataFile("AIRPORT.DAT", l.Folders()), l.first / "AIRPORT.DAT");
  EXPECT_EQ(FindDataFile("VOR.DAT", l.Folders()), l.first / "VOR.DAT");
  // The slash makes this a path, so the folders are not searched: the FIFO is refused and the copy
  // in `first` is not considered.
  EXPECT_EQ(FindDataFile("./VOR.DAT", l.Folders()), std::nullopt);
}

TEST(FindDataFile, SearchFoldersInOrderTakingOnlyRegularFiles) {
  Layout l;
  CurrentDirectory cd(l.here.Path());
  l.second.Write("Vor.Dat", "second");
  // `first` is still empty here, so the search goes on to `second`, where the name matches in
  // another case.
  EXPECT_EQ(FindDataFile("VOR.DAT", l.Folders()), l.second / "Vor.Dat");
  l.first.Write("VOR.DAT", "first");
  EXPECT_EQ(FindDataFile("VOR.DAT", l.Folders()), l.first / "VOR.DAT");

  // A folder of the name, or two names that differ only in case, do not count.
  std::filesystem::create_directory(l.first.Path() / "AIRPORT.DAT");
  // Neither spelling equals the name asked for, so nothing decides between them. This needs a file
  // system that tells upper from lower case.
  l.second.Write("airport.dat", "a");
  l.second.Write("Airport.Dat", "b");
  EXPECT_EQ(FindDataFile("AIRPORT.DAT", l.Folders()), std::nullopt);
  // A link to a file counts.
  std::filesystem::create_symlink(l.second / "airport.dat", l.first.Path() / "navdata.sqlite");
  // The path returned is the link's own, not that of the file it points to.
  EXPECT_EQ(FindDataFile("navdata.sqlite", l.Folders()), l.first / "navdata.sqlite");
  // A missing folder is passed over.
  const std::vector<DataFolder> missing = {{l.first / "gone", "gone"}};
  EXPECT_EQ(FindDataFile("VOR.DAT", missing), std::nullopt);
}

TEST(FindDataFile, NameWithASlashIsAPath) {
  Layout l;
  l.first.Write("VOR.DAT", "x");
  CurrentDirectory cd(l.here.Path());
  EXPECT_EQ(FindDataFile(l.first / "VOR.DAT", l.Folders()), l.first / "VOR.DAT");
  // Case is ignored only for bare names; a path must match exactly.
  EXPECT_EQ(FindDataFile(l.first / "vor.dat", l.Folders()), std::nullopt);
  EXPECT_EQ(FindDataFile("", l.Folders()), std::nullopt);
}

TEST(ResolveFileName, ReadsDataFromKalderunDataWhenTheCurrentFolderLacksIt) {
  Layout l;
  l.first.Write("VOR.DAT", "CGT CHICAGO HEIGHTS,41,30.5999,87,34.2902\r\n");
  // ResolveFileName takes no folder list, so the folder has to reach it through the environment,
  // set before the call.
  ScopedVariable data("KALDERUN_DATA", l.first.Path().string());
  CurrentDirectory cd(l.here.Path());
  const std::string path = ResolveFileName("vor.dat");
  EXPECT_EQ(path, l.first / "VOR.DAT");
  EXPECT_EQ(ReadFilePrefix(path, SIZE_MAX).bytes, "CGT CHICAGO HEIGHTS,41,30.5999,87,34.2902\r\n");
  // A copy in the current folder takes over; an unknown name stays as asked.
  l.here.Write("VOR.DAT", "mine");
  EXPECT_EQ(ResolveFileName("vor.dat"), "VOR.DAT");
  // Where FindDataFile gives nullopt, ResolveFileName hands the name back.
  EXPECT_EQ(ResolveFileName("NO-SUCH.DAT"), "NO-SUCH.DAT");
}

TEST(DataPathReport, ListsFoldersAndTheFileTakenForEach) {
  // The three files cover the three forms of result: a relative name is shown joined to the
  // current folder, an absolute path as it is, and nullopt as "not found".
  const std::string text = DataPathReport(
      "/home/u/work", {{"/srv/data", "KALDERUN_DATA"}, {"/usr/share/kalderun", "installed"}},
      {{"VOR.DAT", "vor.dat"},
       {"AIRPORT.DAT", "/usr/share/kalderun/AIRPORT.DAT"},
       {"navdata.sqlite", std::nullopt}});
  EXPECT_EQ(text,
            "Data folders, searched in this order:\n"
            "  /home/u/work (current folder)\n"
            "  /srv/data (KALDERUN_DATA)\n"
            "  /usr/share/kalderun (installed)\n"
            "Files taken:\n"
            "  VOR.DAT: /home/u/work/vor.dat\n"
            "  AIRPORT.DAT: /usr/share/kalderun/AIRPORT.DAT\n"
            "  navdata.sqlite: not found\n");
  // A folder named to set the terminal's title, or to read backwards, is
  // shown escaped, wherever it stands.
  const std::string hostile = "/tmp/\x1b]0;owned\x07\xe2\x80\xae";
  // Each control or non-ASCII byte becomes \x and two hex digits, so the three UTF-8 bytes of the
  // one direction-changing character give three escapes, while the printable "]0;owned" stays.
  const std::string escaped = "/tmp/\\x1b]0;owned\\x07\\xe2\\x80\\xae";
  // The name is placed as the current folder, as a search folder and inside a found file's path;
  // the relative VOR.DAT also brings it in through the joining.
  EXPECT_EQ(DataPathReport(hostile, {{hostile + "/d", "KALDERUN_DATA"}},
                           {{"VOR.DAT", "VOR.DAT"}, {"AIRPORT.DAT", hostile + "/d/AIRPORT.DAT"}}),
            "Data folders, searched in this order:\n"
            "  " +
                escaped +
                " (current folder)\n"
                "  " +
                escaped +
                "/d (KALDERUN_DATA)\n"
                "Files taken:\n"
                "  VOR.DAT: " +
                escaped +
                "/VOR.DAT\n"
                "  AIRPORT.DAT: " +
                escaped + "/d/AIRPORT.DAT\n");
}

}  // namespace
}  // namespace kalderun
