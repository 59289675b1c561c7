// kalderun-navdata against hostile inputs: control bytes in names and
// paths, variations and frequencies no station has, an old database with a
// hot journal.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tool_result.h"
#include "tool_test_util.h"

namespace kalderun::tool {
namespace {

using namespace test;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The fixture tables with their first data row replaced.
std::string WithFirstRow(const std::string& fixture, const std::string& row) {
  // `header` is the offset just past the heading line and `first` the offset past the old row, so
  // everything else stays byte for byte. `row` comes without a line end. The fixture must have a
  // heading and a data row that both end in a line feed, or the offsets wrap to 0.
  const std::string csv = test::ReadFile(ToolFixture(fixture));
  const std::size_t header = csv.find('\n') + 1;
  const std::size_t first = csv.find('\n', header) + 1;
  return csv.substr(0, header) + row + "\n" + csv.substr(first);
}

TEST(HostileInput, ControlCharactersInImportedNamesBecomeBlanks) {
  TempDir in, out;
  // The literal is broken after \x7f because a hex escape takes every hex digit that follows, and
  // the "ca" of "cago" would be swallowed. The bytes \xc2\x9b are one control character, U+009B,
  // in UTF-8.
  WriteBytes(
      in / "airports.csv",
      WithFirstRow("airports.csv",
                   "1,\"KORD\",\"large_airport\",\"Chicago\x1b]52;c;cm0K\x07O'Hare\xc2\x9b\","
                   "41.9786,-87.9048,680,\"NA\",\"US\",\"US-IL\",\"Chi\x7f"
                   "cago\",\"yes\","
                   "\"KORD\",\"ORD\",\"KORD\",,,,"));
  WriteBytes(in / "navaids.csv", test::ReadFile(ToolFixture("navaids.csv")));
  const ToolRun run = RunTool({"--input", in.Path().string(), "--output", out.Path().string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto rows = DbRows(out / "navdata.sqlite",
                           "SELECT name, municipality FROM airports WHERE ident = 'KORD'");
  ASSERT_EQ(rows.size(), 1u);
  // Each control character becomes one blank, and the two-byte one at the end also leaves a single
  // blank. The printable rest of the escape sequence stays as text.
  EXPECT_EQ(rows[0][0], "Chicago ]52;c;cm0K O'Hare ");
  EXPECT_EQ(rows[0][1], "Chi cago");
  for (const char* file : {"AIRPORT.DAT", "VOR.DAT"}) {
    const std::string bytes = test::ReadFile(out / file);
    // CR and LF are the only control bytes allowed, as line ends. The cast matters where char is
    // signed: bytes from 0x80 up would be negative and pass for less than 0x20.
    for (const char c : bytes) {
      EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\n') || c == 0x7f)
          << file;
    }
  }
}

TEST(HostileInput, VariationsAndFrequenciesNoVorHasAreSkipped) {
  // Each row has just one bad value, so the skip must come from it: variations of 1e17 and 181
  // degrees with the usable frequency 114200, then frequency 88500, below the VOR band, with an
  // ordinary variation.
  for (const std::string& numbers :
       {std::string("114200,41.51,-87.57,600,\"US\",114200,\"091X\",,,,1e17,"),
        std::string("114200,41.51,-87.57,600,\"US\",114200,\"091X\",,,,181,"),
        std::string("88500,41.51,-87.57,600,\"US\",114200,\"091X\",,,,-2.0,")}) {
    TempDir in, out;
    WriteBytes(in / "airports.csv", test::ReadFile(ToolFixture("airports.csv")));
    WriteBytes(
        in / "navaids.csv",
        WithFirstRow("navaids.csv", "1,\"CGT_VORTAC\",\"CGT\",\"Chicago Heights\",\"VORTAC\"," +
                                        numbers + "-3.0,\"BOTH\",\"HIGH\","));
    const ToolRun run = RunTool({"--input", in.Path().string(), "--output", out.Path().string()});
    // A bad station is left out without failing the run, and it must be absent from both the
    // database and VOR.DAT.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(
        DbRows(out / "navdata.sqlite", "SELECT * FROM stations WHERE ident = 'CGT'").empty())
        << numbers;
    EXPECT_FALSE(Contains(test::ReadFile(out / "VOR.DAT"), "CGT")) << numbers;
  }
}

TEST(HostileInput, MessagesEscapeControlBytesOfTheirInputs) {
  TempDir in;
  // The input folder does not exist, so the tool fails with a message that quotes its path.
  const ToolRun run = RunTool({"--input", in / "x\x1b[2J", "--output", in / "out"});
  EXPECT_EQ(run.exitCode, kExitInput);
  EXPECT_TRUE(Contains(run.err, "x\\x1b[2J")) << run.err;
  // The escaped form alone would not prove that the raw byte is absent from the message.
  EXPECT_FALSE(Contains(run.err, "\x1b")) << run.err;
}

// A writer that died mid-transaction left a hot journal beside the old
// database: the refresh rolls it back (as SQLite recovers) and goes on.
TEST(HostileInput, HotJournalOfTheOldDatabaseIsRecovered) {
  TempDir out;
  // This first run makes the old database that the second run has to refresh.
  ASSERT_EQ(RunTool({"--input", ToolFixture(""), "--output", out.Path().string()}).exitCode, 0);
  const std::string db = out / "navdata.sqlite";
  const pid_t pid = ::fork();
  if (pid == 0) {
    sqlite3* handle = nullptr;
    sqlite3_open(db.c_str(), &handle);
    // A cache of one page forces SQLite to write changed pages into the database before any
    // commit: 2000 rows of 500 characters are about 1 MB. Kept in memory, the changes would leave
    // the file intact and nothing to roll back.
    sqlite3_exec(handle,
                 "PRAGMA cache_size = 1; BEGIN; CREATE TABLE big (x);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                 "INSERT INTO big SELECT printf('%500d', i) FROM n;",
                 nullptr, nullptr, nullptr);
    ::_exit(0);  // no commit, no rollback: the journal stays hot
  }
  // The child's locks end with it, and SQLite takes a journal for hot only when no other process
  // holds a write lock on the database.
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Without a journal the rest would pass and prove nothing about recovery.
  ASSERT_TRUE(std::filesystem::exists(db + "-journal"));
  const ToolRun run =
      RunTool({"--input", ToolFixture(""), "--states", "IL", "--output", out.Path().string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The journal must be gone, and the count below must come from the refreshed data, limited to
  // one state.
  EXPECT_FALSE(std::filesystem::exists(db + "-journal"));
  EXPECT_EQ(DbRows(db, "SELECT count(*) FROM stations")[0][0], "2");
}

}  // namespace
}  // namespace kalderun::tool
