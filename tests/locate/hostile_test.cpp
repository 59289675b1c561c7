// kalderun locate against input made to hurt: control bytes, formulas for
// spreadsheets, endless lines, files that are no files, absurd numbers in
// the database and a database another writer holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "calc/base.h"
#include "locate/locate.h"
#include "locate_fixtures.h"
#include "support/ordinary_user.h"
#include "support/temp_dir.h"

namespace kalderun::locate {
namespace {

using kalderun::test::TempDir;
using test::RunOutput;

// No control character (C0, DEL, C1) but the line ends.
bool Clean(std::string text) {
  // The text comes by value, so erasing the line feeds leaves the caller's output as it was. A
  // carriage return is not erased and still counts against the output.
  std::erase(text, '\n');
  return !HasControls(text);
}

// Googletest makes a new fixture object for each test, so every test starts from its own folder
// and newly written database and may alter either with SQL.
class HostileTest : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteDatabase(Database(), test::JolietData()); }
  std::string Database() const { return dir_ / "navdata.sqlite"; }

  // Takes a path rather than a text, so that a test can also pass a device such as /dev/null.
  RunOutput Run(std::vector<std::string> args, const std::string& inputPath) {
    return test::RunLocateIn(dir_, args, inputPath);
  }
  // The input always goes to the one file "stdin" in the fixture's folder, so runs must follow one
  // another and never overlap.
  RunOutput RunWith(std::vector<std::string> args, const std::string& input) {
    dir_.Write("stdin", input);
    return Run(std::move(args), dir_ / "stdin");
  }

  TempDir dir_;
};

