// The command as a whole, run in-process over files and pipes: options,
// exit codes, messages, reading targets and ending quietly when the reader
// of the answers goes away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "locate/locate.h"
#include "locate_fixtures.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace kalderun::locate {
namespace {

using kalderun::test::TempDir;
using nlohmann::json;

using test::RunOutput;

class RunLocateTest : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteDatabase(Database(), test::JolietData()); }
  std::string Database() const { return dir_ / "navdata.sqlite"; }

  RunOutput Run(std::vector<std::string> args, const std::string& input = "") {
    dir_.Write("stdin", input);
    return test::RunLocateIn(dir_, args, dir_ / "stdin");
  }

  TempDir dir_;
};

TEST_F(RunLocateTest, BadCommandLinesExitTwoWithAOneLineHint) {
  const std::vector<std::vector<std::string>> cases = {
      {"--frobnicate"},
      {"-x", "41 -87"},
      {"--units", "miles"},
      {"--radius", "-5"},
      {"--radius", "-0"},
      {"--radius", "-0.0"},
      {"--radius"},
      {"--stations", "two"},
      {"--airports", "1.5"},
      {"--jobs", "0"},
      {"--jobs", "257"},
      {"--jobs", "two"},
      {"--format", "xml"},
      {"--wgs84=yes"},
      {"--input", "targets.txt", "41 -87"},
      {"--input", "/nonexistent/targets.txt"},
      {"--input", dir_.Path().string(), "--data", Database()},  // a folder
  };
  for (const std::vector<std::string>& args : cases) {
    const RunOutput r = Run(args);
    EXPECT_EQ(r.code, kExitUsage) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(r.err.rfind("kalderun locate: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;  // reason, usage
    EXPECT_NE(r.err.find("Usage: kalderun locate"), std::string::npos) << r.err;
  }
}

TEST_F(RunLocateTest, NoDataExitsThreeNamingWhereItLooked) {
  const TempDir empty;
  RunOutput r = Run({"--data", empty.Path().string(), "41 -87"});
  EXPECT_EQ(r.code, kExitNoData);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(empty.Path().string()), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

  empty.Write("navdata.sqlite", "not a database");
  r = Run({"--data", empty.Path().string(), "41 -87"});
  EXPECT_EQ(r.code, kExitNoData);
  EXPECT_NE(r.err.find("navdata.sqlite"), std::string::npos) << r.err;
}

TEST_F(RunLocateTest, TargetsReadFromStandardInputWithLineNumbers) {
  const RunOutput r = Run({"--data", Database(), "--format", "json"},
                          "41.5, -87.3\n# a comment\n\n   \nXYZ270015\r\n41.6 -87.7\r\nORD 309B");
  EXPECT_EQ(r.code, kExitTargetFailed);
  const std::vector<json> lines = test::JsonLines(r.out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["line"], 1);
  EXPECT_DOUBLE_EQ(lines[0]["lat"].get<double>(), 41.5);
  EXPECT_DOUBLE_EQ(lines[0]["lon"].get<double>(), -87.3);
  EXPECT_EQ(lines[1]["line"], 5);
  EXPECT_EQ(lines[1]["input"], "XYZ270015");
  EXPECT_TRUE(lines[1].contains("error"));
  EXPECT_FALSE(lines[1].contains("lat"));
  EXPECT_EQ(lines[2]["line"], 6);           // the next target goes on
  EXPECT_EQ(lines[3]["label"], "ORD 309");  // a last line without a line end
  EXPECT_EQ(r.err, "kalderun locate: line 5: no station XYZ in the data (target \"XYZ270015\")\n");
}

TEST_F(RunLocateTest, CommandLineTargetsAndOptionsInAnyOrder) {
  // A negative number is a coordinate, not an option.
  RunOutput r = Run({"41.6667", "-87.8333", "--data", Database(), "--format=json", "--units", "KM",
                     "--radius", "30.5", "--stations", "1", "--airports", "1", "--wgs84"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  std::vector<json> lines = test::JsonLines(r.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0]["line"].is_null());
  EXPECT_EQ(lines[0]["input"], "41.6667 -87.8333");
  EXPECT_EQ(lines[0]["units"], "KM");
  EXPECT_EQ(lines[0]["radius"], 30.5);
  EXPECT_EQ(lines[0]["model"], "wgs84");
  EXPECT_EQ(lines[0]["stations"].size(), 1u);
  EXPECT_EQ(lines[0]["airports"].size(), 1u);  // of the two within 30.5 km
  EXPECT_EQ(lines[0]["airports"][0]["ident"], "KMDW");

  r = Run({"--data", Database(), "--format", "csv", "-"}, "41.7 -87.8\n");
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);  // header and one row
  EXPECT_EQ(r.out.rfind("input,line,lat,lon,", 0), 0u);

  r = Run({"--data", Database(), "--", "-41.5", "-87.3"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_NE(r.out.find("-41.500000 -87.300000"), std::string::npos) << r.out;
}

// A radius of 0 is allowed, as the help says: no airport is within it but
// one at the target's very point.
TEST_F(RunLocateTest, RadiusZeroAnswersWithOnlyAnAirportAtThePoint) {
  const RunOutput r = Run({"--data", Database(), "--format", "json", "--radius", "0", "-"},
                          "41.5178 -88.1756\n41.7 -87.8\n");
  ASSERT_EQ(r.code, kExitOk) << r.err;
  const std::vector<json> lines = test::JsonLines(r.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["radius"], 0.0);
  ASSERT_EQ(lines[0]["airports"].size(), 1u);  // KJOT's own position
  EXPECT_EQ(lines[0]["airports"][0]["ident"], "KJOT");
  EXPECT_EQ(lines[0]["airports"][0]["distance"], 0.0);
  EXPECT_EQ(lines[1]["airports"].size(), 0u);
  EXPECT_EQ(lines[1]["stations"].size(), 3u);  // the rest of the answer as ever
}

// The CSV has columns for each station there can be: asking for more than
// the data holds (five here) gives them all, not empty columns without end.
// The CSV's columns are the same whatever the data holds: a group for each
// station asked for, empty where the data has fewer. A count beyond the
// limit (which once built a header without end) is a bad command line.
TEST_F(RunLocateTest, CsvStationColumnsFollowTheCountAskedFor) {
  for (const char* asked : {"8", "1000"}) {
    const RunOutput r =
        Run({"--data", Database(), "--format", "csv", "--stations", asked, "41.7 -87.8"});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    const std::string header = r.out.substr(0, r.out.find('\n'));
    const std::string last = "station" + std::string(asked) + "_ident";
    const std::string beyond = "station" + std::to_string(std::stoi(asked) + 1) + "_ident";
    EXPECT_NE(header.find(last), std::string::npos) << asked;
    EXPECT_EQ(header.find(beyond), std::string::npos) << asked;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), ','),
              2 * std::count(header.begin(), header.end(), ','))
        << asked;
  }
  for (const char* asked : {"1001", "18446744073709551615"}) {
    const RunOutput r =
        Run({"--data", Database(), "--format", "csv", "--stations", asked, "41 -87"});
    EXPECT_EQ(r.code, kExitUsage) << asked;
    EXPECT_NE(r.err.find("at most 1000"), std::string::npos) << r.err;
  }
}

// A file saved by Windows Notepad: a byte order mark, CR LF line ends.
TEST_F(RunLocateTest, ByteOrderMarkBeforeTheFirstTargetIsSkipped) {
  const RunOutput r = Run({"--data", Database(), "--format", "json"},
                          "\xEF\xBB\xBF"
                          "41.5 -87.3\r\n41.6 -87.7\r\n");
  EXPECT_EQ(r.code, kExitOk) << r.err;
  const std::vector<json> lines = test::JsonLines(r.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["input"], "41.5 -87.3");
  EXPECT_DOUBLE_EQ(lines[0]["lat"].get<double>(), 41.5);
}

// An empty word is a target (as from `kalderun locate "$POSITION"` with
// nothing in the variable): it is refused, not taken for "read the input".
TEST_F(RunLocateTest, EmptyTargetWordsAreAnEmptyTarget) {
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{""}, {"", ""}, {"  "}}) {
    std::vector<std::string> args = {"--data", Database(), "--format", "json"};
    args.insert(args.end(), words.begin(), words.end());
    const RunOutput r = Run(args, "41.5 -87.3\n");
    EXPECT_EQ(r.code, kExitTargetFailed) << words.size();
    const std::vector<json> lines = test::JsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_TRUE(lines[0]["line"].is_null());
    EXPECT_EQ(lines[0]["error"], "empty target");
  }
}

