// Loading VOR.DAT and AIRPORT.DAT over the scripted platform: the loading
// messages, the flags, the tables, the data box and the failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "classic/loaders.h"
#include "classic/program.h"
#include "pc/posix_files.h"
#include "support/fixtures.h"
#include "support/scripted_platform.h"
#include "support/temp_dir.h"

namespace kalderun {
namespace {

using test::RunUntilExit;
using test::ScriptedPlatform;

const char kVorMessage[] = " .....Loading    VOR    data.....";
const char kAirportMessage[] = " .....Loading  AIRPORT  data.....";

using test::ReadFixture;

std::string RepeatLine(const std::string& line, std::size_t times) {
  std::string text;
  text.reserve((line.size() + 2) * times);
  for (std::size_t i = 0; i < times; ++i) text += line + "\r\n";
  return text;
}

// Loads one of the two files as the start-up does.
Result<Done> Load(bool vor, ScriptedPlatform& pc, ClassicData& data, DataBox& box) {
  return vor ? LoadVorData(pc, data, box) : LoadAirportData(pc, data, box);
}

// vor.dat and airport.dat loaded as at start-up.
void LoadBothFixtures(ScriptedPlatform& pc, ClassicData& data, DataBox& box) {
  pc.SetFile("VOR.DAT", ReadFixture("vor.dat"));
  pc.SetFile("AIRPORT.DAT", ReadFixture("airport.dat"));
  ASSERT_TRUE(LoadVorData(pc, data, box));
  ASSERT_TRUE(LoadAirportData(pc, data, box));
}

// A file that is there and readable when probed but fails when read.
class FailingReadPlatform : public ScriptedPlatform {
 public:
  FilePrefix ReadFilePrefix(const std::string& path, std::size_t) override {
    throw RuntimeError{error::kDiskRead, path};
  }
};

TEST(LoadNavData, BothFilesWriteTheirMessagesAndFillTheTables) {
  ScriptedPlatform pc;
  ClassicData data;
  DataBox box;
  LoadBothFixtures(pc, data, box);

  EXPECT_EQ(pc.Screen().RowText(1), kVorMessage);
  EXPECT_EQ(pc.Screen().RowText(2), kAirportMessage);
  EXPECT_EQ(pc.Screen().RowText(3), "");
  EXPECT_EQ(pc.Screen().CursorRow(), 4);
  EXPECT_EQ(pc.Screen().CursorColumn(), 1);

  EXPECT_TRUE(data.vorDataPresent);
  ASSERT_EQ(data.vorCount, 4);
  ASSERT_EQ(data.vorTable.size(), 4u);
  EXPECT_EQ(data.vorTable[0].ident, "ABC");
  EXPECT_EQ(data.vorTable[0].name, "ALPHA");
  EXPECT_EQ(data.vorTable[0].lon, -87.75);
  EXPECT_EQ(data.vorTable[1].lon, -87);  // trailing blank after the minutes
  EXPECT_EQ(data.vorTable[2].name, "CHICAGO O'HARE I");
  EXPECT_NEAR(data.vorTable[2].lat, 41.99, 1e-12);
  EXPECT_EQ(data.vorTable[3].lon, -88.25);

  EXPECT_TRUE(data.airportDataPresent);
  EXPECT_EQ(data.airportPath, "AIRPORT.DAT");
  ASSERT_EQ(data.airportCount, 3);
  ASSERT_EQ(data.airportLat.size(), 3u);
  ASSERT_EQ(data.airportLon.size(), 3u);
  EXPECT_EQ(data.airportLat[0], 41.5);
  EXPECT_EQ(data.airportLon[1], -87.75);
  EXPECT_NEAR(data.airportLat[2], 41.98, 1e-12);
  EXPECT_NEAR(data.airportLon[2], -87.91, 1e-12);
  // The texts of the line read last.
  EXPECT_EQ(data.airportText1, "O'HARE INTERNATIONAL AIRPORT OF CHICAGO");
  EXPECT_EQ(data.airportText2, "CHICAGO HEIGHTS ");

  // Every point grew the box: north and west from the VORs, south and east
  // from the trailing-blank station (87) and ALPHA (41.5).
  EXPECT_NEAR(box.boxNorth, 41.99, 1e-12);
  EXPECT_EQ(box.boxSouth, 41.5);
  EXPECT_EQ(box.boxWest, -88.25);
  EXPECT_EQ(box.boxEast, -87);
}

// Each loading message reaches the terminal before its file is read.
class ReadWatchPlatform : public ScriptedPlatform {
 public:
  std::vector<std::string> shownAtRead;  // the screen last presented, at each read

