/*
 * Checks how data files are found and read on a POSIX system: matching names by case, reading up
 * to a limit, reporting failures, telling regular files from other kinds, and widening a pipe.
 * Tests with several cases loop over a table and add the case's name or path to a failure message.
 * Real files, links, FIFOs and sockets are made in a temporary folder for each test, so the
 * system's own errors are exercised. ErrorOf and ErrorNumberOf turn a thrown RuntimeError into a
 * value that can be compared, with number 0 for no error.
 */
#include "pc/posix_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "pc/platform.h"
#include "support/ordinary_user.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace kalderun {
namespace {

using test::AsOrdinaryUser;
using test::CurrentDirectory;
using test::ScopedVariable;
using test::TempDir;

// The largest possible limit makes the prefix the whole file; the `complete` flag is dropped.
std::string ReadWhole(const std::string& path) {
  return ReadFilePrefix(path, SIZE_MAX).bytes;
}

// One folder's `files`, the name asked for and the name expected back. When no file fits, or
// several fit only by ignoring case, the expected name is `wanted` unchanged.
struct ResolveCase {
  const char* name;
  std::vector<const char*> files;
  const char* wanted;
  const char* resolved;
};

TEST(PosixFiles, ResolveFileNameIgnoresCaseOnlyWhenItIsUnambiguous) {
  // The cases need a file system that tells case apart, since "vor.dat" and "VOR.DAT" must exist
  // side by side.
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
  // A new folder for each case, so that files of an earlier one cannot add a match. `cd` is
  // declared after `dir` and is therefore destroyed before it.
  for (const ResolveCase& c : cases) {
    TempDir dir;
    for (const char* file : c.files) dir.Write(file, "x");
    CurrentDirectory cd(dir.Path());
    EXPECT_EQ(ResolveFileName(c.wanted), c.resolved) << c.name;
  }
}

TEST(PosixFiles, ReadWholeFileKeepsEveryByte) {
  TempDir dir;
  // The length is given because the text holds a zero byte, at which a plain literal would be cut:
  // 25 bytes up to the line end, then three more. Neither the CR LF, the zero nor the 0x1A, which
  // DOS takes as end of file, may be changed or end the read.
  const std::string contents("ORD,CHICAGO,41.98,87.90\r\n\x00\xFF\x1A", 28);
  dir.Write("VOR.DAT", contents);
  EXPECT_TRUE(CanOpenForReading(dir / "VOR.DAT"));
  EXPECT_EQ(ReadWhole(dir / "VOR.DAT"), contents);
  dir.Write("empty", "");
  EXPECT_EQ(ReadWhole(dir / "empty"), "");
}

// The read stops at the limit however large the file: a sparse file of
// 3 GB costs no disk, and reading it whole would cost 3 GB of memory.
TEST(PosixFiles, ReadFilePrefixStopsAtTheLimit) {
  TempDir dir;
  dir.Write("small", "0123456789");
  dir.Write("huge", "");
  // The cast comes before the shift because 3 << 30 does not fit in a 32-bit int. Truncating
  // upwards only sets the length.
  ASSERT_EQ(::truncate((dir / "huge").c_str(), off_t{3} << 30), 0);
  // The edge is a limit equal to the size: 10 of 10 bytes is complete, 9 of 10 is not. A limit of
  // 0 on a file with contents gives no bytes and is incomplete.
  const struct {
    const char* name;
    std::size_t limit;
    std::size_t size;
    bool complete;
  } cases[] = {
      {"small", 100, 10, true}, {"small", 10, 10, true},     {"small", 9, 9, false},
      {"small", 0, 0, false},   {"huge", 1000, 1000, false}, {"huge", 200000, 200000, false},
  };
  for (const auto& c : cases) {
    const FilePrefix prefix = ReadFilePrefix(dir / c.name, c.limit);
    EXPECT_EQ(prefix.bytes.size(), c.size) << c.name << " " << c.limit;
    EXPECT_EQ(prefix.complete, c.complete) << c.name << " " << c.limit;
  }
  EXPECT_EQ(ReadFilePrefix(dir / "small", 4).bytes, "0123");
}

// Runs `read` and returns a copy of the error it throws. Exceptions of other types pass through
// and fail the test.
RuntimeError ErrorOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const RuntimeError& e) {
    return e;
  }
  return RuntimeError{0, ""};
}

int ErrorNumberOf(const std::function<void()>& read) {
  return ErrorOf(read).number;
}