TEST_F(RunLocateTest, InputFile) {
  dir_.Write("targets.txt", "ORD 309\nJOT 270/15\n");
  const RunOutput r =
      Run({"--data", Database(), "--input", dir_ / "targets.txt", "--format", "json"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  const std::vector<json> lines = test::JsonLines(r.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1]["line"], 2);
  EXPECT_EQ(lines[1]["stations"][0]["ident"], "JOT");
  EXPECT_EQ(lines[1]["stations"][0]["distance"], 15.0);
  EXPECT_EQ(lines[1]["stations"][0]["radial_magnetic"], 270);
}

TEST_F(RunLocateTest, HelpShowsEveryFormAndFormat) {
  const RunOutput r = Run({"--help"});
  EXPECT_EQ(r.code, kExitOk);
  for (const char* part :
       {"41.6667 -87.8333", "41°40'N 87°50'W", "JOT270015", "JOT 270/15", "JOT R270 D15",
        "ORD 309B", "--format json", "--format csv", "printf '41.5, -87.3\\n' | kalderun locate",
        // Stations by the distance as measured, not as printed.
        "ordered by their exact distance"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
  }
}

TEST_F(RunLocateTest, HelpThatCannotBeWrittenIsAFailure) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const int err = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int code = RunLocate({"--help"}, STDIN_FILENO, full, err);
  ::close(full);
  ::close(err);
  EXPECT_EQ(code, kExitTargetFailed);
  EXPECT_EQ(dir_.Read("stderr"),
            "kalderun locate: cannot write the help: No space left on device\n");
}

TEST_F(RunLocateTest, AClosedOutputEndsQuietlyWithZero) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);  // the reader has gone
  std::string targets;
  for (int i = 0; i < 2000; ++i) targets += "41.5 -87.3\nXYZ\n";
  dir_.Write("stdin", targets);
  const int in = ::open((dir_ / "stdin").c_str(), O_RDONLY);
  const int err = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int code = RunLocate({"--data", Database(), "--format", "json"}, in, fds[1], err);
  ::close(in);
  ::close(err);
  ::close(fds[1]);
  EXPECT_EQ(code, kExitOk);
  // It stopped at the first write that failed: the later targets were not
  // read, and nothing but their reasons went to standard error.
  const std::string messages = dir_.Read("stderr");
  EXPECT_LT(std::count(messages.begin(), messages.end(), '\n'), 2000);
  EXPECT_EQ(messages.find("write"), std::string::npos) << messages;
}

