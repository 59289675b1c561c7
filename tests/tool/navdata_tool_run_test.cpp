// The built kalderun-navdata: exit codes, the summary line, files written
// whole or not at all, and the bundled data files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calc/dat_tables.h"
#include "navdata_tool.h"
#include "output_files.h"
#include "tool_test_util.h"

namespace kalderun::tool {
namespace {

using test::DbRows;
using test::ReadFile;
using test::RunTool;
using test::Sha256Hex;
using test::Started;
using test::StartTool;
using test::TempDir;
using test::ToolFixture;
using test::WriteBytes;

const std::string kFixtures = std::string(KALDERUN_FIXTURES) + "/tool";
const std::vector<std::string> kBoth = {"AIRPORT.DAT", "VOR.DAT"};
const std::vector<std::string> kThree = {"AIRPORT.DAT", "VOR.DAT", "navdata.sqlite"};
const std::string kSharedData = std::string(KALDERUN_SOURCE_DIR) + "/../shared/data";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ToolRun, HelpAndVersion) {
  const auto help = RunTool({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out, HelpText());
  EXPECT_TRUE(Contains(help.out, "Exit codes:")) << help.out;
  EXPECT_TRUE(Contains(help.out, "--output ~/.local/share/kalderun\n")) << help.out;
  EXPECT_EQ(help.err, "");

  const auto version = RunTool({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("kalderun-navdata ") + KALDERUN_VERSION + "\n");
}

TEST(ToolRun, WritesTheThreeFilesAndOneSummaryLine) {
  TempDir out;
  const auto run = RunTool({"--input", kFixtures, "--output", out.Path().string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Conversion expected = Convert(ReadFile(ToolFixture("navaids.csv")),
                                      ReadFile(ToolFixture("airports.csv")), ContiguousUs())
                                  .value();
  EXPECT_EQ(run.err, "kalderun-navdata: " + Summary(expected) + "\n");
  EXPECT_EQ(run.out, "VOR.DAT: new, 6 stations\nAIRPORT.DAT: new, 16 airports\n");
  EXPECT_EQ(out.Names(), kThree);  // no temporary file left
  EXPECT_EQ(ReadFile(out / "VOR.DAT"), expected.vor.bytes);
  EXPECT_EQ(ReadFile(out / "AIRPORT.DAT"), expected.airports.bytes);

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
       "navaids_no_type.csv: line 1: no column \"type\""},
      {{"--input", kFixtures, "--nasr", ToolFixture("airports.csv")},
       kExitInput,
       "airports.csv: line 1, column 1: \"id\" where the NASR navaid table has \"EFF_DATE\""},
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
    EXPECT_EQ(run.exitCode, c.code);
    EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
    EXPECT_TRUE(out.Names().empty());
  }
}

// The tool takes options only: a word that looks like a number or "-" is
// an option to it, a value is the next word whatever it is, and the first
// fault on the line is the one told.
TEST(ToolRun, BadCommandLinesSayWhy) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--input"}, "option --input needs a value"},
      {{"-i", "in", "-o"}, "option -o needs a value"},
      {{"--dry-run=yes"}, "option --dry-run takes no value"},
      {{"stray"}, "unexpected argument \"stray\""},
      {{""}, "unexpected argument \"\""},
      {{"-"}, "unknown option -"},
      {{"--", "x"}, "unknown option --"},
      {{"-87.6"}, "unknown option -87.6"},
      {{"--bogus=1"}, "unknown option --bogus"},
      {{"-i=in"}, "unknown option -i=in"},
      {{"--airports-date", "-n"}, "--airports-date wants a date such as 2026-08-07"},
      {{"--country", "usa"}, "--country wants a two-letter code such as US"},
      {{"stray", "--bogus"}, "unexpected argument \"stray\""},
      {{"--bogus", "stray"}, "unknown option --bogus"},
  };
  for (const auto& [args, message] : cases) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunNavdataTool(args, out, err), kExitUsage) << ::testing::PrintToString(args);
    EXPECT_EQ(err.str(), "kalderun-navdata: " + message + "\nTry 'kalderun-navdata --help'.\n");
    EXPECT_EQ(out.str(), "");
  }
}