  FilePrefix ReadFilePrefix(const std::string& path, std::size_t limit) override {
    shownAtRead.push_back(Presented().empty() ? "nothing presented" : Presented().back().Dump());
    return ScriptedPlatform::ReadFilePrefix(path, limit);
  }
};

TEST(LoadNavData, MessageShownBeforeTheFileIsRead) {
  ReadWatchPlatform pc;
  ClassicData data;
  DataBox box;
  LoadBothFixtures(pc, data, box);
  const std::string vorShown = std::string(kVorMessage) + "\n" + std::string(24, '\n');
  const std::string bothShown =
      std::string(kVorMessage) + "\n" + kAirportMessage + "\n" + std::string(23, '\n');
  EXPECT_EQ(pc.shownAtRead, (std::vector<std::string>{vorShown, bothShown}));
}

TEST(LoadNavData, MissingOrUnreadableFilesWriteNothing) {
  for (bool unreadable : {false, true}) {
    ScriptedPlatform pc;
    if (unreadable) {
      pc.SetFile("VOR.DAT", ReadFixture("vor.dat"));
      pc.SetFile("AIRPORT.DAT", ReadFixture("airport.dat"));
      pc.SetUnreadable("VOR.DAT");
      pc.SetUnreadable("AIRPORT.DAT");
    }
    pc.SetFile("OTHER.DAT", "ABC ALPHA,41,30,87,45\r\n");
    const TextScreen before = pc.Screen();
    ClassicData data;
    DataBox box;
    ASSERT_TRUE(LoadVorData(pc, data, box));
    ASSERT_TRUE(LoadAirportData(pc, data, box));
    EXPECT_TRUE(pc.Screen() == before) << unreadable << "\n" << pc.Screen().Dump();
    EXPECT_FALSE(data.vorDataPresent) << unreadable;
    EXPECT_FALSE(data.airportDataPresent) << unreadable;
    EXPECT_EQ(data.vorCount, 0) << unreadable;
    EXPECT_EQ(data.airportCount, 0) << unreadable;
    EXPECT_EQ(box.boxNorth, 0);
    EXPECT_EQ(box.boxSouth, 999);
    EXPECT_EQ(box.boxWest, 0);
    EXPECT_EQ(box.boxEast, -999);
  }
}

TEST(LoadNavData, LowerCaseNamesAreFound) {
  ScriptedPlatform pc;
  pc.SetFile("vor.dat", "ABC ALPHA,41,30,87,45\r\n");
  pc.SetFile("airport.dat", "FIELD ONE,PLACE,41,30,0,87,45,0,\r\n");
  ClassicData data;
  DataBox box;
  ASSERT_TRUE(LoadVorData(pc, data, box));
  ASSERT_TRUE(LoadAirportData(pc, data, box));
  EXPECT_TRUE(data.vorDataPresent);
  EXPECT_EQ(data.vorCount, 1);
  EXPECT_TRUE(data.airportDataPresent);
  EXPECT_EQ(data.airportCount, 1);
  EXPECT_EQ(data.airportPath, "airport.dat");
  EXPECT_EQ(pc.Screen().RowText(1), kVorMessage);
  EXPECT_EQ(pc.Screen().RowText(2), kAirportMessage);
}

TEST(LoadNavData, EmptyFiles) {
  ScriptedPlatform pc;
  pc.SetFile("VOR.DAT", ReadFixture("vor_empty.dat"));
  pc.SetFile("AIRPORT.DAT", ReadFixture("airport_empty.dat"));
  ClassicData data;
  DataBox box;
  ASSERT_TRUE(LoadVorData(pc, data, box));
  // No station: the box is untouched.
  EXPECT_TRUE(data.vorDataPresent);
  EXPECT_EQ(data.vorCount, 0);
  EXPECT_TRUE(data.vorTable.empty());
  EXPECT_EQ(box.boxSouth, 999);
  EXPECT_EQ(box.boxEast, -999);

  // One airport at 0, 0, which stretches the box south and east to 0.
  ASSERT_TRUE(LoadAirportData(pc, data, box));
  EXPECT_TRUE(data.airportDataPresent);
  ASSERT_EQ(data.airportCount, 1);
  EXPECT_EQ(data.airportLat[0], 0);
  EXPECT_EQ(data.airportLon[0], 0);
  EXPECT_EQ(box.boxNorth, 0);
  EXPECT_EQ(box.boxSouth, 0);
  EXPECT_EQ(box.boxWest, 0);
  EXPECT_EQ(box.boxEast, 0);
  EXPECT_EQ(pc.Screen().RowText(1), kVorMessage);
  EXPECT_EQ(pc.Screen().RowText(2), kAirportMessage);
}

TEST(LoadNavData, TrailingEmptyLineIsOneMoreRecordAtZero) {
  ScriptedPlatform pc;
  pc.SetFile("VOR.DAT", ReadFixture("vor_trailing_empty.dat"));
  pc.SetFile("AIRPORT.DAT", ReadFixture("airport_trailing_empty.dat"));
  ClassicData data;
  DataBox vorBox;
  ASSERT_TRUE(LoadVorData(pc, data, vorBox));
  ASSERT_EQ(data.vorCount, 2);
  EXPECT_EQ(data.vorTable[1].ident, "");
  EXPECT_EQ(data.vorTable[1].lat, 0);
  EXPECT_EQ(vorBox.boxNorth, 41.5);
  EXPECT_EQ(vorBox.boxSouth, 0);
  EXPECT_EQ(vorBox.boxEast, 0);

  DataBox airportBox;
  ASSERT_TRUE(LoadAirportData(pc, data, airportBox));
  ASSERT_EQ(data.airportCount, 2);
  EXPECT_EQ(data.airportLat[1], 0);
  EXPECT_EQ(data.airportLon[1], 0);
  EXPECT_EQ(data.airportText1, "");
  EXPECT_EQ(airportBox.boxWest, -87.75);
  EXPECT_EQ(airportBox.boxSouth, 0);
  EXPECT_EQ(airportBox.boxEast, 0);
}

TEST(LoadNavData, ReadFailureAfterTheProbeIsARuntimeError) {
  {
    FailingReadPlatform pc;
    pc.SetFile("VOR.DAT", "ABC ALPHA,41,30,87,45\r\n");
    ClassicData data;
    DataBox box;
    const auto result = RunUntilExit([&] { static_cast<void>(LoadVorData(pc, data, box)); });
    EXPECT_EQ(result.exitCode, error::kDiskRead);
    EXPECT_EQ(result.epilogue, "Runtime error 100 at VOR.DAT.");
    // The message comes first, so the operator sees what was being read.
    EXPECT_EQ(pc.Screen().RowText(1), kVorMessage);
  }
  {
    FailingReadPlatform pc;
    pc.SetFile("airport.dat", "FIELD ONE,PLACE,41,30,0,87,45,0,\r\n");
    ClassicData data;
    DataBox box;
    const auto result = RunUntilExit([&] { static_cast<void>(LoadAirportData(pc, data, box)); });
    EXPECT_EQ(result.exitCode, error::kDiskRead);
    EXPECT_EQ(result.epilogue, "Runtime error 100 at airport.dat.");
    // The airport message comes before the file is opened.
    EXPECT_EQ(pc.Screen().RowText(1), kAirportMessage);
  }
}

TEST(LoadNavData, FullTablesLoad) {
  ScriptedPlatform pc;
  pc.SetFile("VOR.DAT", RepeatLine("ABC ALPHA,41,30,87,45", kMaxRecords));
  pc.SetFile("AIRPORT.DAT", RepeatLine("FIELD ONE,PLACE,41,30,0,87,45,0,", kMaxRecords));
  ClassicData data;
  DataBox box;
  ASSERT_TRUE(LoadVorData(pc, data, box));
  ASSERT_TRUE(LoadAirportData(pc, data, box));
  EXPECT_EQ(data.vorCount, 65535);
  EXPECT_EQ(data.vorTable.size(), 65535u);
  EXPECT_EQ(data.vorTable.back().lon, -87.75);
  EXPECT_EQ(data.airportCount, 65535);
  EXPECT_EQ(data.airportLat.size(), 65535u);
  EXPECT_EQ(data.airportLon.back(), -87.75);
}

// A file with no end in sight (a huge one, or a device behind a name) is
// read no further than the byte bound and refused: as over-full when its
// bytes are line ends, else for a line too long.
TEST(LoadNavData, EndlessFileReadOnlyUpToTheBound) {
  for (const bool vor : {true, false}) {
    const char* file = vor ? "VOR.DAT" : "AIRPORT.DAT";
    for (const char fill : {'\0', 'x', '\n'}) {
      ScriptedPlatform pc;
      pc.SetEndlessFile(file, fill);
      ClassicData data;
      DataBox box;
      const Result<Done> loaded = Load(vor, pc, data, box);
      ASSERT_FALSE(loaded) << file << " " << int{fill};
      const std::string expected =
          fill == '\n' ? (vor ? "VOR.DAT holds more than 65535 stations."
                              : "AIRPORT.DAT holds more than 65535 airports.")
                       : std::string(file) +
                             " has a line too long (a data file is read up to 16908030 bytes).";
      EXPECT_EQ(loaded.reason(), expected) << file << " " << int{fill};
      EXPECT_EQ(pc.FileReads(), 1) << file;
      EXPECT_LE(pc.LargestReadLimit(), kMaxFileBytes) << file;
    }
  }
}

// The data files on disk, through the real platform's file functions.
using DiskFilesPlatform = WithPosixFiles<ScriptedPlatform>;

// A 3 GB VOR.DAT (sparse: no disk used) ends with the framed message after
// reading the bound alone; a FIFO named AIRPORT.DAT is no data file.
TEST(LoadNavData, HugeFileAndFifoOnDisk) {
  test::TempDir dir;
  dir.Write("VOR.DAT", "");
  ASSERT_EQ(::truncate((dir / "VOR.DAT").c_str(), off_t{3} << 30), 0);
  ASSERT_EQ(::mkfifo((dir / "AIRPORT.DAT").c_str(), 0600), 0);
  test::CurrentDirectory cd(dir.Path());
  DiskFilesPlatform pc;
  ClassicData data;
  DataBox box;
  ASSERT_TRUE(LoadAirportData(pc, data, box));
  EXPECT_FALSE(data.airportDataPresent);
  const Result<Done> loaded = LoadVorData(pc, data, box);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.reason(),
            "VOR.DAT has a line too long (a data file is read up to 16908030 bytes).");
}

// The bound leaves room for every file the tables hold, and what follows
// the end of file (1Ah) does not count.
TEST(LoadNavData, BoundHoldsEveryFileThatFits) {
  const std::string longLine = "ABC ALPHA,41,30,87,45" + std::string(255 - 21, ' ');
  const std::string maximal = RepeatLine(longLine, kMaxRecords);
  ASSERT_LE(maximal.size(), kMaxFileBytes);
  const std::string endedEarly = "ABC ALPHA,41,30,87,45\r\n\x1A" + std::string(kMaxFileBytes, 'x');
  const struct {
    const char* what;
    const std::string& contents;
    std::uint16_t count;
  } cases[] = {
      {"65535 lines of 255 characters", maximal, 65535},
      {"more bytes after the end of file", endedEarly, 1},
  };
  for (const auto& c : cases) {
    ScriptedPlatform pc;
    pc.SetFile("VOR.DAT", c.contents);
    ClassicData data;
    DataBox box;
    const Result<Done> loaded = LoadVorData(pc, data, box);
    EXPECT_TRUE(loaded) << c.what << ": " << (loaded ? "" : loaded.reason());
    EXPECT_EQ(data.vorCount, c.count) << c.what;
  }
}

// The loader hands the reason back; the program ends through Quit with it,
// which gives the keyboard status byte back as on every other Quit.
TEST(LoadNavData, MoreRecordsThanTheCountsHoldEndTheProgram) {
  struct Case {
    const char* file;
    std::string contents;
    bool vor;
    const char* message;
  };
  const Case cases[] = {
      {"VOR.DAT", RepeatLine("ABC ALPHA,41,30,87,45", kMaxRecords + 1), true,
       "VOR.DAT holds more than 65535 stations."},
      // 65535 airports and a trailing empty line, which is one more.
      {"AIRPORT.DAT", RepeatLine("FIELD ONE,PLACE,41,30,0,87,45,0,", kMaxRecords) + "\r\n", false,
       "AIRPORT.DAT holds more than 65535 airports."},
  };
  for (const Case& c : cases) {
    {
      ScriptedPlatform pc;
      pc.SetFile(c.file, c.contents);
      ClassicData data;
      DataBox box;
      const Result<Done> loaded = Load(c.vor, pc, data, box);
      ASSERT_FALSE(loaded) << c.file;
      EXPECT_EQ(loaded.reason(), c.message);
    }
    ScriptedPlatform pc;
    pc.SetFile(c.file, c.contents);
    pc.SetKeyboardFlags(0x40);
    const auto result = RunUntilExit([&] { RunProgram(pc); });
    const std::string line = "     *****  " + std::string(c.message) + "  *****";
    EXPECT_EQ(result.exitCode, 1) << c.file;
    EXPECT_EQ(result.epilogue, "\n\n" + line + "\n\n\n") << c.file;  // the bell rang once
    EXPECT_EQ(result.report, "kalderun: " + std::string(c.message)) << c.file;
    EXPECT_EQ(pc.Screen().RowText(1), "") << c.file;
    EXPECT_EQ(pc.Screen().RowText(2), "") << c.file;
    EXPECT_EQ(pc.Screen().RowText(3), line) << c.file;
    EXPECT_EQ(pc.Screen().CursorRow(), 6) << c.file;
    EXPECT_EQ(pc.Screen().At(1, 3).attr, 0x0F) << c.file;  // white on black
    EXPECT_EQ(pc.Bells(), 1) << c.file;
    EXPECT_EQ(pc.KeyboardFlags(), 0x40) << c.file;  // restored by Quit
  }
}

}  // namespace
}  // namespace kalderun
