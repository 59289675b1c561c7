#include "locate/locate_data.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>

#include "base/base.h"
#include "base/cp437.h"
#include "base/result.h"
#include "navdata/navdata.h"
#include "platform/data_path.h"

namespace kalderun::locate {

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw DataError(path + ": cannot open: " + std::strerror(errno));
  struct stat status {};
  std::string bytes;
  // Room for the whole file at once; a file that grows meanwhile is read on.
  if (::fstat(fd, &status) == 0 && status.st_size > 0) {
    bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
  }
  std::size_t size = 0;
  int error = 0;
  for (;;) {
    if (size == bytes.size()) bytes.resize(bytes.size() + (1 << 16));
    const ssize_t n = ::read(fd, bytes.data() + size, bytes.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (error != 0) throw DataError(path + ": cannot read");
  bytes.resize(size);
  return bytes;
}

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementCloser {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

class DatabaseReader {
 public:
  explicit DatabaseReader(const std::string& path) : path_(path) {
    // A relative name is made to start with "./" so that it can never be
    // taken for a "file:" URI.
    const std::string name = (path.empty() || path[0] == '/') ? path : "./" + path;
    // One connection on one thread: no locking and no memory statistics
    // (each costs a mutex on every allocation).
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(name.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) Fail();
    // Pages mapped rather than read one call at a time.
    sqlite3_exec(db_.get(), "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
  }

  // The first column of the first row of a query (0 when none).
  std::int64_t Number(const char* sql) {
    Statement st = Prepare(sql);
    return Step(st) ? sqlite3_column_int64(st.get(), 0) : 0;
  }

  Statement Prepare(const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr) != SQLITE_OK) Fail();
    return Statement(raw);
  }

  // The next row; false at the end.
  bool Step(const Statement& st) {
    const int rc = sqlite3_step(st.get());
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail();
    return false;
  }

  [[noreturn]] void Fail() const {
    throw DataError(path_ + ": " + (db_ ? sqlite3_errmsg(db_.get()) : "cannot open"));
  }
  [[noreturn]] void BadRow(const char* table, std::int64_t row, const char* why) const {
    throw DataError(path_ + ": " + table + " row " + std::to_string(row) + ": " + why);
  }

 private:
  std::string path_;
  Database db_;
};

std::optional<std::string> OptionalText(sqlite3_stmt* st, int column) {
  if (sqlite3_column_type(st, column) == SQLITE_NULL) return std::nullopt;
  const unsigned char* text = sqlite3_column_text(st, column);
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(st, column)));
}

std::optional<double> OptionalReal(sqlite3_stmt* st, int column) {
  const int type = sqlite3_column_type(st, column);
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return std::nullopt;
  return sqlite3_column_double(st, column);
}

// Columns 0 and 1 of a row: lat and lon within their ranges.
bool ReadPosition(sqlite3_stmt* st, int column, double& lat, double& lon) {
  const std::optional<double> la = OptionalReal(st, column);
  const std::optional<double> lo = OptionalReal(st, column + 1);
  if (!la || !lo || !(std::fabs(*la) <= 90) || !(std::fabs(*lo) <= 180)) return false;
  lat = *la;
  lon = *lo;
  return true;
}

// The airports' texts, a row at a time by its id while few are wanted;
// once many are, all of them in one pass, which then costs less than
// looking each up.
struct DatabaseAirportTexts : AirportTextReader {
  static constexpr int kSingleReads = 64;

  explicit DatabaseAirportTexts(DatabaseReader reader) : db(std::move(reader)) {}

  void Read(std::size_t index, NavigationData& data) override {
    if (++singleReads > kSingleReads) {
      ReadAll(data);
      return;
    }
    sqlite3_reset(byId.get());
    sqlite3_bind_int64(byId.get(), 1, ids.at(index));
    if (!db.Step(byId)) db.BadRow("airports", ids[index], "gone");
    Fill(byId.get(), 1, ids[index], data.Record(index));
    data.airportRead[index] = true;
  }

  void ReadAll(NavigationData& data) {
    Statement st =
        db.Prepare("SELECT id, ident, name, municipality, state, type FROM airports ORDER BY id");
    const std::size_t count = data.AirportCount();
    std::size_t k = 0;
    while (db.Step(st) && k < count) {
      if (sqlite3_column_int64(st.get(), 0) != ids[k]) db.BadRow("airports", ids[k], "gone");
      if (!data.airportRead[k]) Fill(st.get(), 1, ids[k], data.Record(k));
      data.airportRead[k++] = true;
    }
    if (k != count) db.BadRow("airports", ids[k], "gone");
  }

  // Columns from `first` on: ident, name, municipality, state, type.
  void Fill(sqlite3_stmt* st, int first, std::int64_t id, Airport& airport) const {
    std::optional<std::string> ident = OptionalText(st, first);
    std::optional<std::string> name = OptionalText(st, first + 1);
    if (!ident || !name) db.BadRow("airports", id, "no ident or name");
    airport.ident = std::move(*ident);
    airport.name = std::move(*name);
    airport.municipality = OptionalText(st, first + 2);
    airport.state = OptionalText(st, first + 3);
    airport.type = OptionalText(st, first + 4);
  }

