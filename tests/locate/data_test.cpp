// Finding and reading the navigation data: the database by the agreed
// schema, the DAT files by the classic line rules, and the search of a
// folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "locate/locate_data.h"
#include "locate/locator.h"
#include "locate_fixtures.h"
#include "support/ok.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace kalderun::locate {
namespace {

using kalderun::test::Ok;
using kalderun::test::TempDir;
using test::AddAirport;

TEST(VorDat, StationsByTheClassicRulesInUtf8) {
  // 8E is Ä in code page 437; the empty line carries no station.
  const std::vector<Station> stations =
      Ok(StationsFromVorDat("ABC ALPHA,41,30,87,45\r\n\r\nDEF \x8E"
                            "BETA,42,0,88,30.5\r\n"));
  ASSERT_EQ(stations.size(), 2u);
  EXPECT_EQ(stations[0].ident, "ABC");
  EXPECT_EQ(stations[0].name, "ALPHA");
  EXPECT_EQ(stations[0].lat, 41.5);
  EXPECT_EQ(stations[0].lon, -87.75);  // east positive
  EXPECT_EQ(stations[1].name,
            "\xC3\x84"
            "BETA");
  EXPECT_EQ(stations[1].lon, -(30.5 / 60 + 88));
  EXPECT_FALSE(stations[0].magVar.has_value());
  EXPECT_FALSE(stations[0].type.has_value());
  EXPECT_TRUE(Ok(StationsFromVorDat("")).empty());
}

TEST(AirportDat, IdentNameAndMunicipality) {
  const std::vector<Airport> airports = Ok(AirportsFromAirportDat(
      "KORD CHICAGO O'HARE INTERNATIONAL,CHICAGO IL,41,58,46.5,87,54,16.2,\r\n"
      "X1,,40,0,0,90,0,0,\r\n"));
  ASSERT_EQ(airports.size(), 2u);
  EXPECT_EQ(airports[0].ident, "KORD");
  EXPECT_EQ(airports[0].name, "CHICAGO O'HARE INTERNATIONAL");
  EXPECT_EQ(airports[0].municipality, "CHICAGO IL");
  EXPECT_EQ(airports[0].lat, ((46.5 / 60) + 58) / 60 + 41);
  EXPECT_EQ(airports[0].lon, -(((16.2 / 60) + 54) / 60 + 87));
  EXPECT_EQ(airports[1].ident, "X1");
  EXPECT_EQ(airports[1].name, "");
  EXPECT_FALSE(airports[1].municipality.has_value());
  // An empty file has no airport (the classic loader would make one at 0, 0).
  EXPECT_TRUE(Ok(AirportsFromAirportDat("")).empty());
}

// Read from a folder, AIRPORT.DAT gives the positions at once and an
// airport's texts when it is first wanted, the same as read at once. A
// record that carries nothing (no text, 0, 0), whether from an empty line
// or one without its fields, is no airport.
TEST(AirportDat, FromAFolderTheTextsWhenWanted) {
  const TempDir dir;
  const std::string airportDat =
      "KORD CHICAGO O'HARE,CHICAGO IL,41,58,46.5,87,54,16.2,\r\n"
      "\r\n"
      "NO FIELDS\r\n"
      "X1 \x8E"
      "RA,,40,0,0,90,0,0,\r\n";
  dir.Write("AIRPORT.DAT", airportDat);
  std::string looked;
  const std::optional<DataLocation> where = FindNavigationData(dir.Path().string(), looked);
  ASSERT_TRUE(where.has_value()) << looked;
  NavigationData data = Ok(LoadNavigationData(*where));
  const std::vector<Airport> atOnce = Ok(AirportsFromAirportDat(airportDat));
  ASSERT_EQ(data.AirportCount(), 2u);
  ASSERT_EQ(atOnce.size(), 2u);
  EXPECT_EQ(data.AirportAt(1).lat, 40);
  EXPECT_EQ(data.AirportAt(1).lon, -90);
  EXPECT_EQ(data.AirportAt(1).ident, "");  // not read yet
  ASSERT_TRUE(data.ReadAirport(1));
  EXPECT_EQ(data.AirportAt(1).ident, "X1");
  EXPECT_EQ(data.AirportAt(1).name, "\xC3\x84RA");
  EXPECT_EQ(data.AirportAt(0).ident, "");
  ASSERT_TRUE(data.ReadAirport(0));
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(data.AirportAt(i).ident, atOnce[i].ident);
    EXPECT_EQ(data.AirportAt(i).name, atOnce[i].name);
    EXPECT_EQ(data.AirportAt(i).municipality, atOnce[i].municipality);
    EXPECT_EQ(data.AirportAt(i).lat, atOnce[i].lat);
    EXPECT_EQ(data.AirportAt(i).lon, atOnce[i].lon);
  }
  EXPECT_TRUE(data.stations.empty());  // no VOR.DAT
}