// A file that cannot be read names itself and the reason.
TEST(PosixFiles, FailedReadNamesThePathAndTheReason) {
  TempDir dir;
  dir.Write("plain", "x");
  std::filesystem::create_directory(dir.Path() / "VOR.DAT");
  // Three different failures: a missing name in an existing folder, a path that goes through a
  // plain file, and a folder bearing a data file's name.
  const struct {
    std::string path;
    int number;
    const char* cause;
  } cases[] = {
      {dir / "AIRPORT.DAT", error::kFileNotFound, "No such file or directory"},
      {dir / "plain/x", error::kPathNotFound, "Not a directory"},
      {dir / "VOR.DAT", error::kDiskRead, "Is a directory"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(CanOpenForReading(c.path)) << c.path;
    const RuntimeError e = ErrorOf([&] { ReadWhole(c.path); });
    EXPECT_EQ(e.number, c.number) << c.path;
    EXPECT_EQ(RuntimeErrorText(e),
              "Runtime error " + std::to_string(c.number) + " at " + c.path + ".");
    EXPECT_EQ(RuntimeErrorCauseText(e), "kalderun: " + c.path + ": " + c.cause);
  }
  // Here the middle of the path is missing altogether, so the system reports a missing file; with
  // "plain/x" the middle exists but is no folder, hence the other number.
  EXPECT_EQ(ErrorNumberOf([&] { ReadWhole(dir / "AIRPORT.DAT/x"); }), error::kFileNotFound);
}

// Only a regular file, or a link to one, is a data file: a FIFO would make
// the program wait for a writer, a device would never end.
TEST(PosixFiles, OnlyRegularFilesCount) {
  TempDir dir;
  dir.Write("regular", "ABC ALPHA,41,30,87,45\r\n");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir / "socket";
  // A socket's path has to fit in a small fixed array, so a long temporary folder name fails here
  // and not in the copy. The strict comparison leaves room for the ending zero, already there from
  // `address{}`.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  // Binding is what creates the socket's entry in the folder.
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  std::filesystem::create_symlink(dir / "regular", dir / "link_to_regular");
  std::filesystem::create_symlink("/dev/zero", dir / "link_to_zero");
  std::filesystem::create_symlink(dir / "fifo", dir / "link_to_fifo");
  std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
  // A link is judged by what it leads to: the one to a regular file counts, those to a FIFO, a
  // device or nothing do not.
  const struct {
    const char* name;
    bool counts;
  } cases[] = {
      {"regular", true}, {"link_to_regular", true}, {"fifo", false},     {"link_to_fifo", false},
      {"socket", false}, {"link_to_zero", false},   {"dangling", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CanOpenForReading(dir / c.name), c.counts) << c.name;
    if (!c.counts) {
      // Read anyway (the file changed after the probe): an error, never a wait.
      EXPECT_NE(ErrorNumberOf([&] { ReadWhole(dir / c.name); }), 0) << c.name;
    }
  }
  // Opening a FIFO is no error to the system, so the reason is the program's own wording.
  EXPECT_EQ(RuntimeErrorCauseText(ErrorOf([&] { ReadWhole(dir / "fifo"); })),
            "kalderun: " + (dir / "fifo") + ": not a regular file");
  EXPECT_FALSE(CanOpenForReading("/dev/null"));
  EXPECT_EQ(ReadWhole(dir / "link_to_regular"), "ABC ALPHA,41,30,87,45\r\n");
  ::close(sock);
}

TEST(PosixFiles, UnreadableFile) {
  // The folder is opened to other users below so that the refusal comes from the file's mode 0 and
  // not from the folder. The checks run as an ordinary user because root may read a file whatever
  // its mode.
  TempDir dir;
  ::chmod(dir.Path().c_str(), 0755);
  dir.Write("VOR.DAT", "data\r\n");
  ::chmod((dir / "VOR.DAT").c_str(), 0);
  const std::string path = dir / "VOR.DAT";
  EXPECT_EQ(AsOrdinaryUser([&] { return CanOpenForReading(path) ? 1 : 0; }), 0);
  EXPECT_EQ(AsOrdinaryUser([&] { return ErrorNumberOf([&] { ReadWhole(path); }); }),
            error::kAccessDenied);
}

// A pipe is widened as far as asked (within the system's limit, which is
// at least 1 MiB by default); a file is left as it is, without a failure.
TEST(WidenPipe, WidensAPipeAndLeavesAFile) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int before = ::fcntl(ends[1], F_GETPIPE_SZ);
  WidenPipe(ends[1], 1 << 20);
  // At least, not exactly: the kernel may round the size up, and a pipe that was already larger
  // than 1 MiB must not shrink.
  EXPECT_GE(::fcntl(ends[1], F_GETPIPE_SZ), std::max(before, 1 << 20));
  ::close(ends[0]);
  ::close(ends[1]);

  const TempDir dir;
  const std::string path = dir / "file";
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // A regular file has no pipe buffer to set. The write afterwards shows that the descriptor still
  // works.
  WidenPipe(fd, 1 << 20);
  EXPECT_EQ(::write(fd, "x", 1), 1);
  ::close(fd);
}

}  // namespace
}  // namespace kalderun
