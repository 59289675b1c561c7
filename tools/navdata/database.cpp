#include "database.h"

#include <openssl/evp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "calc/dat_tables.h"
#include "tool_error.h"

namespace kalderun::tool {

namespace {

constexpr const char* kSchema = R"(
CREATE TABLE stations (
  id           INTEGER PRIMARY KEY,
  ident        TEXT NOT NULL,
  name         TEXT NOT NULL,
  type         TEXT NOT NULL,
  freq         REAL,
  channel      TEXT,
  lat          REAL NOT NULL,
  lon          REAL NOT NULL,
  elevation    REAL,
  mag_var      REAL,
  mag_var_year INTEGER,
  state        TEXT,
  country      TEXT NOT NULL,
  status       TEXT,
  public_use   INTEGER,
  source       TEXT NOT NULL
);
CREATE INDEX stations_ident ON stations(ident);

CREATE TABLE airports (
  id           INTEGER PRIMARY KEY,
  ident        TEXT NOT NULL,
  local_code   TEXT,
  icao_code    TEXT,
  name         TEXT NOT NULL,
  municipality TEXT,
  state        TEXT,
  type         TEXT NOT NULL,
  lat          REAL NOT NULL,
  lon          REAL NOT NULL,
  elevation    REAL
);
CREATE INDEX airports_ident ON airports(ident);
CREATE INDEX airports_local_code ON airports(local_code);

CREATE TABLE metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL);
)";

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

[[noreturn]] void Fail(sqlite3* db, int code, const std::string& what) {
  throw ToolError(code, what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

void Exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    Fail(db, kExitWrite, "cannot make the database");
  }
}

// One prepared statement, its values bound by position (1-based) and
// stepped once per row.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
      Fail(db, kExitWrite, "cannot make the database");
    }
    statement_.reset(statement);
  }

  void Bind(int at, const std::string& text) {
    Check(sqlite3_bind_text(statement_.get(), at, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
  }
  void Bind(int at, double value) { Check(sqlite3_bind_double(statement_.get(), at, value)); }
  void Bind(int at, int value) { Check(sqlite3_bind_int(statement_.get(), at, value)); }
  void Bind(int at, std::size_t value) {
    Check(sqlite3_bind_int64(statement_.get(), at, static_cast<sqlite3_int64>(value)));
  }
  template <typename T>
  void Bind(int at, const std::optional<T>& value) {
    if (value) {
      Bind(at, *value);
    } else {
      Check(sqlite3_bind_null(statement_.get(), at));
    }
  }

  // Binds the values to ?1, ?2, ... in order and runs the statement.
  template <typename... T>
  void Insert(const T&... values) {
    int at = 0;
    (Bind(++at, values), ...);
    Step();
  }

 private:
  // Runs the statement with the values bound, then clears them.
  void Step() {
    if (sqlite3_step(statement_.get()) != SQLITE_DONE) {
      Fail(db_, kExitWrite, "cannot make the database");
    }
    sqlite3_reset(statement_.get());
    sqlite3_clear_bindings(statement_.get());
  }

  void Check(int result) {
    if (result != SQLITE_OK) Fail(db_, kExitWrite, "cannot make the database");
  }
  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement_;
};

// The lines of a DAT file as the program reads them.
template <typename Fn>
void ForEachDatLine(const std::string& bytes, Fn&& fn) {
  DosTextReader reader(bytes);
  while (!reader.AtEnd()) fn(reader.ReadLine());
}

}  // namespace