TEST(Database, RowsInIdOrderWithTheirNulls) {
  const TempDir dir;
  const std::string path = dir / "navdata.sqlite";
  test::WriteDatabase(path, test::JolietData());
  // Row order is id order, whatever order the rows were stored in.
  test::ExecuteSql(path,
                   "UPDATE stations SET id = id + 100 WHERE ident = 'JOT';"
                   "UPDATE stations SET freq = NULL WHERE ident = 'EON';"
                   "UPDATE airports SET municipality = NULL, state = NULL WHERE id = 2;");
  NavigationData data = Ok(LoadDatabase(path));
  ASSERT_EQ(data.stations.size(), 5u);
  EXPECT_EQ(data.stations[0].ident, "CGT");
  EXPECT_EQ(data.stations[4].ident, "JOT");
  EXPECT_EQ(data.stations[4].type, "VOR/DME");
  EXPECT_EQ(data.stations[4].freq, 112.3);
  EXPECT_EQ(data.stations[4].magVar, -3.0);
  EXPECT_EQ(data.stations[4].lat, 41.5468);
  EXPECT_EQ(data.stations[4].lon, -88.3182);
  EXPECT_FALSE(data.stations[1].freq.has_value());    // EON
  EXPECT_FALSE(data.stations[2].magVar.has_value());  // BDF
  ASSERT_EQ(data.AirportCount(), 4u);
  // An airport's texts are read when it is first wanted.
  EXPECT_EQ(data.AirportAt(0).ident, "");
  EXPECT_EQ(data.AirportAt(0).lat, 41.5178);
  for (std::size_t i = 0; i < 4; ++i) ASSERT_TRUE(data.ReadAirport(i));  // one by one
  EXPECT_EQ(data.AirportAt(0).ident, "KJOT");
  EXPECT_EQ(data.AirportAt(0).type, "medium_airport");
  EXPECT_EQ(data.AirportAt(0).state, "IL");
  EXPECT_FALSE(data.AirportAt(1).municipality.has_value());
  EXPECT_FALSE(data.AirportAt(1).state.has_value());
}

// The airports' positions are read in one scan of the table, in the order
// of its rowid, or of an index that holds the columns read: either way in
// id order, each with its texts.
TEST(Database, AirportsInIdOrderWhateverOrderTheScanGives) {
  const TempDir dir;
  NavigationData fixture = test::JolietData();
  AddAirport(fixture, {"KLOT", "LEWIS", "ROMEOVILLE", "IL", "heliport", 41.0, -88.1});
  AddAirport(fixture, {"KGYY", "GARY", "GARY", "IN", "medium_airport", 40.0, -87.4});
  const std::string plain = dir / "plain.sqlite";
  const std::string covered = dir / "covered.sqlite";
  test::WriteDatabase(plain, fixture);
  test::WriteDatabase(covered, fixture);
  test::ExecuteSql(covered, "CREATE INDEX airports_position ON airports(lat, lon)");
  NavigationData byRowid = Ok(LoadDatabase(plain));
  NavigationData byIndex = Ok(LoadDatabase(covered));
  ASSERT_EQ(byIndex.AirportCount(), fixture.AirportCount());
  ASSERT_TRUE(byRowid.ReadAllAirports());
  ASSERT_TRUE(byIndex.ReadAllAirports());
  for (std::size_t i = 0; i < fixture.AirportCount(); ++i) {
    EXPECT_EQ(byIndex.airportLat[i], fixture.AirportAt(i).lat) << i;
    EXPECT_EQ(byIndex.airportLon[i], fixture.AirportAt(i).lon) << i;
    EXPECT_EQ(byIndex.AirportAt(i).ident, fixture.AirportAt(i).ident) << i;
    EXPECT_EQ(byRowid.AirportAt(i).ident, fixture.AirportAt(i).ident) << i;
  }
  // A table made by hand with an id given twice is refused, in either order.
  test::ExecuteSql(covered,
                   "CREATE TABLE copy AS SELECT * FROM airports; DROP TABLE airports; "
                   "ALTER TABLE copy RENAME TO airports; UPDATE airports SET id = 2 WHERE id = 5; "
                   "CREATE INDEX airports_position ON airports(lat, lon)");
  const Result<NavigationData> twice = LoadDatabase(covered);
  ASSERT_FALSE(twice);
  EXPECT_NE(twice.reason().find("airports row 2: id given twice"), std::string::npos)
      << twice.reason();
}