  DatabaseReader db;
  Statement byId;
  std::vector<std::int64_t> ids;
  int singleReads = 0;
};

}  // namespace

namespace {

// The DAT files are read whole, without the classic program's 16-bit counts.
constexpr std::size_t kNoRecordLimit = std::numeric_limits<std::size_t>::max();

template <class T>
T Take(Result<T> read) {
  if (!read) throw DataError(read.reason());
  return std::move(*read);
}

// An airport's texts from AIRPORT.DAT: the first is split at its first
// blank into ident and name, the second is the municipality.
void FillFromDat(const AirportTexts& texts, Airport& airport) {
  const std::string text1 = Cp437ToUtf8(texts.Text1);
  const std::size_t blank = text1.find(' ');
  airport.ident = text1.substr(0, blank);
  airport.name = blank == std::string::npos ? std::string() : text1.substr(blank + 1);
  if (!texts.Text2.empty()) airport.municipality = Cp437ToUtf8(texts.Text2);
}

// The airports' texts as AIRPORT.DAT gave them, made UTF-8 when an answer
// names the airport.
struct DatAirportTexts : AirportTextReader {
  void Read(std::size_t index, NavigationData& data) override {
    FillFromDat(texts[entries.empty() ? index : entries.at(index)], data.Record(index));
    data.airportRead[index] = true;
  }

  AirportTextTable texts;
  // The table entry of each airport; none when they are the same.
  std::vector<std::size_t> entries;
};

// AIRPORT.DAT's positions into `data`, the texts on demand.
void ReadAirportDat(std::string_view bytes, NavigationData& data) {
  AirportTable table = Take(ReadAirports(bytes, true, kNoRecordLimit));
  auto texts = std::make_shared<DatAirportTexts>();
  // The table's positions are kept where they are; the airports that are
  // records move up over those that are not.
  std::vector<double>& lat = table.Lat;
  std::vector<double>& lon = table.Lon;
  std::size_t kept = 0;
  bool skipped = false;
  for (std::size_t k = 0; k < lat.size(); ++k) {
    const AirportTexts t = table.Texts[k];
    // An empty line carries no record, only zero coordinates.
    if (t.Text1.empty() && t.Text2.empty() && lat[k] == 0 && lon[k] == 0) {
      if (!skipped) {
        for (std::size_t e = 0; e < k; ++e) texts->entries.push_back(e);
      }
      skipped = true;
      continue;
    }
    if (skipped) texts->entries.push_back(k);
    lat[kept] = lat[k];
    lon[kept] = -lon[k];  // the file counts west positive; negation is exact
    ++kept;
  }
  lat.resize(kept);
  lon.resize(kept);
  data.airportLat = std::move(lat);
  data.airportLon = std::move(lon);
  texts->texts = std::move(table.Texts);
  data.airportRead.assign(kept, false);
  data.airportTexts = std::move(texts);
}

}  // namespace

void NavigationData::AddAirport(Airport airport) {
  airportLat.push_back(airport.lat);
  airportLon.push_back(airport.lon);
  airportRead.push_back(true);
  Record(airportLat.size() - 1) = std::move(airport);
}

void NavigationData::ReadAirport(std::size_t index) {
  if (!airportTexts || airportRead.at(index)) return;
  airportTexts->Read(index, *this);
}

Airport& NavigationData::Record(std::size_t index) const {
  const double lat = airportLat.at(index);
  const double lon = airportLon.at(index);
  if (recordOf_.size() < airportLat.size()) recordOf_.resize(airportLat.size(), 0);
  std::uint32_t& place = recordOf_[index];
  if (place == 0) {
    if (records_.size() >= std::numeric_limits<std::uint32_t>::max()) {
      throw DataError("too many airports");
    }
    Airport& airport = records_.emplace_back();
    airport.lat = lat;
    airport.lon = lon;
    place = static_cast<std::uint32_t>(records_.size());
  }
  return records_[place - 1];
}

std::optional<DataLocation> FindNavigationData(const std::optional<std::string>& path,
                                               std::string& looked) {
  DataLocation where;
  if (path) {
    std::error_code ec;
    if (!fs::is_directory(*path, ec)) {
      if (fs::exists(*path, ec)) return DataLocation{*path, std::nullopt, std::nullopt};
      looked = *path + " (no such file or folder)";
      return std::nullopt;
    }
    where.database = FileInFolder(*path, kDatabaseFileName);
    if (!where.database) {
      where.vorDat = FileInFolder(*path, "VOR.DAT");
      where.airportDat = FileInFolder(*path, "AIRPORT.DAT");
    }
    looked = *path;
  } else {
    // The classic program's search: the current folder, then the data
    // folders of the environment and the installed share folder.
    const std::vector<DataFolder> folders = DataSearchFolders(ProcessDataEnvironment());
    where.database = FindDataFile(kDatabaseFileName, folders);
    if (!where.database) {
      where.vorDat = FindDataFile("VOR.DAT", folders);
      where.airportDat = FindDataFile("AIRPORT.DAT", folders);
    }
    looked = "the current folder";
    for (const DataFolder& folder : folders) looked += ", " + folder.path;
  }
  if (!where.database && !where.vorDat && !where.airportDat) {
    looked += " (no " + std::string(kDatabaseFileName) + ", VOR.DAT or AIRPORT.DAT)";
    return std::nullopt;
  }
  return where;
}