// Answers away from the charts are given, with their warnings on standard
// error; an answer on the charts has none.
TEST_F(RunLocateTest, WarningsGoToStandardErrorAndTheAnswerIsStillGiven) {
  const RunOutput east = Run({"--data", Database(), "--format", "json", "41.878113", "+87.6298"});
  EXPECT_EQ(east.code, 0);
  EXPECT_EQ(east.err,
            "kalderun locate: warning: 87.6298 E is east of Greenwich; for the United States write "
            "-87.6298 or 87.6298W (target \"41.878113 +87.6298\")\n"
            "kalderun locate: warning: the position is on no sectional chart (target \"41.878113 "
            "+87.6298\")\n");
  EXPECT_EQ(json::parse(east.out)["warnings"].size(), 2u);
  // Without its sign or letter, a longitude east of Greenwich is refused.
  const RunOutput bare = Run({"--data", Database(), "--format", "json", "41.878113", "87.6298"});
  EXPECT_EQ(bare.code, 1);
  EXPECT_EQ(bare.err,
            "kalderun locate: 87.6298 has no sign or hemisphere letter; the charts lie west of "
            "Greenwich: write -87.6298 or 87.6298W (87.6298E for east) (target \"41.878113 "
            "87.6298\")\n");
  const RunOutput plain = Run({"--data", Database(), "41.878113", "-87.6298"});
  EXPECT_EQ(plain.code, 0);
  EXPECT_EQ(plain.err, "");
  // A date the magnetic model was not made for: answered, and said once.
  const RunOutput old =
      Run({"--data", Database(), "--date", "2024-12-31", "41.878113", "-87.6298"});
  EXPECT_EQ(old.code, 0);
  EXPECT_EQ(old.err,
            "kalderun locate: warning: 2024-12-31 is before WMM-2025's span, 2025.0 to 2030.0: its "
            "magnetic courses are carried on from the model's yearly change and may be off\n");
  EXPECT_NE(old.out.find("(WMM-2025, 2024-12-31)"), std::string::npos) << old.out;
  const RunOutput lines = Run({"--data", Database()}, "41.878113 -87.6298\n-41.5 -87.3\n");
  EXPECT_EQ(lines.code, 0);
  EXPECT_TRUE(lines.err.starts_with("kalderun locate: line 2: warning: 41.5 S is south"))
      << lines.err;
}