// An airport found by its ident without regard to case: from a database
// by its ident (the others' texts left unread, ids out of order and two
// rows of one ident included), from AIRPORT.DAT with every airport's.
TEST(Database, AirportsFoundByIdent) {
  const TempDir dir;
  const std::string path = dir / "navdata.sqlite";
  NavigationData fixture = test::JolietData();
  AddAirport(fixture, {"KLOT", "LEWIS TOO", "ROMEOVILLE", "IL", "heliport", 41.6, -88.1});
  // Stored in other cases, and beginning with a digit.
  AddAirport(fixture, {"kLot", "LEWIS THREE", "ROMEOVILLE", "IL", "heliport", 41.6, -88.2});
  AddAirport(fixture, {"gyy", "GARY", "GARY", "IN", "medium_airport", 41.6, -87.4});
  AddAirport(fixture, {"0ii8", "SUTTON'S", "LOWELL", "IN", "small_airport", 41.3, -87.4});
  test::WriteDatabase(path, fixture);
  test::ExecuteSql(path, "UPDATE airports SET id = id + 100 WHERE ident = 'KJOT';");
  NavigationData data = Ok(LoadDatabase(path));
  const std::vector<std::size_t> midway = Ok(data.AirportsNamed("kmdw"));
  ASSERT_EQ(midway.size(), 1u);
  EXPECT_EQ(data.AirportAt(midway[0]).ident, "KMDW");
  EXPECT_EQ(data.AirportAt(midway[0]).lat, 41.7860);
  std::size_t read = 0;
  for (std::size_t i = 0; i < data.AirportCount(); ++i) read += !data.AirportAt(i).ident.empty();
  EXPECT_EQ(read, 1u);  // the others not wanted, not read
  const std::vector<std::size_t> joliet = Ok(data.AirportsNamed("KJOT"));
  ASSERT_EQ(joliet.size(), 1u);
  EXPECT_EQ(joliet[0], data.AirportCount() - 1);  // last by id now
  EXPECT_EQ(data.AirportAt(joliet[0]).name, "JOLIET REGIONAL");
  EXPECT_EQ(Ok(data.AirportsNamed("KLOT")).size(), 3u);
  EXPECT_EQ(Ok(data.AirportsNamed("klot")).size(), 3u);
  for (const char* gary : {"GYY", "gYy"}) {
    const std::vector<std::size_t> found = Ok(data.AirportsNamed(gary));
    ASSERT_EQ(found.size(), 1u) << gary;
    EXPECT_EQ(data.AirportAt(found[0]).name, "GARY");
  }
  EXPECT_EQ(Ok(data.AirportsNamed("0II8")).size(), 1u);
  EXPECT_TRUE(Ok(data.AirportsNamed("KXYZ")).empty());
  EXPECT_TRUE(Ok(data.AirportsNamed("LOT")).empty());

  const TempDir datDir;
  datDir.Write("AIRPORT.DAT", "KORD CHICAGO O'HARE,CHICAGO IL,41,58,46.5,87,54,16.2,\r\n");
  std::string looked;
  const std::optional<DataLocation> where = FindNavigationData(datDir.Path().string(), looked);
  ASSERT_TRUE(where.has_value()) << looked;
  NavigationData dat = Ok(LoadNavigationData(*where));
  EXPECT_EQ(Ok(dat.AirportsNamed("kord")), std::vector<std::size_t>{0});
  EXPECT_TRUE(Ok(dat.AirportsNamed("KMDW")).empty());
}