TEST_F(HostileTest, ControlBytesOfATargetNeverReachAnyOutput) {
  const std::string hostile = "\x1b]52;c;cm0gLXJmIH4K\x07\x1b[2J\x1b[Hx \xc2\x9b 41 \x7f";
  for (const char* format : {"text", "csv", "json"}) {
    const RunOutput r = RunWith({"--data", Database(), "--format", format}, hostile + "\n");
    EXPECT_EQ(r.code, kExitTargetFailed) << format;
    EXPECT_TRUE(Clean(r.out)) << format << ": " << r.out;
    EXPECT_TRUE(Clean(r.err)) << format << ": " << r.err;
    EXPECT_NE(r.err.find("\\x1b]52;c;cm0gLXJmIH4K\\x07"), std::string::npos) << r.err;
    if (std::string(format) == "json") {
      EXPECT_NE(r.out.find("\\u001b"), std::string::npos) << r.out;
    } else {
      EXPECT_NE(r.out.find("\\x1b[2J"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("\\xc2\\x9b"), std::string::npos) << r.out;
    }
  }
  // The map and avionics formats, with a target that is read though it holds
  // a TAB: XML keeps a TAB, white space to its readers; the others write it
  // escaped, as a target's terminal escapes. GeoJSON and KML keep DEL and
  // the C1 controls, valid characters of their texts, but escaped (\u009b,
  // &#x9B;).
  const struct {
    const char* format;
    bool xml;
    const char* c1;   // the C1 control as written, or nullptr where it is not
    const char* tab;  // the TAB target as written, or nullptr where it is not
  } maps[] = {
      {"geojson", false, "\\u009b", "41.5\\t-88.2"},
      {"kml", true, "&#x9B;", "41.5\t-88.2"},
      {"gpx", true, nullptr, "41.5\t-88.2"},
      {"fpl", true, nullptr, nullptr},
      {"foreflight", false, nullptr, "41.5\\x09-88.2"},
  };
  for (const auto& m : maps) {
    SCOPED_TRACE(m.format);
    const RunOutput r =
        RunWith({"--data", Database(), "--format", m.format}, hostile + "\n41.5\t-88.2\n");
    EXPECT_EQ(r.code, kExitTargetFailed);
    std::string out = r.out;
    if (m.xml) std::erase(out, '\t');
    EXPECT_TRUE(Clean(out)) << r.out;
    if (m.c1 != nullptr) {
      EXPECT_NE(r.out.find(m.c1), std::string::npos) << r.out;
    }
    if (m.tab != nullptr) {
      EXPECT_NE(r.out.find(m.tab), std::string::npos) << r.out;
    }
    EXPECT_TRUE(Clean(r.err)) << r.err;
  }
}

// Control bytes, a C1 control and a right-to-left override (which can make
// a line read as another) from the database: none reaches the output raw.
// Text and CSV write them as \xHH; GeoJSON and KML write the controls
// escaped.
TEST_F(HostileTest, ControlBytesInDatabaseNamesAreEscapedInEveryFormat) {
  test::ExecuteSql(Database(),
                   "UPDATE stations SET name = 'JOL' || char(27) || '[2J' WHERE ident = 'JOT';"
                   "UPDATE airports SET name = '=HYPERLINK(1)' || char(155) WHERE ident = 'KJOT';"
                   "UPDATE airports SET municipality = 'Lockport' || char(8238) || 'gnp.exe' "
                   "WHERE ident = 'KJOT'");
  const struct {
    const char* format;
    const char* esc;       // the station's ESC as written
    const char* c1;        // U+009B as written
    const char* override;  // U+202E as written (the map formats carry no municipality)
  } cases[] = {
      {"text", "JOL\\x1b[2J", "\\xc2\\x9b", "Lockport\\xe2\\x80\\xaegnp.exe"},
      {"csv", "JOL\\x1b[2J", "\\xc2\\x9b", "Lockport\\xe2\\x80\\xaegnp.exe"},
      {"geojson", "JOL\\u001b[2J", "\\u009b", nullptr},
      {"kml", "JOL\xef\xbf\xbd[2J", "&#x9B;", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const RunOutput r = RunWith({"--data", Database(), "--format", c.format}, "JOT 090/5\n");
    EXPECT_EQ(r.code, kExitOk) << r.err;
    std::string out = r.out;
    std::erase(out, '\n');
    // No C0, DEL or C1 control raw, nor in text and CSV an override.
    if (std::string(c.format) == "text" || std::string(c.format) == "csv") {
      EXPECT_TRUE(Clean(r.out)) << r.out;
    } else {
      for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        const bool c1 = b == 0xC2 && i + 1 < out.size() &&
                        (static_cast<unsigned char>(out[i + 1]) & 0xE0) == 0x80;
        EXPECT_FALSE(b < 0x20 || b == 0x7F || c1) << "byte " << i << ": " << r.out;
      }
    }
    EXPECT_NE(r.out.find(c.esc), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.c1), std::string::npos) << r.out;
    if (c.override != nullptr) {
      EXPECT_NE(r.out.find(c.override), std::string::npos) << r.out;
    }
  }
}

