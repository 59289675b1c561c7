/*
 * Builds navigation data in memory, stores it as an SQLite database, and turns command output back
 * into values that tests can compare. Data made by JolietData or FromDat can go to WriteDatabase,
 * after which ExecuteSql can alter the finished file. SelectAirports works out an expected airport
 * list from candidates whose legs are already measured. RunLocateIn calls the command inside the
 * test process and passes its output through files in the given folder. Failing SQL is reported by
 * an exception carrying SQLite's own message.
 */
#include "locate_fixtures.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "calc/choice.h"
#include "locate/locate.h"
#include "support/ok.h"

namespace kalderun::locate::test {

namespace {

// The agreed schema of navdata.sqlite.
constexpr char kSchema[] = R"(
CREATE TABLE stations (
  id INTEGER PRIMARY KEY, ident TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL,
  freq REAL, channel TEXT, lat REAL NOT NULL, lon REAL NOT NULL, elevation REAL,
  mag_var REAL, mag_var_year INTEGER, state TEXT, country TEXT NOT NULL, status TEXT,
  public_use INTEGER, source TEXT NOT NULL);
CREATE INDEX stations_ident ON stations(ident);
CREATE TABLE airports (
  id INTEGER PRIMARY KEY, ident TEXT NOT NULL, local_code TEXT, icao_code TEXT,
  name TEXT NOT NULL, municipality TEXT, state TEXT, type TEXT NOT NULL,
  lat REAL NOT NULL, lon REAL NOT NULL, elevation REAL);
CREATE INDEX airports_ident ON airports(ident);
CREATE INDEX airports_local_code ON airports(local_code);
CREATE TABLE metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL);
)";

// Three codes count as success because one helper serves several calls: opening, preparing and
// executing return SQLITE_OK, while stepping an INSERT that returns no rows ends with SQLITE_DONE.
void Check(sqlite3* db, int rc) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    throw std::runtime_error(sqlite3_errmsg(db));
  }
}

void BindText(sqlite3_stmt* st, int column, const std::optional<std::string>& text) {
  if (text) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once. Callers pass temporaries, such as the
    // result of value_or, which are gone before sqlite3_step runs, so a pointer kept by SQLite
    // would dangle.
    sqlite3_bind_text(st, column, text->c_str(), -1, SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_null(st, column);
  }
}

void BindReal(sqlite3_stmt* st, int column, const std::optional<double>& value) {
  if (value) {
    sqlite3_bind_double(st, column, *value);
  } else {
    sqlite3_bind_null(st, column);
  }
}

}  // namespace

void WriteDatabase(const std::string& path, const NavigationData& data, int userVersion) {
  sqlite3* db = nullptr;
  Check(db, sqlite3_open(path.c_str(), &db));
  Check(db, sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr));
  Check(db, sqlite3_exec(db, ("PRAGMA user_version = " + std::to_string(userVersion)).c_str(),
                         nullptr, nullptr, nullptr));
  // One transaction surrounds both insert loops, so the rows are committed together and not one by
  // one.
  Check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
  sqlite3_stmt* st = nullptr;
  Check(db, sqlite3_prepare_v2(db,
                               "INSERT INTO stations (id, ident, name, type, freq, lat, lon, "
                               "mag_var, country, source) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'US', "
                               "'test')",
                               -1, &st, nullptr));
  int id = 0;
  for (const Station& s : data.stations) {
    sqlite3_bind_int(st, 1, ++id);
    BindText(st, 2, s.ident);
    BindText(st, 3, s.name);
    // The type column is NOT NULL, so a station without a type is stored as a VOR. The airports
    // below get small_airport for the same reason.
    BindText(st, 4, s.type.value_or("VOR"));
    BindReal(st, 5, s.freq);
    BindReal(st, 6, s.lat);
    BindReal(st, 7, s.lon);
    BindReal(st, 8, s.magVar);
    Check(db, sqlite3_step(st));
    // The statement must be reset before it can be bound and run again. A reset keeps the old
    // bindings, but the loop binds all eight parameters each time, nulls included, so nothing
    // carries over from the station before.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Check(db, sqlite3_prepare_v2(db,
                               "INSERT INTO airports (id, ident, name, municipality, state, type, "
                               "lat, lon) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                               -1, &st, nullptr));
  id = 0;
  for (std::size_t i = 0; i < data.AirportCount(); ++i) {
    const Airport& a = data.AirportAt(i);
    sqlite3_bind_int(st, 1, ++id);
    BindText(st, 2, a.ident);
    BindText(st, 3, a.name);
    BindText(st, 4, a.municipality);
    BindText(st, 5, a.state);
    BindText(st, 6, a.type.value_or("small_airport"));
    BindReal(st, 7, a.lat);
    BindReal(st, 8, a.lon);
    Check(db, sqlite3_step(st));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
  sqlite3_close(db);
}

void ExecuteSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  Check(db, sqlite3_open(path.c_str(), &db));
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  // The message belongs to the connection, so it is copied before the connection closes. Closing
  // comes before the throw, so a failing statement does not leave the file open.
  const std::string message = sqlite3_errmsg(db);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error(message);
}