// Past a few airports read one by one, the rest are read in one pass.
TEST(Database, ManyAirportsWantedAreReadInOnePass) {
  const TempDir dir;
  NavigationData many = test::JolietData();
  // More than twice the rows read one at a time before the rest come in
  // one pass.
  for (int i = 0; i < 8400; ++i) {
    AddAirport(many,
               {"X" + std::to_string(i), "FIELD", "TOWN", "IL", "heliport", 40 + i * 1e-3, -88});
  }
  test::WriteDatabase(dir / "navdata.sqlite", many);
  NavigationData data = Ok(LoadDatabase(dir / "navdata.sqlite"));
  for (std::size_t i = 0; i < data.AirportCount(); i += 2) ASSERT_TRUE(data.ReadAirport(i));
  for (std::size_t i = 0; i < data.AirportCount(); ++i) {
    EXPECT_EQ(data.AirportAt(i).ident, many.AirportAt(i).ident) << i;  // odd ones too
    EXPECT_EQ(data.AirportAt(i).type, many.AirportAt(i).type) << i;
  }
}

// Airports wanted together are read together, once the first few were read
// alone: each gets its own row's texts (its NULLs too) whatever the order
// and repeats asked for, and no other airport is read with them.
TEST(Database, AirportsWantedTogetherGetTheirOwnTexts) {
  const TempDir dir;
  NavigationData written;
  for (int i = 0; i < 80; ++i) {
    std::optional<std::string> town;
    if (i % 3 != 0) town = "TOWN " + std::to_string(i);
    AddAirport(written, {"X" + std::to_string(i), "FIELD " + std::to_string(i), town,
                         i % 5 == 0 ? std::nullopt : std::optional<std::string>("IL"), "heliport",
                         40 + i * 1e-3, -88});
  }
  test::WriteDatabase(dir / "navdata.sqlite", written);
  NavigationData data = Ok(LoadDatabase(dir / "navdata.sqlite"));
  const std::vector<std::vector<std::size_t>> wanted = {
      {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
       16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},  // read alone
      {79, 33, 40, 33, 41, 60, 2},  // together: fewer than the slots, one twice, one read
      {50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70},  // more
  };
  std::vector<bool> read(written.AirportCount(), false);
  for (const std::vector<std::size_t>& indices : wanted) {
    ASSERT_TRUE(data.ReadAirports(indices));
    for (const std::size_t i : indices) read[i] = true;
  }
  for (std::size_t i = 0; i < written.AirportCount(); ++i) {
    const Airport& got = data.AirportAt(i);
    if (!read[i]) {
      EXPECT_EQ(got.ident, "") << i;
      continue;
    }
    const Airport& want = written.AirportAt(i);
    EXPECT_EQ(got.ident, want.ident) << i;
    EXPECT_EQ(got.name, want.name) << i;
    EXPECT_EQ(got.municipality, want.municipality) << i;
    EXPECT_EQ(got.state, want.state) << i;
    EXPECT_EQ(got.type, want.type) << i;
  }
}

// The texts read on demand come from the data as they were at start-up,
// whatever is done to the file afterwards: an airport's row deleted, the
// file cut short, one at a time or all at once.
TEST(Database, TextsReadAfterStartUpAreThoseOfStartUp) {
  const TempDir dir;
  const std::string path = dir / "navdata.sqlite";
  test::WriteDatabase(path, test::JolietData());
  Locator one(Ok(LoadDatabase(path)), LocateSettings{});
  NavigationData many = Ok(LoadDatabase(path));
  test::ExecuteSql(path, "DELETE FROM airports WHERE id = 1; UPDATE airports SET name = 'NEW'");
  const Answer answer = Ok(one.Locate(41.5178, -88.1756));
  ASSERT_FALSE(answer.airports.empty());
  EXPECT_EQ(answer.airports[0].record->ident, "KJOT");
  EXPECT_EQ(answer.airports[0].record->name, "JOLIET REGIONAL");
  ASSERT_EQ(::truncate(path.c_str(), 1024), 0);
  ASSERT_TRUE(many.ReadAllAirports());
  const NavigationData written = test::JolietData();
  ASSERT_EQ(many.AirportCount(), written.AirportCount());
  for (std::size_t i = 0; i < written.AirportCount(); ++i) {
    EXPECT_EQ(many.AirportAt(i).name, written.AirportAt(i).name) << i;
  }
}