// An input that is no regular file, or larger than the tool reads, is
// refused by name before anything is written.
TEST(ToolRun, InputNoRegularFileOrTooLargeIsRefused) {
  TempDir in;
  const std::string fifo = in / "airports.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = in / "big.csv";  // sparse: no room taken on disk
  WriteBytes(big, "");
  ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(kMaxInputBytes + 1)), 0);
  const std::pair<std::string, std::string> cases[] = {
      {fifo, "cannot read " + fifo + ": not a regular file"},
      {big, "cannot read " + big + ": larger than 256 MiB"},
  };
  for (const auto& [airports, message] : cases) {
    TempDir out;
    const auto run = RunTool({"--navaids", ToolFixture("navaids.csv"), "--airports", airports,
                              "--output", out.Path().string()});
    EXPECT_EQ(run.exitCode, kExitInput);
    EXPECT_EQ(run.err, "kalderun-navdata: " + message + "\n");
    EXPECT_TRUE(out.Names().empty());
  }
}

TEST(ToolRun, NoResultStillShowsWhatWasSkipped) {
  TempDir out;
  const auto run =
      RunTool({"--input", kFixtures, "--states", "WY", "--output", out.Path().string()});
  EXPECT_EQ(run.exitCode, kExitNoResult);
  EXPECT_TRUE(Contains(run.err, "kalderun-navdata: VOR.DAT: 0 kept, 12 skipped")) << run.err;
}

TEST(ToolRun, ReadOnlyOutputFolder) {
  TempDir out;
  ASSERT_EQ(::chmod(out.Path().string().c_str(), 0555), 0);
  const auto run =
      RunTool({"--input", kFixtures, "--output", out.Path().string()}, std::nullopt, true);
  // 125: the run could not become nobody; 127: nobody may not run the tool.
  EXPECT_EQ(run.exitCode, kExitWrite) << run.err;
  EXPECT_TRUE(Contains(run.err, "cannot write " + out.Path().string() + "/VOR.DAT")) << run.err;
  EXPECT_TRUE(out.Names().empty());
}

// A missing output folder is made, parents included; one that cannot be
// made (a file stands in its way) is a write failure with nothing written.
TEST(ToolRun, MissingOutputFolderIsMade) {
  TempDir top;
  const std::string nested = (top.Path() / "share" / "kalderun").string();
  auto run = RunTool({"--input", kFixtures, "--output", nested});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(nested + "/VOR.DAT"));
  EXPECT_TRUE(std::filesystem::is_regular_file(nested + "/navdata.sqlite"));

  WriteBytes(top / "plain", "a file");
  run = RunTool({"--input", kFixtures, "--output", (top.Path() / "plain" / "sub").string()});
  EXPECT_EQ(run.exitCode, kExitWrite);
  EXPECT_TRUE(Contains(run.err, "cannot create the folder")) << run.err;
}

// An empty --output is the current folder, as an empty --input is.
TEST(ToolRun, EmptyOutputIsTheCurrentFolder) {
  TempDir here;
  test::ToolRun run;
  {
    const kalderun::test::CurrentDirectory cd(here.Path());
    run = RunTool({"--input", kFixtures, "--output="});
  }
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(here.Names(), kThree);
}

// A write that fails part way (the file size limit) leaves the files that
// were there as they were, and no temporary file.
TEST(ToolRun, FailedWriteKeepsTheOldFiles) {
  TempDir out;
  WriteBytes(out / "VOR.DAT", "OLD OLD,1,0,1,0\r\n");
  WriteBytes(out / "AIRPORT.DAT", "OLD,OLD,1,0,0,1,0,0,\r\n");
  const Conversion expected = Convert(ReadFile(ToolFixture("navaids.csv")),
                                      ReadFile(ToolFixture("airports.csv")), ContiguousUs())
                                  .value();
  // Room for VOR.DAT but not for AIRPORT.DAT, so the first is already
  // written aside when the second fails.
  const rlim_t limit = expected.vor.bytes.size() + 10;
  ASSERT_LT(limit, expected.airports.bytes.size());
  const auto run = RunTool({"--input", kFixtures, "--output", out.Path().string()}, limit);
  EXPECT_EQ(run.exitCode, kExitWrite);
  EXPECT_TRUE(
      Contains(run.err, "cannot write " + out.Path().string() + "/AIRPORT.DAT: File too large"))
      << run.err;
  EXPECT_EQ(out.Names(), kBoth);
  EXPECT_EQ(ReadFile(out / "VOR.DAT"), "OLD OLD,1,0,1,0\r\n");
  EXPECT_EQ(ReadFile(out / "AIRPORT.DAT"), "OLD,OLD,1,0,0,1,0,0,\r\n");
}