TEST_F(HostileTest, CsvTextsThatASpreadsheetRunsAreMadePlainText) {
  test::ExecuteSql(Database(),
                   "UPDATE airports SET name = '@SUM(A1)', municipality = '+1' "
                   "WHERE ident = 'KJOT'");
  const RunOutput r = RunWith({"--data", Database(), "--format", "csv"},
                              "=cmd|' /C calc'!A0\n-41.5 -88.2\n41.5 -88.2\n");
  // The target that is no position, the negative input, the name and the
  // municipality are texts; the numbers stay numbers.
  EXPECT_NE(r.out.find("\n'=cmd|' /C calc'!A0,1,"), std::string::npos) << r.out;
  // The newline in the pattern pins the match to the start of a row, so the apostrophe must be the
  // field's first character. The parsed latitude after it keeps its bare minus.
  EXPECT_NE(r.out.find("\n'-41.5 -88.2,2,-41.500000,-88.200000,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(",'@SUM(A1),'+1,"), std::string::npos) << r.out;
}

TEST_F(HostileTest, ALongLineIsRefusedAtOnceWithItsNumber) {
  std::string input = "41.5 -88.2\n" + std::string(600000, '1') + "d \n41.5 -88.2\n";
  for (std::size_t i = 0; i < 200000; ++i) input += "1d ";
  const RunOutput r = RunWith({"--data", Database(), "--format", "json"}, input);
  EXPECT_EQ(r.code, kExitTargetFailed);
  EXPECT_EQ(test::JsonLines(r.out).size(), 1u);  // only the line before
  EXPECT_NE(r.err.find("line 2: line too long"), std::string::npos) << r.err;

  // /dev/zero never gives a line end, so the limit has to act while the line is being read;
  // waiting for the whole line would never finish.
  const RunOutput zero = Run({"--data", Database(), "--input", "/dev/zero"}, "/dev/null");
  EXPECT_EQ(zero.code, kExitTargetFailed);
  EXPECT_NE(zero.err.find("line 1: line too long"), std::string::npos) << zero.err;

  const RunOutput arg = RunWith({"--data", Database(), std::string(5000, '1')}, "");
  EXPECT_EQ(arg.code, kExitTargetFailed);
  EXPECT_NE(arg.err.find("target too long"), std::string::npos) << arg.err;
}

TEST_F(HostileTest, DataFilesThatAreNoFilesOrEndlessAreRefused) {
  const TempDir data;
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
  // plain open would hang the test.
  ASSERT_EQ(::mkfifo((data / "fifo").c_str(), 0600), 0);
  RunOutput r = RunWith({"--data", data / "fifo", "41.5 -88.2"}, "");
  EXPECT_EQ(r.code, kExitNoData);
  EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;

  // A folder named like the database, a FIFO named VOR.DAT: the usable
  // AIRPORT.DAT beside them is taken.
  std::filesystem::create_directory(data / "navdata.sqlite");
  ASSERT_EQ(::mkfifo((data / "VOR.DAT").c_str(), 0600), 0);
  // By the DAT rules this is 41 + 31/60 + 4/3600 = 41.5178 north and 88.1756 west, close to the
  // target asked for.
  data.Write("AIRPORT.DAT", "KJOT JOLIET,JOLIET,41,31,4,88,10,32,\r\n");
  r = RunWith({"--data", data.Path().string(), "41.5 -88.2"}, "");
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_NE(r.out.find("KJOT"), std::string::npos) << r.out;

  // VOR.DAT that is /dev/zero, through a link: no file, refused at once.
  const TempDir endless;
  std::filesystem::create_symlink("/dev/zero", endless / "VOR.DAT");
  r = RunWith({"--data", endless / "VOR.DAT", "41.5 -88.2"}, "");
  EXPECT_EQ(r.code, kExitNoData);
  // A sparse 100 MB one is read no further than the data files' bound.
  endless.Write("big.dat", "");
  // Extending by truncate writes no data: the 104857600 bytes read as zeros, so the file is one
  // line without an end.
  ASSERT_EQ(::truncate((endless / "big.dat").c_str(), off_t{100} << 20), 0);
  // The file is built under other names because VOR.DAT is still the link, and truncating through
  // it would act on /dev/zero. Removing the link leaves the device alone.
  std::filesystem::rename(endless / "big.dat", endless / "VOR.DAT.real");
  std::filesystem::remove(endless / "VOR.DAT");
  std::filesystem::rename(endless / "VOR.DAT.real", endless / "VOR.DAT");
  r = RunWith({"--data", endless.Path().string(), "41.5 -88.2"}, "");
  EXPECT_EQ(r.code, kExitNoData);
  EXPECT_NE(r.err.find("line too long"), std::string::npos) << r.err;
}

TEST_F(HostileTest, NumbersADatabaseShouldNeverHoldAreRefusedNamingTheRow) {
  // 9e999 overflows a double, so SQLite stores infinity. 88.5 and 181 are finite and refused all
  // the same, so a check for finite numbers alone would not pass.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"UPDATE stations SET freq = -1e300 WHERE id = 1", "stations row 1: freq"},
      {"UPDATE stations SET freq = 9e999 WHERE id = 2", "stations row 2: freq"},
      {"UPDATE stations SET freq = 88.5 WHERE id = 2", "stations row 2: freq"},
      {"UPDATE stations SET mag_var = 9e999 WHERE id = 3", "stations row 3: mag_var"},
      {"UPDATE stations SET mag_var = 181 WHERE id = 3", "stations row 3: mag_var"},
      {"UPDATE stations SET lat = 9e999 WHERE id = 1", "stations row 1: no position"},
      {"UPDATE airports SET lon = -9e999 WHERE id = 2", "airports row 2: no position"},
  };
  for (const auto& [sql, message] : cases) {
    // Each case needs a new database: otherwise the bad frequency of row 1 from the first case
    // would still be there in the second, which expects row 2 to be named.
    std::filesystem::remove(Database());
    test::WriteDatabase(Database(), test::JolietData());
    test::ExecuteSql(Database(), sql);
    const RunOutput r = RunWith({"--data", Database(), "--format", "json", "41.5 -88.2"}, "");
    EXPECT_EQ(r.code, kExitNoData) << sql;
    EXPECT_EQ(r.out, "") << sql;
    EXPECT_NE(r.err.find(message), std::string::npos) << sql << ": " << r.err;
  }
}

TEST_F(HostileTest, DuplicateIdsInAHandMadeDatabaseAreRefused) {
  // CREATE TABLE AS copies columns and rows but no primary key, which is what lets the second row
  // with id 2 in.
  test::ExecuteSql(Database(),
                   "CREATE TABLE s2 AS SELECT * FROM stations; DROP TABLE stations;"
                   "ALTER TABLE s2 RENAME TO stations;"
                   "INSERT INTO stations SELECT * FROM stations WHERE id = 2");
  const RunOutput r = RunWith({"--data", Database(), "JOT 090/5"}, "");
  EXPECT_EQ(r.code, kExitNoData);
  EXPECT_NE(r.err.find("stations row 2: id given twice"), std::string::npos) << r.err;
}

TEST_F(HostileTest, AbsurdFixDistancesAreRefused) {
  // Half the circumference is 180 degrees of 60 nautical miles, 10800, so 10801 is just past it.
  // The first distance exceeds even a 64-bit integer, and the last shows that the radial and DME
  // form has the same limit.
  for (const char* fix : {"JOT 270/99999999999999999999", "JOT 270/10801", "JOT R090 D99999"}) {
    const RunOutput r = RunWith({"--data", Database(), fix}, "");
    EXPECT_EQ(r.code, kExitTargetFailed) << fix;
    EXPECT_NE(r.err.find("beyond half the earth's circumference"), std::string::npos)
        << fix << ": " << r.err;
  }
  // The limit itself is still accepted.
  EXPECT_EQ(RunWith({"--data", Database(), "JOT 270/10800"}, "").code, kExitOk);
}

TEST_F(HostileTest, AShortExclusiveLockIsWaitedFor) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(Database().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  // The lock is released from a second thread because this one is busy inside the run. The join
  // must come before the close, as the thread still uses the connection for its COMMIT.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  const RunOutput r = RunWith({"--data", Database(), "41.5 -88.2"}, "");
  release.join();
  sqlite3_close(other);
  EXPECT_EQ(r.code, kExitOk) << r.err;
}

// A large database cut short while a run starts: the run answers from the
// data as they were, or ends naming the file (exit 3); never a signal.
TEST_F(HostileTest, ADatabaseCutShortWhileReadGivesNoSignal) {
  test::ExecuteSql(Database(),
                   "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < "
                   "200000) INSERT INTO airports (ident, name, type, lat, lon) SELECT 'X' || n, "
                   "hex(randomblob(40)), 'heliport', 30 + n % 20, -100 + n % 30 FROM k");
  std::string targets;
  for (int i = 0; i < 2000; ++i) targets += std::to_string(30 + i % 20) + ".5 -90.5\n";
  dir_.Write("targets", targets);
  for (const char* delay : {"0", "0.02", "0.1"}) {
    const RunOutput r = test::RunInFolder(
        dir_.Path().string(),
        std::string("cp navdata.sqlite cut.sqlite; $KALDERUN locate --data cut.sqlite --input "
                    "targets >/dev/null & sleep ") +
            delay + "; truncate -s 100000 cut.sqlite; wait $!; echo $?");
    EXPECT_TRUE(r.out == "0\n" || r.out == "3\n") << delay << ": " << r.out << r.err;
    if (r.out == "3\n") {
      EXPECT_NE(r.err.find("cut.sqlite: "), std::string::npos) << r.err;
    }
  }
}

TEST_F(HostileTest, WalDatabaseInAReadOnlyFolderIsRead) {
  const TempDir data;
  test::WriteDatabase(data / "navdata.sqlite", test::JolietData());
  test::ExecuteSql(data / "navdata.sqlite", "PRAGMA journal_mode = WAL");
  ASSERT_FALSE(std::filesystem::exists(data / "navdata.sqlite-wal"));
  ASSERT_EQ(::chmod(data.Path().c_str(), 0555), 0);
  // The run as nobody writes its outputs here.
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0777), 0);
  dir_.Write("stdin", "");
  const int code = kalderun::test::AsOrdinaryUser([&] {
    return test::RunLocateIn(dir_, {"--data", data / "navdata.sqlite", "41.5 -88.2"},
                             dir_ / "stdin")
        .code;
  });
  ::chmod(data.Path().c_str(), 0755);
  EXPECT_EQ(code, kExitOk) << dir_.Read("stderr");
  EXPECT_NE(dir_.Read("stdout").find("JOT"), std::string::npos) << dir_.Read("stdout");
}

}  // namespace
}  // namespace kalderun::locate