TEST(Database, FilesThatAreNotItAreRefusedWithTheReason) {
  const TempDir dir;
  test::WriteDatabase(dir / "old.sqlite", test::JolietData(), 0);
  dir.Write("text.sqlite", "VOR.DAT is not a database\n");
  test::WriteDatabase(dir / "far.sqlite", test::JolietData());
  test::ExecuteSql(dir / "far.sqlite", "UPDATE airports SET lat = 95 WHERE id = 3");
  // A text where a number is wanted, and a table made by hand whose id is
  // a real.
  test::WriteDatabase(dir / "words.sqlite", test::JolietData());
  test::ExecuteSql(dir / "words.sqlite", "UPDATE airports SET lon = 'west' WHERE id = 2");
  test::WriteDatabase(dir / "real.sqlite", test::JolietData());
  test::ExecuteSql(
      dir / "real.sqlite",
      "CREATE TABLE copy AS SELECT * FROM airports; DROP TABLE airports; "
      "ALTER TABLE copy RENAME TO airports; UPDATE airports SET id = 2.5 WHERE id = 2");
  const std::pair<const char*, const char*> cases[] = {
      {"old.sqlite", "user_version 0"},
      {"text.sqlite", "not a database"},
      {"far.sqlite", "airports row 3: no position within range"},
      {"words.sqlite", "airports row 2: no position within range"},
      {"real.sqlite", "airports row 2: id not a whole number"},
      {"missing.sqlite", "missing.sqlite"},
  };
  for (const auto& [name, reason] : cases) {
    const Result<NavigationData> loaded = LoadDatabase(dir / name);
    if (loaded) {
      ADD_FAILURE() << name << " was read";
    } else {
      EXPECT_NE(loaded.reason().find(reason), std::string::npos) << name << ": " << loaded.reason();
    }
  }
}

TEST(FindNavigationData, DatabaseFirstThenTheDatFilesNamesInAnyCase) {
  const TempDir dir;
  std::string looked;
  EXPECT_FALSE(FindNavigationData(dir.Path().string(), looked).has_value());
  EXPECT_NE(looked.find(dir.Path().string()), std::string::npos) << looked;
  EXPECT_NE(looked.find("VOR.DAT"), std::string::npos) << looked;

  dir.Write("vor.dat", "ABC ALPHA,41,30,87,45\r\n");
  std::optional<DataLocation> where = FindNavigationData(dir.Path().string(), looked);
  ASSERT_TRUE(where.has_value());
  EXPECT_FALSE(where->database.has_value());
  EXPECT_EQ(where->vorDat, dir / "vor.dat");
  EXPECT_FALSE(where->airportDat.has_value());

  test::WriteDatabase(dir / "NavData.SQLite", test::JolietData());
  where = FindNavigationData(dir.Path().string(), looked);
  ASSERT_TRUE(where.has_value());
  EXPECT_EQ(where->database, dir / "NavData.SQLite");
  EXPECT_EQ(Ok(LoadNavigationData(*where)).stations.size(), 5u);

  // A file named directly is the database; the current folder by default.
  where = FindNavigationData(dir / "NavData.SQLite", looked);
  ASSERT_TRUE(where.has_value());
  EXPECT_EQ(where->database, dir / "NavData.SQLite");
  {
    const kalderun::test::CurrentDirectory here(dir.Path());
    where = FindNavigationData(std::nullopt, looked);
    ASSERT_TRUE(where.has_value());
    EXPECT_EQ(where->database, "NavData.SQLite");
  }
  EXPECT_FALSE(FindNavigationData(dir / "nothing", looked).has_value());
  EXPECT_NE(looked.find("nothing"), std::string::npos);
}