// A target that cannot be replaced is found before anything is renamed.
TEST(ToolRun, DirectoryInTheWayKeepsTheOldFiles) {
  TempDir out;
  WriteBytes(out / "VOR.DAT", "OLD OLD,1,0,1,0\r\n");
  std::filesystem::create_directory(out / "AIRPORT.DAT");
  const auto run = RunTool({"--input", kFixtures, "--output", out.Path().string()});
  EXPECT_EQ(run.exitCode, kExitWrite);
  EXPECT_TRUE(
      Contains(run.err, "cannot write " + out.Path().string() + "/AIRPORT.DAT: Is a directory"))
      << run.err;
  EXPECT_EQ(out.Names(), kBoth);
  EXPECT_EQ(ReadFile(out / "VOR.DAT"), "OLD OLD,1,0,1,0\r\n");
}

// A rename that fails after others succeeded puts the old files back (or
// removes the new ones where there was none) and leaves nothing aside.
TEST(WriteFiles, FailedRenamePutsTheOldFilesBack) {
  for (const bool hadOld : {true, false}) {
    SCOPED_TRACE(hadOld ? "old files there" : "no old files");
    TempDir out;
    if (hadOld) {
      WriteBytes(out / "A", "old a");
      WriteBytes(out / "B", "old b");
    }
    // C's temporary file goes away before the renames: its rename fails
    // after A's and B's have succeeded.
    const auto loseC = [&] {
      for (const std::string& name : out.Names()) {
        if (name.starts_with(".C.tmp-")) std::filesystem::remove(out / name);
      }
    };
    const ToolResult<Done> written = WriteFilesAtomically(
        {{out / "A", "new a"}, {out / "B", "new b"}, {out / "C", "new c"}}, loseC);
    if (written) {
      ADD_FAILURE() << "no error";
    } else {
      EXPECT_EQ(written.error().code, kExitWrite);
      // Every file was put back: the message names only the one that failed.
      EXPECT_EQ(written.reason(), "cannot write " + out / "C" + ": No such file or directory");
    }
    if (hadOld) {
      EXPECT_EQ(out.Names(), (std::vector<std::string>{"A", "B"}));
      EXPECT_EQ(ReadFile(out / "A"), "old a");
      EXPECT_EQ(ReadFile(out / "B"), "old b");
    } else {
      EXPECT_TRUE(out.Names().empty());
    }
  }
}

// A folder's lock holds while its owner lives, moved or not, and is gone
// with it.
TEST(FolderLock, HeldUntilItsOwnerEnds) {
  TempDir out;
  const std::string refusal = "another kalderun-navdata is writing into " + out.Path().string() +
                              "; nothing written (run again once it has ended)";
  std::optional<FolderLock> held;
  {
    ToolResult<FolderLock> taken = FolderLock::Take(out.Path().string());
    ASSERT_TRUE(taken) << taken.reason();
    held.emplace(std::move(*taken));
  }  // the moved-from lock is gone
  const ToolResult<FolderLock> second = FolderLock::Take(out.Path().string());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().code, kExitWrite);
  EXPECT_EQ(second.reason(), refusal);
  held.reset();
  EXPECT_TRUE(FolderLock::Take(out.Path().string()));
}

// Starts the built tool with KALDERUN_NAVDATA_HOLD set.
Started StartHeld(const std::vector<std::string>& args) {
  return StartTool(args, {{"KALDERUN_NAVDATA_HOLD", "1"}});
}

