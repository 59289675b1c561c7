#include "locate/locate_data.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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

#include "calc/base.h"
#include "calc/cp437.h"
#include "calc/dat_tables.h"
#include "calc/result.h"
#include "pc/data_path.h"

namespace kalderun::locate {

namespace fs = std::filesystem;

namespace {

// The SHA-256 of bytes, in lower-case hex.
std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw DataError("cannot compute a SHA-256 checksum");
  }
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

// Opens a data file without waiting (a FIFO would block the open for
// good) and only when it is a regular file, as the classic loaders take
// them. Throws DataError.
int OpenDataFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw DataError(path + ": cannot open: " + std::strerror(errno));
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    throw DataError(path + ": not a regular file");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// The first kMaxFileBytes of a data file, and whether they are all of it.
struct FileBytes {
  std::string bytes;
  bool complete = true;
};

FileBytes ReadFile(const std::string& path) {
  const int fd = OpenDataFile(path);
  struct stat status {};
  FileBytes file;
  std::string& bytes = file.bytes;
  // Room for the whole file at once; a file that grows meanwhile is read on,
  // up to one byte past the bound.
  if (::fstat(fd, &status) == 0 && status.st_size > 0) {
    bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(status.st_size), kMaxFileBytes) +
                 1);
  }
  std::size_t size = 0;
  int error = 0;
  while (size <= kMaxFileBytes) {
    if (size == bytes.size()) bytes.resize(std::min(bytes.size() + (1 << 16), kMaxFileBytes + 1));
    const ssize_t n = ::read(fd, bytes.data() + size, bytes.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (error != 0) throw DataError(path + ": cannot read");
  file.complete = size <= kMaxFileBytes;
  bytes.resize(std::min(size, kMaxFileBytes));
  return file;
}

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementCloser {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

// How long a reader waits for another connection's write to end.
constexpr int kBusyMilliseconds = 5000;

class DatabaseReader {
 public:
  explicit DatabaseReader(const std::string& path) : path_(path) {
    // A relative name is made to start with "./" so that it can never be
    // taken for a "file:" URI.
    const std::string name = (path.empty() || path[0] == '/') ? path : "./" + path;
    // One connection on one thread: no locking and no memory statistics
    // (each costs a mutex on every allocation).
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Open(name, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    // A database in WAL mode needs its shared-memory file (-shm) to be read,
    // which a read-only folder cannot take. Without a log beside it (-wal)
    // nothing can have been written to it that the file does not hold, and
    // with the folder read-only no writer can start one: it is read as
    // immutable.
    if (sqlite3_exec(db_.get(), "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr) !=
            SQLITE_OK &&
        ((sqlite3_extended_errcode(db_.get()) & 0xFF) == SQLITE_CANTOPEN ||
         (sqlite3_extended_errcode(db_.get()) & 0xFF) == SQLITE_READONLY) &&
        ::access((path + "-wal").c_str(), F_OK) != 0 &&
        ::access(fs::path(name).parent_path().c_str(), W_OK) != 0) {
      Open(ImmutableUri(name), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI);
    }
  }

  void Open(const std::string& name, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) Fail();
    // Another writer's short transaction is waited for, not taken for a
    // broken database.
    sqlite3_busy_timeout(db_.get(), kBusyMilliseconds);
    // Pages mapped rather than read one call at a time.
    sqlite3_exec(db_.get(), "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
  }

  // A "file:" URI for a path, every byte but the unreserved ones and '/'
  // percent-encoded, that opens the file as immutable.
  static std::string ImmutableUri(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char ch : path) {
      const auto c = static_cast<unsigned char>(ch);
      if (std::isalnum(c) != 0 || std::strchr("-._~/", ch) != nullptr) {
        uri += ch;
      } else {
        uri += '%';
        uri += kHex[c >> 4];
        uri += kHex[c & 15];
      }
    }
    return uri + "?immutable=1";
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

// Column 0 of a row read in id order: a whole number, and none twice (a
// table made by hand may lack its primary key); `last` is the one before.
void CheckId(const DatabaseReader& db, const char* table, sqlite3_stmt* row,
             std::optional<std::int64_t>& last) {
  const std::int64_t id = sqlite3_column_int64(row, 0);
  if (sqlite3_column_type(row, 0) != SQLITE_INTEGER) db.BadRow(table, id, "id not a whole number");
  if (last && *last == id) db.BadRow(table, id, "id given twice");
  last = id;
}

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
void ReadAirportDat(std::string_view bytes, NavigationData& data, bool complete = true) {
  AirportTable table = Take(ReadAirports(bytes, complete, kNoRecordLimit));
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
    lon[kept] = lon[k];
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
      // Only a regular file (or a link to one) is data: SQLite would wait
      // for good on a FIFO.
      if (fs::is_regular_file(*path, ec)) return DataLocation{*path, std::nullopt, std::nullopt};
      looked = *path + (fs::exists(*path, ec) ? " (not a regular file or folder)"
                                              : " (no such file or folder)");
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

std::optional<std::string> MixedSetWarning(const std::string& path) {
  std::string mixed;
  try {
    DatabaseReader db(path);
    Statement st = db.Prepare(
        "SELECT key, value FROM metadata WHERE key IN ('vor_dat_sha256', 'airport_dat_sha256')");
    const std::string folder = fs::path(path).parent_path().string();
    while (db.Step(st)) {
      const std::optional<std::string> key = OptionalText(st.get(), 0);
      const std::optional<std::string> sum = OptionalText(st.get(), 1);
      if (!key || !sum) continue;
      const char* name = *key == "vor_dat_sha256" ? "VOR.DAT" : "AIRPORT.DAT";
      const std::optional<std::string> dat = FileInFolder(folder.empty() ? "." : folder, name);
      if (!dat) continue;
      const FileBytes file = ReadFile(*dat);
      if (!file.complete || Sha256Hex(file.bytes) != *sum) {
        mixed += std::string(mixed.empty() ? "" : " and ") + name;
      }
    }
  } catch (const DataError&) {
    return std::nullopt;  // an older database, or one that LoadDatabase refuses
  }
  if (mixed.empty()) return std::nullopt;
  return "warning: " + mixed + " beside " + path +
         " is not what was written with it: the folder holds a mixed set (a kalderun-navdata run "
         "was cut short, or two ran at once); the next run of kalderun-navdata puts it right";
}

NavigationData LoadNavigationData(const DataLocation& where) {
  if (where.database) return LoadDatabase(*where.database);
  NavigationData data;
  if (where.vorDat) {
    const FileBytes file = ReadFile(*where.vorDat);
    data.stations = StationsFromVorDat(file.bytes, file.complete);
    data.source = *where.vorDat;
  }
  if (where.airportDat) {
    const FileBytes file = ReadFile(*where.airportDat);
    ReadAirportDat(file.bytes, data, file.complete);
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
    std::optional<std::int64_t> last;
    while (db.Step(st)) {
      sqlite3_stmt* row = st.get();
      const std::int64_t id = sqlite3_column_int64(row, 0);
      CheckId(db, "stations", row, last);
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
        db.BadRow("stations", id, "no position within range");
      }
      // A VOR's frequency lies in the band 108 to 118 MHz.
      if (s.freq && !(*s.freq >= 108 && *s.freq <= 118)) {
        db.BadRow("stations", id, "freq beyond 108 to 118 MHz");
      }
      if (s.magVar && !(std::fabs(*s.magVar) <= 180)) {
        db.BadRow("stations", id, "mag_var beyond -180 to 180 degrees");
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
    std::optional<std::int64_t> last;
    while (texts->db.Step(st)) {
      sqlite3_stmt* row = st.get();
      CheckId(texts->db, "airports", row, last);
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

std::vector<Station> StationsFromVorDat(std::string_view bytes, bool complete) {
  const std::vector<VorStation> vors = Take(ReadVorStations(bytes, complete, kNoRecordLimit));
  std::vector<Station> stations;
  stations.reserve(vors.size());
  for (const VorStation& vor : vors) {
    // Only an empty line gives no ident: it carries no station.
    if (vor.Ident.empty()) continue;
    Station s;
    s.ident = Cp437ToUtf8(vor.Ident);
    s.name = Cp437ToUtf8(vor.Name);
    s.lat = vor.Lat;
    s.lon = vor.Lon;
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
