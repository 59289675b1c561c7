// The output folder as one consistent set whatever happens to the tool: a
// kill -9 while the files change names, and two runs at once. The renames
// are slowed (tests/tool/shim/slow_rename.c, preloaded) so that the kills
// land among them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <random>
#include <thread>

#include "database.h"
#include "output_files.h"
#include "tool_result.h"
#include "tool_test_util.h"

namespace kalderun::tool {
namespace {

using namespace test;

const std::string kInput = std::string(KALDERUN_FIXTURES) + "/tool";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The tool started with the slowed rename preloaded.
Started StartSlowed(const std::vector<std::string>& args) {
  // The sanitizers' runtime then does not come first, which is fine here.
  return StartTool(args, {{"LD_PRELOAD", KALDERUN_SLOW_RENAME},
                          {"SLOW_RENAME_MS", "150"},
                          {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
}

std::string ReadAll(int fd) {
  std::string got;
  char buffer[512];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// Reads from fd until `text` has arrived or the stream ends.
std::string ReadUntil(int fd, const std::string& text) {
  std::string got;
  char c;
  while (!Contains(got, text) && ::read(fd, &c, 1) == 1) got += c;
  return got;
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::string Metadata(const std::string& db, const std::string& key) {
  const auto rows = DbRows(db, "SELECT value FROM metadata WHERE key = '" + key + "'");
  return rows.empty() ? "" : rows[0][0];
}

// The three files belong together: the database records the checksums of
// exactly the DAT files beside it.
bool Consistent(const TempDir& dir) {
  const std::string db = dir / "navdata.sqlite";
  if (!std::filesystem::exists(db)) return false;
  return Metadata(db, "vor_dat_sha256") == Sha256Hex(test::ReadFile(dir / "VOR.DAT")) &&
         Metadata(db, "airport_dat_sha256") == Sha256Hex(test::ReadFile(dir / "AIRPORT.DAT"));
}

// Entries other than the three files.
std::vector<std::string> Leftovers(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    const std::string name = entry.path().filename().string();
    if (name != "VOR.DAT" && name != "AIRPORT.DAT" && name != "navdata.sqlite") {
      names.push_back(name);
    }
  }
  return names;
}

// kill -9 at a random moment of the renames of a new set over an old one:
// until the next run the folder may hold a mixed set; the next run, even
// one that then fails on its input, completes the switch first and leaves
// one consistent set (the new one) and no temporary file.
TEST(InterruptedSwitch, KillDuringTheRenamesIsPutRightByTheNextRun) {
  std::mt19937 random(21);
  std::uniform_int_distribution<int> delay(0, 450);
  constexpr int kRuns = 50;
  int mixedBefore = 0, consistentAfter = 0, newSetAfter = 0, leftoversAfter = 0;
  for (int i = 0; i < kRuns; ++i) {
    TempDir out;
    ASSERT_EQ(RunTool({"--input", kInput, "--output", out.Path().string()}).exitCode, 0);
    const Started tool =
        StartSlowed({"--input", kInput, "--states", "IL", "--output", out.Path().string()});
    ASSERT_GT(tool.pid, 0);
    ASSERT_TRUE(Contains(ReadUntil(tool.errFd, "rename\n"), "rename"));
    std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
    ::kill(tool.pid, SIGKILL);
    Wait(tool.pid);
    ::close(tool.errFd);
    if (!Consistent(out)) ++mixedBefore;

    const ToolRun next =
        RunTool({"--input", out / "no such folder", "--output", out.Path().string()});
    EXPECT_EQ(next.exitCode, kExitInput) << next.err;
    if (Consistent(out)) ++consistentAfter;
    // The switch had begun (its first rename was seen): the set is the new
    // one, which a dry run of the same selection finds unchanged.
    const ToolRun same = RunTool(
        {"--input", kInput, "--states", "IL", "--dry-run", "--output", out.Path().string()});
    if (Contains(same.out, "0 added, 0 removed")) ++newSetAfter;
    if (!Leftovers(out).empty()) ++leftoversAfter;
  }
  std::cout << "kill -9 during the renames, " << kRuns << " runs: " << mixedBefore
            << " mixed before the next run, " << consistentAfter << " consistent after it ("
            << newSetAfter << " the new set), " << leftoversAfter << " with leftovers\n";
  EXPECT_GT(mixedBefore, 0) << "no kill landed among the renames; the test proves nothing";
  EXPECT_EQ(consistentAfter, kRuns);
  EXPECT_EQ(newSetAfter, kRuns);
  EXPECT_EQ(leftoversAfter, 0);
}

// A switch file names this tool's temporary files and the names they take.
// A line that names anything else (a file of the user's, a name outside the
// folder, a file the tool does not write) is no move: the next run leaves
// every file as it is and reports that no file was still to be switched.
TEST(InterruptedSwitch, ForeignLinesInTheSwitchFileMoveNothing) {
  const std::string lines[] = {
      "notes.txt\tVOR.DAT\n",
      ".VOR.DAT.tmp-x/../notes.txt\tVOR.DAT\n",
      ".notes.txt.tmp-123456\tnotes.txt\n",
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    TempDir out;
    WriteBytes(out / "VOR.DAT", "OLD OLD,1,0,1,0\r\n");
    WriteBytes(out / "notes.txt", "the user's notes");
    WriteBytes(out / ".notes.txt.tmp-123456", "another file of the user's");
    std::filesystem::create_directory(out / ".VOR.DAT.tmp-x");
    WriteBytes(out / kSwitchFileName, line);

    const ToolRun run =
        RunTool({"--input", out / "no such folder", "--output", out.Path().string()});
    EXPECT_EQ(run.exitCode, kExitInput) << run.err;
    EXPECT_TRUE(Contains(
        run.err, "kalderun-navdata: completed an interrupted switch of the files in " +
                     out.Path().string() + " (0 of 0 files were still to take their names)\n"))
        << run.err;
    EXPECT_EQ(test::ReadFile(out / "VOR.DAT"), "OLD OLD,1,0,1,0\r\n");
    EXPECT_EQ(test::ReadFile(out / "notes.txt"), "the user's notes");
    EXPECT_EQ(test::ReadFile(out / ".notes.txt.tmp-123456"), "another file of the user's");
    EXPECT_FALSE(std::filesystem::exists(out / kSwitchFileName));
  }
}

// Two runs with different selections into one folder at once: the second
// is refused while the first holds the folder, and the folder holds one
// consistent set afterwards.
TEST(InterruptedSwitch, TwoRunsAtOnceLeaveOneConsistentSet) {
  constexpr int kRounds = 30;
  int refused = 0, bothRan = 0, consistent = 0;
  for (int i = 0; i < kRounds; ++i) {
    TempDir out;
    const Started a = StartSlowed({"--input", kInput, "--output", out.Path().string()});
    const Started b =
        StartSlowed({"--input", kInput, "--states", "IL", "--output", out.Path().string()});
    const std::string errA = ReadAll(a.errFd);
    const std::string errB = ReadAll(b.errFd);
    const int codeA = Wait(a.pid);
    const int codeB = Wait(b.pid);
    ::close(a.errFd);
    ::close(b.errFd);
    for (const auto& [code, err] : {std::pair{codeA, errA}, std::pair{codeB, errB}}) {
      EXPECT_TRUE(code == 0 || (code == kExitWrite && Contains(err, "another kalderun-navdata")))
          << code << ": " << err;
      if (code == kExitWrite) ++refused;
    }
    if (codeA == 0 && codeB == 0) ++bothRan;
    if (Consistent(out) && Leftovers(out).empty()) ++consistent;
  }
  std::cout << "two runs at once, " << kRounds << " rounds: " << refused << " refused, " << bothRan
            << " with both run one after the other, " << consistent << " consistent\n";
  EXPECT_EQ(consistent, kRounds);
}

// Another user's link, planted under each name the tool creates just
// before it creates it (tests/tool/shim/plant_link.c): the switch file, the
// temporary files and the backups. None is followed: the file the links
// point to is as it was, and the set is written.
TEST(InterruptedSwitch, LinksPlantedUnderTheToolsNewFilesAreNotFollowed) {
  TempDir out;
  TempDir elsewhere;
  elsewhere.Write("root-only", "keep\n");
  ASSERT_EQ(RunTool({"--input", kInput, "--output", out.Path().string()}).exitCode, 0);
  const Started tool =
      StartTool({"--input", kInput, "--states", "IL", "--output", out.Path().string()},
                {{"LD_PRELOAD", KALDERUN_PLANT_LINK},
                 {"PLANT_LINK_TARGET", elsewhere / "root-only"},
                 {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
  ASSERT_GT(tool.pid, 0);
  const std::string err = ReadAll(tool.errFd);
  ::close(tool.errFd);
  EXPECT_EQ(Wait(tool.pid), 0) << err;
  EXPECT_EQ(elsewhere.Read("root-only"), "keep\n");
  EXPECT_TRUE(Consistent(out));
  // The planted links are all that is left beside the set, each still a link.
  std::vector<std::string> links;
  for (const std::string& name : Leftovers(out)) {
    EXPECT_TRUE(std::filesystem::is_symlink(out / name)) << name;
    links.push_back(name);
  }
  EXPECT_FALSE(links.empty()) << "nothing was planted; the test proves nothing";
}

}  // namespace
}  // namespace kalderun::tool
