// The built kalderun-navdata: exit codes, the summary line, files written
// whole or not at all, and the bundled data files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "navdata_tool.h"
#include "tool_test_util.h"

namespace kalderun::tool {
namespace {

using test::ReadBytes;
using test::RunTool;
using test::TempDir;
using test::ToolFixture;
using test::WriteBytes;

const std::string kFixtures = std::string(KALDERUN_FIXTURES) + "/tool";
const std::vector<std::string> kBoth = {"AIRPORT.DAT", "VOR.DAT"};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ToolRun, HelpAndVersion) {
  const auto help = RunTool({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out, HelpText());
  EXPECT_TRUE(Contains(help.out, "Exit codes:")) << help.out;
  EXPECT_EQ(help.err, "");

  const auto version = RunTool({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, std::string("kalderun-navdata ") + KALDERUN_VERSION + "\n");
}

TEST(ToolRun, WritesBothFilesAndOneSummaryLine) {
  TempDir out;
  const auto run = RunTool({"--input", kFixtures, "--output", out.Path().string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  const Conversion expected = Convert(ReadBytes(ToolFixture("navaids.csv")),
                                      ReadBytes(ToolFixture("airports.csv")), ContiguousUs());
  EXPECT_EQ(run.err, "kalderun-navdata: " + Summary(expected) + "\n");
  EXPECT_EQ(out.Names(), kBoth);  // no temporary file left
  EXPECT_EQ(ReadBytes(out / "VOR.DAT"), expected.vor.bytes);
  EXPECT_EQ(ReadBytes(out / "AIRPORT.DAT"), expected.airports.bytes);

  // The files get the mode of any new file, not a temporary file's 0600.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat((out / "VOR.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(ToolRun, ExitCodes) {
  struct Case {
    std::vector<std::string> args;  // the output folder is added
    int code;
    std::string message;
  };
  const Case cases[] = {
      {{"--bogus"}, kExitUsage, "unknown option --bogus"},
      {{"--box", "41,43,-87,-89"}, kExitUsage, "west of Greenwich as positive numbers"},
      {{"--input", "/nonexistent"},
       kExitInput,
       "cannot read /nonexistent/navaids.csv: No such file or directory"},
      {{"--input", kFixtures, "--airports", kFixtures},
       kExitInput,
       "cannot read " + kFixtures + ": Is a directory"},
      {{"--navaids", ToolFixture("navaids_no_type.csv"), "--airports", ToolFixture("airports.csv")},
       kExitInput,
       "navaids_no_type.csv: no column \"type\""},
      {{"--input", kFixtures, "--states", "WY"}, kExitNoResult, "no station kept; nothing written"},
      {{"--input", kFixtures, "--states", "IN", "--types", "seaplane"},
       kExitNoResult,
       "no airport kept; nothing written"},
  };
  for (const Case& c : cases) {
    TempDir out;
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--output", out.Path().string()});
    const auto run = RunTool(args);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(run.exit_code, c.code);
    EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
    EXPECT_TRUE(out.Names().empty());
  }
}

TEST(ToolRun, NoResultStillShowsWhatWasSkipped) {
  TempDir out;
  const auto run =
      RunTool({"--input", kFixtures, "--states", "WY", "--output", out.Path().string()});
  EXPECT_EQ(run.exit_code, kExitNoResult);
  EXPECT_TRUE(Contains(run.err, "kalderun-navdata: VOR.DAT: 0 kept, 12 skipped")) << run.err;
}

TEST(ToolRun, MissingOutputFolder) {
  TempDir out;
  const std::string missing = out / "missing";
  const auto run = RunTool({"--input", kFixtures, "--output", missing});
  EXPECT_EQ(run.exit_code, kExitWrite);
  EXPECT_EQ(run.err,
            "kalderun-navdata: cannot write " + missing + "/VOR.DAT: No such file or directory\n");
  EXPECT_TRUE(out.Names().empty());
}

TEST(ToolRun, ReadOnlyOutputFolder) {
  if (::geteuid() == 0) GTEST_SKIP() << "skipped: root may write into a read-only folder";
  TempDir out;
  ASSERT_EQ(::chmod(out.Path().string().c_str(), 0555), 0);
  const auto run = RunTool({"--input", kFixtures, "--output", out.Path().string()});
  EXPECT_EQ(run.exit_code, kExitWrite);
  EXPECT_TRUE(Contains(run.err, "cannot write " + out.Path().string() + "/VOR.DAT")) << run.err;
  EXPECT_TRUE(out.Names().empty());
}

// A write that fails part way (the file size limit) leaves the files that
// were there as they were, and no temporary file.
TEST(ToolRun, FailedWriteKeepsTheOldFiles) {
  TempDir out;
  WriteBytes(out / "VOR.DAT", "OLD OLD,1,0,1,0\r\n");
  WriteBytes(out / "AIRPORT.DAT", "OLD,OLD,1,0,0,1,0,0,\r\n");
  const Conversion expected = Convert(ReadBytes(ToolFixture("navaids.csv")),
                                      ReadBytes(ToolFixture("airports.csv")), ContiguousUs());
  // Room for VOR.DAT but not for AIRPORT.DAT, so the first is already
  // written aside when the second fails.
  const rlim_t limit = expected.vor.bytes.size() + 10;
  ASSERT_LT(limit, expected.airports.bytes.size());
  const auto run = RunTool({"--input", kFixtures, "--output", out.Path().string()}, limit);
  EXPECT_EQ(run.exit_code, kExitWrite);
  EXPECT_TRUE(
      Contains(run.err, "cannot write " + out.Path().string() + "/AIRPORT.DAT: File too large"))
      << run.err;
  EXPECT_EQ(out.Names(), kBoth);
  EXPECT_EQ(ReadBytes(out / "VOR.DAT"), "OLD OLD,1,0,1,0\r\n");
  EXPECT_EQ(ReadBytes(out / "AIRPORT.DAT"), "OLD,OLD,1,0,0,1,0,0,\r\n");
}

// The first line where two texts differ, for a readable failure.
std::string FirstDifference(const std::string& a, const std::string& b) {
  const auto la = test::CrLfLines(a);
  const auto lb = test::CrLfLines(b);
  for (std::size_t i = 0; i < std::max(la.size(), lb.size()); ++i) {
    const std::string x = i < la.size() ? la[i] : "<none>";
    const std::string y = i < lb.size() ? lb[i] : "<none>";
    if (x != y) return "line " + std::to_string(i + 1) + ": \"" + x + "\" vs \"" + y + "\"";
  }
  return "same lines";
}

// data/VOR.DAT and data/AIRPORT.DAT are what the documented command makes.
TEST(BundledData, EqualWhatTheToolMakes) {
  const std::string source = std::string(KALDERUN_SOURCE_DIR) + "/../shared/data/ourairports";
  if (!std::filesystem::exists(source + "/navaids.csv") ||
      !std::filesystem::exists(source + "/airports.csv")) {
    GTEST_SKIP() << "skipped: the open data folder " << source << " is absent";
  }
  TempDir out;
  const auto run = RunTool({"--input", source, "--output", out.Path().string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  for (const std::string name : {"VOR.DAT", "AIRPORT.DAT"}) {
    const std::string made = ReadBytes(out / name);
    const std::string bundled = ReadBytes(std::string(KALDERUN_SOURCE_DIR) + "/data/" + name);
    EXPECT_TRUE(made == bundled) << name << " differs from the tool's output, "
                                 << FirstDifference(bundled, made);
  }
}

}  // namespace
}  // namespace kalderun::tool