std::string BuildDatabase(const Conversion& conversion, const DatabaseInfo& info) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open(":memory:", &raw);
  const Db db(raw);
  if (opened != SQLITE_OK) Fail(raw, kExitWrite, "cannot make the database");
  Exec(db.get(), "BEGIN");
  Exec(db.get(), kSchema);

  Statement station(
      db.get(),
      "INSERT INTO stations (id, ident, name, type, freq, channel, lat, lon, "
      "elevation, mag_var, mag_var_year, state, country, status, public_use, source) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)");
  std::size_t line = 0;
  ForEachDatLine(conversion.vor.bytes, [&](const std::string& text) {
    const VorStation read = ParseVorLine(text);
    const StationRecord& r = conversion.stations.at(line);
    ++line;
    station.Insert(line, r.ident, r.name, r.type, r.freq, r.channel, read.Lat,
                   read.Lon + 0.0,  // no negative zero
                   r.elevation, r.mag_var, r.mag_var_year, r.state, r.country, r.status,
                   r.public_use, r.source);
  });

  Statement airport(db.get(),
                    "INSERT INTO airports (id, ident, local_code, icao_code, name, municipality, "
                    "state, type, lat, lon, elevation) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
  line = 0;
  ForEachDatLine(conversion.airports.bytes, [&](const std::string& text) {
    const kalderun::AirportLine read = ParseAirportLine(text);
    const AirportRecord& r = conversion.airport_records.at(line);
    ++line;
    airport.Insert(line, r.ident, r.local_code, r.icao_code, r.name, r.municipality, r.state,
                   r.type, read.Lat, read.Lon + 0.0, r.elevation);
  });

  Statement metadata(db.get(), "INSERT INTO metadata (key, value) VALUES (?1, ?2)");
  const std::pair<const char*, std::string> values[] = {
      {"tool_version", info.tool_version},
      {"created", info.created},
      {"stations_source", info.stations_source},
      {"stations_cycle", info.stations_cycle},
      {"stations_sha256", info.stations_sha256},
      {"airports_source", info.airports_source},
      {"airports_snapshot", info.airports_snapshot},
      {"airports_sha256", info.airports_sha256},
      {"vor_dat_sha256", info.vor_dat_sha256},
      {"airport_dat_sha256", info.airport_dat_sha256},
      {"station_count", std::to_string(conversion.stations.size())},
      {"airport_count", std::to_string(conversion.airport_records.size())},
  };
  for (const auto& [key, value] : values) {
    metadata.Insert(std::string(key), value);
  }
  Exec(db.get(), ("PRAGMA user_version = " + std::to_string(kDatabaseVersion)).c_str());
  Exec(db.get(), "COMMIT");

  sqlite3_int64 size = 0;
  unsigned char* image = sqlite3_serialize(db.get(), "main", &size, 0);
  if (image == nullptr) Fail(db.get(), kExitWrite, "cannot make the database");
  std::string bytes(reinterpret_cast<const char*>(image), static_cast<std::size_t>(size));
  sqlite3_free(image);
  return bytes;
}

std::optional<int> DatabaseVersion(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
    return std::nullopt;
  }
  const std::string what = path + " is there and cannot be read as a navigation database";
  // SQLite takes a file shorter than its header (a lone line end) for an
  // empty database; every database begins with this header string.
  {
    static constexpr char kMagic[] = "SQLite format 3";  // and its NUL
    char head[sizeof kMagic] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    const std::size_t got = file ? std::fread(head, 1, sizeof head, file) : 0;
    if (file) std::fclose(file);
    if (file && (got != sizeof head || std::memcmp(head, kMagic, sizeof head) != 0)) {
      throw ToolError(kExitRefused, what + ": file is not a database");
    }
  }
  // Reading a database in WAL mode makes its log and the log's index when
  // they are not there; they are removed again once it is closed (declared
  // before the handle), so that a dry run writes nothing.
  struct RemoveMade {
    std::vector<std::string> paths;
    ~RemoveMade() {
      for (const std::string& made : paths) ::unlink(made.c_str());
    }
  } made;
  for (const char* suffix : {"-wal", "-shm"}) {
    if (::lstat((path + suffix).c_str(), &st) != 0) made.paths.push_back(path + suffix);
  }
  // The version, or nullopt with the database's message when it cannot be
  // read that way.
  const auto read = [&](int flags, std::string& why) -> std::optional<int> {
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    const Db db(raw);
    sqlite3_stmt* raw_statement = nullptr;
    if (opened == SQLITE_OK) {
      sqlite3_busy_timeout(db.get(), 5000);  // another writer's short transaction
      sqlite3_prepare_v2(db.get(), "PRAGMA user_version", -1, &raw_statement, nullptr);
    }
    const std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement(raw_statement);
    if (statement && sqlite3_step(statement.get()) == SQLITE_ROW) {
      return sqlite3_column_int(statement.get(), 0);
    }
    why = db ? sqlite3_errmsg(db.get()) : "out of memory";
    return std::nullopt;
  };
  std::string why;
  std::optional<int> version = read(SQLITE_OPEN_READONLY, why);
  // A hot journal (a writer that died mid-transaction) can only be rolled
  // back by a connection that may write: SQLite then puts the database back
  // as it was before that transaction, which is the recovery it documents.
  if (!version && ::lstat((path + "-journal").c_str(), &st) == 0) {
    made.paths.clear();
    version = read(SQLITE_OPEN_READWRITE, why);
  }
  if (!version) throw ToolError(kExitRefused, what + ": " + why);
  return version;
}

void RemoveOldLogs(const std::string& path) {
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    const std::string log = path + suffix;
    if (::unlink(log.c_str()) != 0 && errno != ENOENT) {
      const int number = errno;
      throw ToolError(kExitWrite, "cannot remove " + log +
                                      " (the old database's log, which SQLite would apply to "
                                      "the new one): " +
                                      std::strerror(number));
    }
  }
}

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw ToolError(kExitInput, "cannot compute a SHA-256 checksum");
  }
  std::string hex;
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

}  // namespace kalderun::tool