// Targets read from a terminal: the command says what it waits for.
TEST_F(RunLocateTest, ATerminalOnStandardInputIsToldWhatToType) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  const std::string typed = "41.5 -87.3\n\x04";  // a line, then Ctrl-D
  ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  const int out = ::open((dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int code = RunLocate({"--data", Database(), "--format", "json"}, slave, out, err);
  ::close(out);
  ::close(err);
  ::close(slave);
  ::close(master);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(dir_.Read("stderr"),
            "kalderun locate: reading targets from standard input, one a line; Ctrl-D to end\n");
  EXPECT_EQ(json::parse(dir_.Read("stdout"))["label"], "ORD 343");

  // Not from a file or a pipe.
  EXPECT_EQ(Run({"--data", Database()}, "41.5 -87.3\n").err, "");
}

// Many targets answered on several threads come out as one thread gives
// them, byte for byte: the answers and the messages in the targets' order,
// the failures and the exit code with them, over both kinds of data.
TEST_F(RunLocateTest, ManyThreadsGiveTheBytesOfOne) {
  // The fixture's positions (degrees north and west) with lines that fail,
  // warn, are skipped or name a station among them; three times over, so
  // that the run takes more than one batch.
  std::istringstream fixture(kalderun::test::ReadSourceFile("tests/fixtures/targets_1000.txt"));
  std::string lat, lon, targets;
  for (int n = 0; fixture >> lat >> lon; ++n) {
    targets += lat + "N " + lon + "W\n";
    if (n % 7 == 0) targets += "not a target\n";
    if (n % 11 == 0) targets += "# a note\n\n";
    if (n % 13 == 0) targets += "-" + lat + " " + lon + "\n";  // south, east: warned
    if (n % 17 == 0) targets += "JOT 270/15\n";                // no fix from the DAT files
  }
  dir_.Write("targets.txt", targets + targets + targets);
  TempDir dat;
  dat.Write("VOR.DAT", kalderun::test::ReadSourceFile("data/VOR.DAT"));
  dat.Write("AIRPORT.DAT", kalderun::test::ReadSourceFile("data/AIRPORT.DAT"));
  const std::string bundled = std::string(KALDERUN_SOURCE_DIR) + "/data/navdata.sqlite";
  for (const std::string& data : {bundled, dat.Path().string()}) {
    for (const char* format : {"json", "csv", "text"}) {
      const std::vector<std::string> args = {"--data", data,      "--format",
                                             format,   "--input", dir_ / "targets.txt"};
      std::vector<std::string> one = args, many = args;
      one.insert(one.end(), {"--jobs", "1"});
      many.insert(many.end(), {"--jobs", "7"});
      const RunOutput a = Run(one);
      const RunOutput b = Run(many);
      EXPECT_EQ(a.code, kExitTargetFailed) << data << " " << format;
      EXPECT_EQ(b.code, a.code) << data << " " << format;
      EXPECT_GT(std::count(a.out.begin(), a.out.end(), '\n'), 3000) << data << " " << format;
      EXPECT_TRUE(a.out == b.out) << data << " " << format;
      EXPECT_TRUE(a.err == b.err) << data << " " << format;
      EXPECT_TRUE(a.err.starts_with("kalderun locate: line 2: not a position"))
          << a.err.substr(0, 300);
    }
  }
}

// Targets read from a pipe are answered as they come: an answer does not
// wait for the targets after it, however many threads there are.
TEST_F(RunLocateTest, AnAnswerDoesNotWaitForTheNextTarget) {
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  const int err = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int code = -1;
  std::thread run([&] {
    code = RunLocate({"--data", Database(), "--format", "json", "--jobs", "4"}, in[0], out[1], err);
    ::close(out[1]);
  });
  const std::string target = "41.5 -87.3\n";
  ASSERT_EQ(::write(in[1], target.data(), target.size()), static_cast<ssize_t>(target.size()));
  pollfd answer{out[0], POLLIN, 0};
  const int ready = ::poll(&answer, 1, 20000);
  std::string line;
  if (ready == 1) {
    char buffer[4096];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n > 0) line.assign(buffer, static_cast<std::size_t>(n));
  }
  ::close(in[1]);  // the end of the targets
  run.join();
  ::close(in[0]);
  ::close(out[0]);
  ::close(err);
  ASSERT_EQ(ready, 1) << "no answer while the input stayed open";
  EXPECT_EQ(json::parse(line)["label"], "ORD 343");
  EXPECT_EQ(code, kExitOk);
}