namespace kalderun::locate {
namespace {

// A database whose metadata names other DAT files than those beside it
// (an interrupted refresh) is still read, with a warning first.
TEST_F(HostileTest, AMixedSetIsWarnedOf) {
  // The second checksum below is taken over exactly these bytes, line end included, so any change
  // here needs a new one.
  const std::string vorDat = "JOT JOLIET,41,32.8,88,19.1\r\n";
  dir_.Write("VOR.DAT", vorDat);
  // The checksum of another VOR.DAT.
  test::ExecuteSql(
      Database(),
      "INSERT INTO metadata VALUES ('vor_dat_sha256', '" +
          std::string("de1f1ef3a1a2c7e5d61d7bd3f8a8a2b96d5ab1d86e1ef1fa6ad1c0cda9b0f2c4") + "')");
  RunOutput r = RunWith({"--data", Database(), "41.5 -88.2"}, "");
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_NE(r.err.find("warning: VOR.DAT beside"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("mixed set"), std::string::npos) << r.err;

  // The checksum of the file that is there: no warning.
  test::ExecuteSql(Database(), "DELETE FROM metadata");
  test::ExecuteSql(
      Database(),
      "INSERT INTO metadata VALUES ('vor_dat_sha256', "
      "'624c7a284af5349a0f009d0ff1e5a16dd44f1a4fe8c756fc3a81fcbf93e5e4e9')");  // sha256sum of
                                                                               // vorDat
  r = RunWith({"--data", Database(), "41.5 -88.2"}, "");
  EXPECT_EQ(r.code, kExitOk) << r.err;
  // Standard error must be wholly empty, which rules out any other message as well as the warning.
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace kalderun::locate