// Reads from fd until `text` has arrived or the stream ends.
std::string ReadUntil(int fd, const std::string& text) {
  std::string got;
  char buffer[256];
  while (got.find(text) == std::string::npos) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// A terminating signal while the files are written aside leaves the old
// files and no temporary file, and ends the tool by that signal.
TEST(ToolRun, SignalDuringTheWriteRemovesTheTemporaryFiles) {
  for (const int number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(number);
    TempDir out;
    WriteBytes(out / "VOR.DAT", "OLD OLD,1,0,1,0\r\n");
    const Started tool = StartHeld({"--input", kFixtures, "--output", out.Path().string()});
    ASSERT_GT(tool.pid, 0);
    const std::string said = ReadUntil(tool.errFd, "holding before the rename\n");
    ASSERT_TRUE(Contains(said, "holding")) << said;
    // Held: the three temporary files are there.
    EXPECT_EQ(out.Names().size(), 4u);
    ::kill(tool.pid, number);
    int status = 0;
    ASSERT_EQ(::waitpid(tool.pid, &status, 0), tool.pid);
    ::close(tool.errFd);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << status;
    EXPECT_EQ(out.Names(), (std::vector<std::string>{"VOR.DAT"}));
    EXPECT_EQ(ReadFile(out / "VOR.DAT"), "OLD OLD,1,0,1,0\r\n");
  }
}

// NAV_BASE.csv in the input folder is where the stations come from; a
// station with a long identifier is named.
TEST(ToolRun, NasrTableInTheInputFolder) {
  TempDir in, out;
  WriteBytes(in / "NAV_BASE.csv", ReadFile(ToolFixture("nasr.csv")));
  WriteBytes(in / "airports.csv", ReadFile(ToolFixture("airports.csv")));
  const auto run = RunTool({"--input", in.Path().string(), "--output", out.Path().string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.err, "station ABCD refused")) << run.err;
  EXPECT_TRUE(Contains(run.err, "VOR.DAT: 6 kept, 7 skipped")) << run.err;
  EXPECT_EQ(ReadFile(out / "VOR.DAT").substr(0, 32), "JOT JOLIET,41,32.7851,88,19.1046");
  EXPECT_EQ(DbRows(out / "navdata.sqlite",
                   "SELECT value FROM metadata WHERE key IN ('stations_source', 'stations_cycle') "
                   "ORDER BY key"),
            (std::vector<std::vector<std::string>>{{"2026-01-22"}, {"FAA NASR NAV_BASE.csv"}}));

  // A navaids file named on the command line is taken instead.
  TempDir out2;
  const auto named = RunTool({"--input", in.Path().string(), "--navaids",
                              ToolFixture("navaids.csv"), "--output", out2.Path().string()});
  ASSERT_EQ(named.exitCode, 0) << named.err;
  EXPECT_EQ(ReadFile(out2 / "VOR.DAT").substr(0, 41), "CGT CHICAGO HEIGHTS,41,30.5999,87,34.2902");
}

// The database: the agreed columns, one row for each DAT line in line
// order, at exactly the position the program reads from that line.
TEST(Database, RowsFollowTheDatFiles) {
  TempDir out;
  const auto run = RunTool({"--input", kFixtures, "--nasr", ToolFixture("nasr.csv"),
                            "--airports-date", "2026-08-07", "--output", out.Path().string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string db = out / "navdata.sqlite";
  EXPECT_EQ(DbRows(db, "PRAGMA user_version"), (std::vector<std::vector<std::string>>{{"1"}}));
  const auto columns = [&](const std::string& table) {
    std::string names;
    for (const auto& row : DbRows(db, "PRAGMA table_info(" + table + ")")) {
      names += row[1] + " " + row[2] + (row[3] == "1" ? " NOT NULL" : "") + ", ";
    }
    return names;
  };
  EXPECT_EQ(columns("stations"),
            "id INTEGER, ident TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL, freq REAL, "
            "channel TEXT, lat REAL NOT NULL, lon REAL NOT NULL, elevation REAL, mag_var REAL, "
            "mag_var_year INTEGER, state TEXT, country TEXT NOT NULL, status TEXT, public_use "
            "INTEGER, source TEXT NOT NULL, ");
  EXPECT_EQ(columns("airports"),
            "id INTEGER, ident TEXT NOT NULL, local_code TEXT, icao_code TEXT, name TEXT NOT "
            "NULL, municipality TEXT, state TEXT, type TEXT NOT NULL, lat REAL NOT NULL, lon REAL "
            "NOT NULL, elevation REAL, ");
  EXPECT_EQ(DbRows(db,
                   "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                   "ORDER BY name"),
            (std::vector<std::vector<std::string>>{
                {"airports_ident"}, {"airports_local_code"}, {"stations_ident"}}));

  const auto number = [](double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return std::string(text);
  };
  const auto stations = DbRows(db, "SELECT id, ident, lat, lon FROM stations ORDER BY id");
  const auto vorLines = test::CrLfLines(ReadFile(out / "VOR.DAT"));
  ASSERT_EQ(stations.size(), vorLines.size());
  for (std::size_t i = 0; i < stations.size(); ++i) {
    const VorStation s = ParseVorLine(vorLines[i]);
    EXPECT_EQ(stations[i], (std::vector<std::string>{std::to_string(i + 1), s.ident, number(s.lat),
                                                     number(s.lon)}));
  }
  const auto airports = DbRows(db, "SELECT id, lat, lon FROM airports ORDER BY id");
  const auto airportLines = test::CrLfLines(ReadFile(out / "AIRPORT.DAT"));
  ASSERT_EQ(airports.size(), airportLines.size());
  for (std::size_t i = 0; i < airports.size(); ++i) {
    const kalderun::AirportLine a = ParseAirportLine(airportLines[i]);
    EXPECT_EQ(airports[i],
              (std::vector<std::string>{std::to_string(i + 1), number(a.lat), number(a.lon)}));
  }
  EXPECT_EQ(DbRows(db,
                   "SELECT ident, name, type, freq, channel, elevation, mag_var, "
                   "mag_var_year, state, country, status, public_use, source FROM stations "
                   "WHERE ident IN ('JOT', 'LAT') ORDER BY id"),
            (std::vector<std::vector<std::string>>{
                {"JOT", "JOLIET", "VOR/DME", "112.3", "70X", "590.89999999999998", "2", "1965",
                 "IL", "US", "OPERATIONAL RESTRICTED", "1", "FAA NASR"},
                {"LAT", "JOS\u00C9 LATIN", "VOR/DME", "112.3", "NULL", "NULL", "NULL", "NULL", "IN",
                 "US", "OPERATIONAL RESTRICTED", "0", "FAA NASR"}}));
  EXPECT_EQ(DbRows(db,
                   "SELECT ident, local_code, icao_code, name, municipality, state, type, "
                   "elevation FROM airports WHERE id IN (1, 15)"),
            (std::vector<std::vector<std::string>>{
                {"KORD", "NULL", "KORD", "Chicago O'Hare International Airport", "Chicago", "IL",
                 "large_airport", "680"},
                {"3A5", "3A5", "NULL", "Flying M Ranch Airport", "NULL", "NV", "small_airport",
                 "NULL"}}));
  const auto metadata = DbRows(db, "SELECT key, value FROM metadata ORDER BY key");
  std::vector<std::string> keys;
  for (const auto& row : metadata) keys.push_back(row[0]);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "airport_count", "airport_dat_sha256", "airports_sha256", "airports_snapshot",
                      "airports_source", "created", "station_count", "stations_cycle",
                      "stations_sha256", "stations_source", "tool_version", "vor_dat_sha256"}));
  EXPECT_EQ(metadata[0][1], "16");
  EXPECT_EQ(metadata[2][1], Sha256Hex(ReadFile(ToolFixture("airports.csv"))));
  EXPECT_EQ(metadata[3][1], "2026-08-07");
  EXPECT_TRUE(
      std::regex_match(metadata[5][1], std::regex("20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-9:]{8}Z")))
      << metadata[5][1];
  EXPECT_EQ(metadata[6][1], "6");
  // The DAT files written with the database.
  EXPECT_EQ(metadata[1][1], Sha256Hex(ReadFile(out / "AIRPORT.DAT")));
  EXPECT_EQ(metadata[11][1], Sha256Hex(ReadFile(out / "VOR.DAT")));
}

TEST(Database, Sha256) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// A database this tool does not know, or a file that is no database, is
// left as it is, and nothing else is written either.
TEST(ToolRun, RefusesANewerOrForeignDatabase) {
  TempDir scratch;
  WriteBytes(scratch / "newer.sqlite", "");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((scratch / "newer.sqlite").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db, "CREATE TABLE t (x); PRAGMA user_version = 2", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  const std::pair<std::string, std::string> cases[] = {
      {ReadFile(scratch / "newer.sqlite"), "has schema version 2, newer than the version 1"},
      {"not a database, but somebody's notes", "cannot be read as a navigation database"},
      {"\n", "cannot be read as a navigation database"},  // shorter than any header
  };
  for (const auto& [bytes, message] : cases) {
    TempDir out;
    WriteBytes(out / "navdata.sqlite", bytes);
    const auto run = RunTool({"--input", kFixtures, "--output", out.Path().string()});
    EXPECT_EQ(run.exitCode, kExitRefused);
    EXPECT_TRUE(Contains(run.err, message)) << run.err;
    EXPECT_TRUE(Contains(run.err, "nothing written")) << run.err;
    EXPECT_EQ(out.Names(), (std::vector<std::string>{"navdata.sqlite"}));
    EXPECT_EQ(ReadFile(out / "navdata.sqlite"), bytes);
  }
}

// The old database's write-ahead log or journal belongs to it, not to the
// new one: left beside the new file, SQLite would lay the old pages over it.
TEST(ToolRun, OldDatabaseLogIsNotLeftBesideTheNewOne) {
  TempDir out;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((out / "navdata.sqlite").c_str(), &db), SQLITE_OK);
  // A log that is not yet copied into the database, as a process that ended
  // without closing it leaves.
  ASSERT_EQ(sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; "
                         "CREATE TABLE old (x); INSERT INTO old VALUES (zeroblob(20000)); "
                         "PRAGMA user_version = 1",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  ASSERT_TRUE(std::filesystem::exists(out / "navdata.sqlite-wal"));

  const auto run = RunTool({"--input", kFixtures, "--output", out.Path().string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(out.Names(), kThree);
  EXPECT_EQ(DbRows(out / "navdata.sqlite", "SELECT count(*) FROM stations"),
            (std::vector<std::vector<std::string>>{{"6"}}));
}

// --dry-run reports the changes against the files there and writes nothing.
TEST(ToolRun, DryRunWritesNothing) {
  TempDir out;
  WriteBytes(out / "VOR.DAT", "CGT CHICAGO HEIGHTS,41,30.5999,87,34.2902\r\nOLD OLD,1,0,1,0\r\n");
  WriteBytes(out / "AIRPORT.DAT", "OLD,OLD,1,0,0,1,0,0,\r\n");
  const auto run = RunTool({"--input", kFixtures, "--output", out.Path().string(), "--dry-run"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "VOR.DAT: 2 -> 6 stations, 5 added, 1 removed, 0 renamed\n"
            "VOR.DAT: added: AB DMN GIJ OHW TCS\n"
            "VOR.DAT: removed: OLD\n"
            "AIRPORT.DAT: 1 -> 16 airports (+15)\n");
  EXPECT_TRUE(Contains(run.err, "dry run, nothing written")) << run.err;
  EXPECT_EQ(out.Names(), kBoth);
  EXPECT_EQ(ReadFile(out / "AIRPORT.DAT"), "OLD,OLD,1,0,0,1,0,0,\r\n");
}

// Standard output that cannot be written loses the change report: that is a
// failure, and the message says whether the files were written.
TEST(ToolRun, LostChangeReportIsAWriteFailure) {
  for (const bool dryRun : {true, false}) {
    SCOPED_TRACE(dryRun ? "dry run" : "write");
    TempDir out;
    std::vector<std::string> args = {"--input", kFixtures, "--output", out.Path().string()};
    if (dryRun) args.push_back("--dry-run");
    std::ostream lost(nullptr);  // every write to it fails
    std::ostringstream err;
    EXPECT_EQ(RunNavdataTool(args, lost, err), kExitWrite);
    EXPECT_TRUE(Contains(err.str(), "cannot write the change report to standard output"))
        << err.str();
    EXPECT_EQ(Contains(err.str(), "the three files were written"), !dryRun) << err.str();
    EXPECT_EQ(out.Names(), dryRun ? std::vector<std::string>{} : kThree);
  }
}

// Reading a database in WAL mode makes SQLite's log files beside it; a dry
// run takes them away again.
TEST(ToolRun, DryRunLeavesNoDatabaseLog) {
  TempDir out;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((out / "navdata.sqlite").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db, "PRAGMA journal_mode = WAL; CREATE TABLE t (x); PRAGMA user_version = 1",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  const std::string bytes = ReadFile(out / "navdata.sqlite");
  ASSERT_EQ(out.Names(), (std::vector<std::string>{"navdata.sqlite"}));

  const auto run = RunTool({"--input", kFixtures, "--output", out.Path().string(), "--dry-run"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(out.Names(), (std::vector<std::string>{"navdata.sqlite"}));
  EXPECT_EQ(ReadFile(out / "navdata.sqlite"), bytes);
}

// A broken NASR table ends the run before anything is written.
TEST(ToolRun, BrokenNasrTableWritesNothing) {
  TempDir in, out;
  WriteBytes(in / "NAV_BASE.csv", ReadFile(ToolFixture("nasr.csv")) + "\"2026/01/22\",\"OP");
  const auto run = RunTool(
      {"--input", kFixtures, "--nasr", in / "NAV_BASE.csv", "--output", out.Path().string()});
  EXPECT_EQ(run.exitCode, kExitInput);
  EXPECT_EQ(run.err, "kalderun-navdata: " + in / "NAV_BASE.csv" +
                         ": line 18, column 2: unterminated quote\n");
  EXPECT_TRUE(out.Names().empty());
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

// The command data/README.md documents.
std::vector<std::string> BundledCommand(const std::string& out) {
  return {"--input",         kSharedData + "/ourairports",
          "--nasr",          kSharedData + "/faa-nasr/NAV_BASE.csv",
          "--airports-date", "2026-08-07",
          "--output",        out};
}

bool SharedDataThere() {
  return std::filesystem::exists(kSharedData + "/ourairports/airports.csv") &&
         std::filesystem::exists(kSharedData + "/faa-nasr/NAV_BASE.csv");
}

// data/ holds what the documented command makes: the DAT files byte for
// byte, the database row for row (its creation time apart).
TEST(BundledData, EqualWhatTheToolMakes) {
  if (!SharedDataThere()) GTEST_SKIP() << "skipped: the open data folder is absent";
  TempDir out;
  const auto run = RunTool(BundledCommand(out.Path().string()));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string bundledDir = std::string(KALDERUN_SOURCE_DIR) + "/data/";
  for (const std::string name : {"VOR.DAT", "AIRPORT.DAT"}) {
    const std::string made = ReadFile(out / name);
    const std::string bundled = ReadFile(bundledDir + name);
    EXPECT_TRUE(made == bundled) << name << " differs from the tool's output, "
                                 << FirstDifference(bundled, made);
  }
  for (const std::string query :
       {"SELECT * FROM stations ORDER BY id", "SELECT * FROM airports ORDER BY id",
        "SELECT * FROM metadata WHERE key <> 'created' ORDER BY key", "PRAGMA user_version",
        "SELECT type, name, sql FROM sqlite_master ORDER BY name"}) {
    const auto made = DbRows(out / "navdata.sqlite", query);
    const auto bundled = DbRows(bundledDir + "navdata.sqlite", query);
    EXPECT_GT(made.size(), 0u) << query;
    EXPECT_TRUE(made == bundled) << query << ": the bundled database differs";
  }
}

// The stations are NASR's: withdrawn VORs are gone, renamed ones are there
// under their new identifiers, and the database gives the FAA's values.
TEST(BundledData, StationsAreTheFaasCurrentOnes) {
  const std::string data = std::string(KALDERUN_SOURCE_DIR) + "/data/";
  std::set<std::string> idents;
  for (const std::string& line : test::CrLfLines(ReadFile(data + "VOR.DAT"))) {
    idents.insert(line.substr(0, 3));
  }
  EXPECT_GT(idents.size(), 700u);
  for (const char* withdrawn : {"LWM", "RFD", "ENW", "BUU", "IKK", "HNN", "LEB", "MSS", "BTR",
                                "CDC", "CDR", "GAG", "ILL", "LZZ"}) {
    EXPECT_EQ(idents.count(withdrawn), 0u) << withdrawn;
  }
  for (const char* renamed : {"LSU", "EHK", "TST", "MMB", "BDH", "AGJ"}) {
    EXPECT_EQ(idents.count(renamed), 1u) << renamed;
  }
  EXPECT_EQ(DbRows(data + "navdata.sqlite",
                   "SELECT ident, freq, channel, mag_var, mag_var_year, status FROM stations "
                   "WHERE ident = 'JOT'"),
            (std::vector<std::vector<std::string>>{
                {"JOT", "112.3", "70X", "2", "1965", "OPERATIONAL RESTRICTED"}}));
}

}  // namespace
}  // namespace kalderun::tool