// The database changed while a run reads targets, in each way a file
// changes: through SQLite, copied over, cut short, another renamed into its
// place. The run answers from the data as they were at start-up, on one
// thread or several: never from two versions, never with a signal.
TEST_F(RunLocateTest, DataChangedDuringTheRunAreNotSeen) {
  const std::string other = dir_ / "other.sqlite";
  test::WriteDatabase(other, test::JolietData());
  test::ExecuteSql(other, "UPDATE airports SET name = 'NEW ' || name");
  const auto copyOver = [&] {
    const std::string bytes = dir_.Read("other.sqlite");
    std::ofstream(Database(), std::ios::binary | std::ios::trunc) << bytes;
  };
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"sql",
       [&] {
         test::ExecuteSql(Database(),
                          "DELETE FROM airports WHERE id = 1; UPDATE airports SET name = 'NEW'");
       }},
      {"copy", copyOver},
      {"truncate", [&] { ASSERT_EQ(::truncate(Database().c_str(), 2048), 0); }},
      {"rename",
       [&] {
         std::filesystem::copy_file(other, dir_ / "renamed.sqlite");
         std::filesystem::rename(dir_ / "renamed.sqlite", Database());
       }},
  };
  for (const char* jobs : {"1", "4"}) {
    for (const auto& [how, change] : changes) {
      std::filesystem::remove(Database());
      test::WriteDatabase(Database(), test::JolietData());
      int in[2];
      ASSERT_EQ(::pipe(in), 0);
      const int out = ::open((dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int code = -1;
      std::thread run([&] {
        code =
            RunLocate({"--data", Database(), "--format", "csv", "--jobs", jobs}, in[0], out, err);
      });
      // The first target, far from every airport, is answered before the
      // change: no airport's texts are read before it.
      const std::string first = "45 -100\n";
      EXPECT_EQ(::write(in[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
      bool answered = false;
      for (int wait = 0; wait < 2000 && !answered; ++wait) {
        const std::string written = dir_.Read("stdout");
        answered = std::count(written.begin(), written.end(), '\n') == 2;
        if (!answered) ::usleep(10000);
      }
      change();
      // One write, so that they come as one batch, and one that several
      // threads take.
      std::string more;
      for (int i = 0; i < 300; ++i) more += "41.5178 -88.1756\n";
      const ssize_t wrote = ::write(in[1], more.data(), more.size());
      EXPECT_EQ(wrote, static_cast<ssize_t>(more.size())) << std::strerror(errno);
      ::close(in[1]);
      run.join();
      ::close(in[0]);
      ::close(out);
      ::close(err);
      const std::string answers = dir_.Read("stdout");
      EXPECT_TRUE(answered) << how << jobs;
      EXPECT_EQ(code, kExitOk) << how << jobs << dir_.Read("stderr");
      EXPECT_EQ(std::count(answers.begin(), answers.end(), '\n'), 302) << how << jobs;
      std::size_t named = 0;
      for (std::size_t at = 0;
           (at = answers.find(",KJOT,JOLIET REGIONAL,", at)) != std::string::npos; ++at) {
        ++named;
      }
      EXPECT_EQ(named, 300u) << how << jobs;
      EXPECT_EQ(answers.find("NEW"), std::string::npos) << how << jobs;
    }
  }
}

}  // namespace
}  // namespace kalderun::locate