NavigationData JolietData() {
  // The order of the stations matters, because tests take stations[0] to be JOT. BDF has no
  // variation and so gives a row whose mag_var is null.
  NavigationData data;
  data.source = "fixture";
  // Positions and variations of the order of the real stations.
  data.stations = {
      {"JOT", "JOLIET", "VOR/DME", 112.3, 41.5468, -88.3182, -3.0},
      {"CGT", "CHICAGO HEIGHTS", "VORTAC", 114.2, 41.5098, -87.5714, -2.0},
      {"EON", "PEOTONE", "VORTAC", 113.2, 41.2701, -87.7910, -2.0},
      {"BDF", "BRADFORD", "VORTAC", 114.7, 41.1595, -89.5881, std::nullopt},
      {"ORD", "CHICAGO O'HARE", "VOR/DME", 113.9, 41.9878, -87.9053, -3.0},
  };
  const Airport airports[] = {
      {"KJOT", "JOLIET REGIONAL", "JOLIET", "IL", "medium_airport", 41.5178, -88.1756},
      {"KMDW", "CHICAGO MIDWAY INTERNATIONAL", "CHICAGO", "IL", "large_airport", 41.7860, -87.7524},
      {"KORD", "CHICAGO O'HARE INTERNATIONAL", "CHICAGO", "IL", "large_airport", 41.9786, -87.9048},
      {"KLOT", "LEWIS UNIVERSITY", "ROMEOVILLE", "IL", "small_airport", 41.6073, -88.0962},
  };
  for (const Airport& a : airports) AddAirport(data, a);
  return data;
}

NavigationData FromDat(std::string_view vorDat, std::string_view airportDat) {
  NavigationData data;
  data.stations = kalderun::test::Ok(StationsFromVorDat(vorDat));
  for (Airport& a : kalderun::test::Ok(AirportsFromAirportDat(airportDat))) {
    AddAirport(data, std::move(a));
  }
  data.source = "DAT";
  return data;
}

std::vector<Reach> SelectAirports(std::vector<Reach> candidates, double radius,
                                  std::optional<std::size_t> most) {
  // Entries are places in the list, in the order of the airports, so that
  // the earlier airport stays first on equal distances.
  std::sort(candidates.begin(), candidates.end(),
            [](const Reach& a, const Reach& b) { return a.index < b.index; });
  // Places are used instead of airport indexes because they run without gaps: candidates with
  // indexes 3, 7 and 20 get places 0, 1 and 2, and a place leads straight back to its candidate.
  std::vector<std::size_t> places(candidates.size());
  for (std::size_t k = 0; k < places.size(); ++k) places[k] = k;
  std::vector<AirportHit> hits =
      AirportsWithinRadius(places, AirportSearch{0, radius, 0, {}}, [&](std::size_t k) {
        const Leg& leg = candidates[k].leg;
        // The leg was measured beforehand and is only looked up here. A distance that is not a
        // number becomes infinity, which is beyond any finite radius and still compares in a
        // definite order.
        return DistanceBearing{std::isnan(leg.distance) ? INFINITY : leg.distance, leg.bearing};
      });
  NearestFirst(hits, most);
  std::vector<Reach> chosen;
  chosen.reserve(hits.size());
  for (const AirportHit& hit : hits) chosen.push_back(candidates[hit.entry]);
  return chosen;
}

std::vector<nlohmann::json> JsonLines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// A doubled quote inside a quoted field stands for one quote, and a comma there is plain text. The
// line a,"b ""c"", d" gives two fields: a, and b "c", d. An empty line gives one empty field,
// since the list starts with one.
std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // This test must come before the one for a single quote, which would otherwise take the pair
    // as a close and a reopening and lose the character.
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else if (c != '\n') {
      fields.back() += c;
    }
  }
  return fields;
}

RunOutput RunLocateIn(const kalderun::test::TempDir& dir, const std::vector<std::string>& args,
                      const std::string& inputPath) {
  const int in = ::open(inputPath.c_str(), O_RDONLY);
  // Truncating lets several runs share one folder: a short output does not keep the tail of a
  // longer one before it.
  const int out = ::open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  RunOutput r;
  r.code = RunLocate(args, in, out, err);
  ::close(in);
  ::close(out);
  ::close(err);
  // The files are read back only after the command has returned and the descriptors are closed, so
  // the strings hold the whole output.
  r.out = dir.Read("stdout");
  r.err = dir.Read("stderr");
  return r;
}

}  // namespace kalderun::locate::test
