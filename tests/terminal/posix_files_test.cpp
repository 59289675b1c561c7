#include "platform/posix_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/platform.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace kalderun {
namespace {

using testing::CurrentDirectory;
using testing::ScopedVariable;
using testing::TempDir;

struct ResolveCase {
  const char* name;
  std::vector<const char*> files;
  const char* wanted;
  const char* resolved;
};

TEST(PosixFiles, ResolveFileNameIgnoresCaseOnlyWhenItIsUnambiguous) {
  const ResolveCase cases[] = {
      {"exact name", {"VOR.DAT"}, "VOR.DAT", "VOR.DAT"},
      {"exact wins over other cases", {"vor.dat", "VOR.DAT", "Vor.Dat"}, "VOR.DAT", "VOR.DAT"},
      {"one match", {"vor.dat"}, "VOR.DAT", "vor.dat"},
      {"one match, mixed case", {"Airport.Dat", "VOR.DAT"}, "AIRPORT.DAT", "Airport.Dat"},
      {"two matches", {"vor.dat", "Vor.Dat"}, "VOR.DAT", "VOR.DAT"},
      {"no match", {"VOR.DA", "VOR.DAT.BAK"}, "VOR.DAT", "VOR.DAT"},
  };
  // Only the current folder: no data folder of the user's or the system's.
  const ScopedVariable data("KALDERUN_DATA", ""), home("XDG_DATA_HOME", "/nonexistent"),
      dirs("XDG_DATA_DIRS", "/nonexistent");
  for (const ResolveCase& c : cases) {
    TempDir dir;
    for (const char* file : c.files) dir.Write(file, "x");
    CurrentDirectory cd(dir.Path());
    EXPECT_EQ(ResolveFileName(c.wanted), c.resolved) << c.name;
  }
}

TEST(PosixFiles, ReadWholeFileKeepsEveryByte) {
  TempDir dir;
  const std::string contents("ORD,CHICAGO,41.98,87.90\r\n\x00\xFF\x1A", 29);
  dir.Write("VOR.DAT", contents);
  EXPECT_TRUE(CanOpenForReading(dir / "VOR.DAT"));
  EXPECT_EQ(ReadWholeFile(dir / "VOR.DAT"), contents);
  dir.Write("empty", "");
  EXPECT_EQ(ReadWholeFile(dir / "empty"), "");
}

int ErrorNumberOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const RuntimeError& e) {
    return e.number;
  }
  return 0;
}

TEST(PosixFiles, MissingFile) {
  TempDir dir;
  EXPECT_FALSE(CanOpenForReading(dir / "VOR.DAT"));
  EXPECT_EQ(ErrorNumberOf([&] { ReadWholeFile(dir / "VOR.DAT"); }), error::kFileNotFound);
  EXPECT_EQ(ErrorNumberOf([&] { ReadWholeFile(dir / "VOR.DAT/x"); }), error::kFileNotFound);
  dir.Write("plain", "x");
  EXPECT_EQ(ErrorNumberOf([&] { ReadWholeFile(dir / "plain/x"); }), error::kPathNotFound);
}

TEST(PosixFiles, DirectoryIsNotAReadableFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path() / "VOR.DAT");
  EXPECT_FALSE(CanOpenForReading(dir / "VOR.DAT"));
  EXPECT_EQ(ErrorNumberOf([&] { ReadWholeFile(dir / "VOR.DAT"); }), error::kDiskRead);
}

// Runs `body` as an ordinary user: root reads any file whatever its mode.
// Returns body's result (0 to 255).
int AsOrdinaryUser(const std::function<int()>& body) {
  if (::geteuid() != 0) return body();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

TEST(PosixFiles, UnreadableFile) {
  TempDir dir;
  ::chmod(dir.Path().c_str(), 0755);
  dir.Write("VOR.DAT", "data\r\n");
  ::chmod((dir / "VOR.DAT").c_str(), 0);
  const std::string path = dir / "VOR.DAT";
  EXPECT_EQ(AsOrdinaryUser([&] { return CanOpenForReading(path) ? 1 : 0; }), 0);
  EXPECT_EQ(AsOrdinaryUser([&] { return ErrorNumberOf([&] { ReadWholeFile(path); }); }),
            error::kAccessDenied);
}

}  // namespace
}  // namespace kalderun