// Without --data the program's own search: the current folder first, then
// KALDERUN_DATA and the other data folders; a miss names them all.
TEST(FindNavigationData, SearchesTheDataFoldersAfterTheCurrentFolder) {
  const TempDir here, data, home;
  const kalderun::test::CurrentDirectory cd(here.Path());
  const kalderun::test::ScopedVariable kalderunData("KALDERUN_DATA", data.Path().string());
  const kalderun::test::ScopedVariable xdgHome("XDG_DATA_HOME", home / "none");
  const kalderun::test::ScopedVariable xdgDirs("XDG_DATA_DIRS", home / "none2");
  std::string looked;
  EXPECT_FALSE(FindNavigationData(std::nullopt, looked).has_value());
  EXPECT_NE(looked.find("the current folder, " + data.Path().string()), std::string::npos)
      << looked;

  test::WriteDatabase(data / "navdata.sqlite", test::JolietData());
  std::optional<DataLocation> where = FindNavigationData(std::nullopt, looked);
  ASSERT_TRUE(where.has_value());
  EXPECT_EQ(where->database, data / "navdata.sqlite");
  // VOR.DAT in the current folder does not hide a database found farther on.
  here.Write("VOR.DAT", "ABC ALPHA,41,30,87,45\r\n");
  where = FindNavigationData(std::nullopt, looked);
  ASSERT_TRUE(where.has_value());
  EXPECT_EQ(where->database, data / "navdata.sqlite");
  EXPECT_FALSE(where->vorDat.has_value());
}

TEST(Database, ARelativeNameIsNeverTakenForAUri) {
  const TempDir dir;
  const kalderun::test::CurrentDirectory here(dir.Path());
  test::WriteDatabase("real.sqlite", test::JolietData());
  // As a URI this would open real.sqlite; as a file name it names no file.
  EXPECT_FALSE(LoadDatabase("file:real.sqlite").ok());
  dir.Write("file:real.sqlite", "");
  EXPECT_FALSE(LoadDatabase("file:real.sqlite").ok());  // that file, empty
  EXPECT_EQ(Ok(LoadDatabase("real.sqlite")).stations.size(), 5u);
}

// Several threads answering at once from data whose texts are read as the
// answers name them: each thread takes its turn at the reader, and every
// answer names the texts one thread alone gives.
TEST(Database, ThreadsReadingTextsAtOnceGetTheTextsOfOne) {
  const std::string path = std::string(KALDERUN_SOURCE_DIR) + "/data/navdata.sqlite";
  const Locator alone(Ok(LoadDatabase(path)), LocateSettings{});
  const Locator shared(Ok(LoadDatabase(path)), LocateSettings{});
  constexpr std::size_t kThreads = 8;
  constexpr std::size_t kTargets = 150;
  const auto target = [](std::size_t thread, std::size_t k) {
    // Each thread its own targets over the charts, near the others'.
    const auto t = static_cast<double>(thread);
    const auto n = static_cast<double>(k);
    return std::pair{30 + 0.11 * n + 0.013 * t, -120 + 0.3 * n + 0.007 * t};
  };
  std::vector<std::vector<std::string>> named(kThreads);
  {
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (std::size_t k = 0; k < kTargets; ++k) {
          const auto [lat, lon] = target(t, k);
          const Result<Answer> answer = shared.Locate(lat, lon);
          if (!answer) {
            named[t].push_back("failed: " + answer.reason());
            continue;
          }
          for (const NamedAirport& a : answer->airports) {
            named[t].push_back(a.record->ident + " " + a.record->name);
          }
        }
      });
    }
  }
  std::size_t airports = 0;
  for (std::size_t t = 0; t < kThreads; ++t) {
    std::vector<std::string> want;
    for (std::size_t k = 0; k < kTargets; ++k) {
      const auto [lat, lon] = target(t, k);
      for (const NamedAirport& a : Ok(alone.Locate(lat, lon)).airports) {
        want.push_back(a.record->ident + " " + a.record->name);
      }
    }
    airports += want.size();
    EXPECT_EQ(named[t], want) << t;
  }
  EXPECT_GT(airports, kThreads * kTargets);
}

}  // namespace
}  // namespace kalderun::locate