NavigationData LoadNavigationData(const DataLocation& where) {
  if (where.database) return LoadDatabase(*where.database);
  NavigationData data;
  if (where.vorDat) {
    data.stations = StationsFromVorDat(ReadFile(*where.vorDat));
    data.source = *where.vorDat;
  }
  if (where.airportDat) {
    ReadAirportDat(ReadFile(*where.airportDat), data);
    data.source += (data.source.empty() ? "" : ", ") + *where.airportDat;
  }
  return data;
}

NavigationData LoadDatabase(const std::string& path) {
  DatabaseReader db(path);
  NavigationData data;
  data.source = path;
  {
    const std::int64_t version = db.Number("PRAGMA user_version");
    if (version != kDatabaseVersion) {
      throw DataError(path + ": not a navigation database of version " +
                      std::to_string(kDatabaseVersion) + " (user_version " +
                      std::to_string(version) + ")");
    }
  }
  data.stations.reserve(static_cast<std::size_t>(db.Number("SELECT count(*) FROM stations")));
  const auto airports = static_cast<std::size_t>(db.Number("SELECT count(*) FROM airports"));
  data.airportLat.reserve(airports);
  data.airportLon.reserve(airports);
  {
    Statement st = db.Prepare(
        "SELECT id, ident, name, type, freq, mag_var, lat, lon FROM stations ORDER BY id");
    while (db.Step(st)) {
      sqlite3_stmt* row = st.get();
      Station s;
      const std::optional<std::string> ident = OptionalText(row, 1);
      const std::optional<std::string> name = OptionalText(row, 2);
      if (!ident || !name) db.BadRow("stations", sqlite3_column_int64(row, 0), "no ident or name");
      s.ident = *ident;
      s.name = *name;
      s.type = OptionalText(row, 3);
      s.freq = OptionalReal(row, 4);
      s.magVar = OptionalReal(row, 5);
      if (!ReadPosition(row, 6, s.lat, s.lon)) {
        db.BadRow("stations", sqlite3_column_int64(row, 0), "no position within range");
      }
      data.stations.push_back(std::move(s));
    }
  }
  // Where the data came from and of what date, for the briefing sheet's
  // footer; a database without the table still answers.
  if (db.Number("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'metadata'")) {
    Statement st = db.Prepare("SELECT key, value FROM metadata");
    while (db.Step(st)) {
      const std::optional<std::string> key = OptionalText(st.get(), 0);
      const std::optional<std::string> value = OptionalText(st.get(), 1);
      if (key && value) data.metadata[*key] = *value;
    }
  }
  auto texts = std::make_shared<DatabaseAirportTexts>(std::move(db));
  {
    Statement st = texts->db.Prepare("SELECT id, lat, lon FROM airports ORDER BY id");
    while (texts->db.Step(st)) {
      sqlite3_stmt* row = st.get();
      double lat = 0;
      double lon = 0;
      if (!ReadPosition(row, 1, lat, lon)) {
        texts->db.BadRow("airports", sqlite3_column_int64(row, 0), "no position within range");
      }
      texts->ids.push_back(sqlite3_column_int64(row, 0));
      data.airportLat.push_back(lat);
      data.airportLon.push_back(lon);
    }
  }
  texts->byId = texts->db.Prepare(
      "SELECT id, ident, name, municipality, state, type FROM airports WHERE id = ?");
  data.airportRead.assign(data.AirportCount(), false);
  data.airportTexts = std::move(texts);
  return data;
}

std::vector<Station> StationsFromVorDat(std::string_view bytes) {
  const std::vector<VorStation> vors = Take(ReadVorStations(bytes, true, kNoRecordLimit));
  std::vector<Station> stations;
  stations.reserve(vors.size());
  for (const VorStation& vor : vors) {
    // Only an empty line gives no ident: it carries no station.
    if (vor.Ident.empty()) continue;
    Station s;
    s.ident = Cp437ToUtf8(vor.Ident);
    s.name = Cp437ToUtf8(vor.Name);
    s.lat = vor.Lat;
    s.lon = -vor.Lon;
    stations.push_back(std::move(s));
  }
  return stations;
}

std::vector<Airport> AirportsFromAirportDat(std::string_view bytes) {
  NavigationData data;
  ReadAirportDat(bytes, data);
  std::vector<Airport> airports;
  airports.reserve(data.AirportCount());
  for (std::size_t i = 0; i < data.AirportCount(); ++i) {
    data.ReadAirport(i);
    airports.push_back(data.AirportAt(i));
  }
  return airports;
}

}  // namespace kalderun::locate
