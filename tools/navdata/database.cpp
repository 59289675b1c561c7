#include "database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/dat_tables.h"
#include "calc/result.h"
#include "navdb/database.h"
#include "navdb/schema.h"
#include "navdb/sha256.h"
#include "pc/posix_files.h"
#include "tool_error.h"

namespace kalderun::tool {

namespace {

// A step of making the database, or its failure as ToolError (kExitWrite).
template <typename T>
T Made(Result<T> result) {
  if (!result) throw ToolError(kExitWrite, "cannot make the database: " + result.reason());
  return std::move(*result);
}

// The lines of a DAT file as the program reads them.
template <typename Fn>
void ForEachDatLine(const std::string& bytes, Fn&& fn) {
  DosTextReader reader(bytes);
  while (!reader.AtEnd()) fn(reader.ReadLine());
}

}  // namespace

std::string BuildDatabase(const Conversion& conversion, const DatabaseInfo& info) {
  namespace st = navdb::stations;
  namespace ap = navdb::airports;
  namespace md = navdb::metadata;
  const navdb::Connection db = Made(navdb::Connection::OpenInMemory());
  Made(db.Execute("BEGIN"));
  Made(db.Execute(navdb::SchemaSql()));

  navdb::Statement station = Made(db.Prepare(navdb::InsertSql(navdb::StationsTable())));
  std::size_t line = 0;
  ForEachDatLine(conversion.vor.bytes, [&](const std::string& text) {
    const VorStation read = ParseVorLine(text);
    const StationRecord& r = conversion.stations.at(line);
    ++line;
    station.Bind(st::kId, line);
    station.Bind(st::kIdent, r.ident);
    station.Bind(st::kName, r.name);
    station.Bind(st::kType, r.type);
    station.Bind(st::kFreq, r.freq);
    station.Bind(st::kChannel, r.channel);
    station.Bind(st::kLat, read.lat);
    station.Bind(st::kLon, read.lon + 0.0);  // east positive; no negative zero
    station.Bind(st::kElevation, r.elevation);
    station.Bind(st::kMagVar, r.magVar);
    station.Bind(st::kMagVarYear, r.magVarYear);
    station.Bind(st::kState, r.state);
    station.Bind(st::kCountry, r.country);
    station.Bind(st::kStatus, r.status);
    station.Bind(st::kPublicUse, r.publicUse);
    station.Bind(st::kSource, r.source);
    Made(station.Run());
  });

  navdb::Statement airport = Made(db.Prepare(navdb::InsertSql(navdb::AirportsTable())));
  line = 0;
  ForEachDatLine(conversion.airports.bytes, [&](const std::string& text) {
    const kalderun::AirportLine read = ParseAirportLine(text);
    const AirportRecord& r = conversion.airportRecords.at(line);
    ++line;
    airport.Bind(ap::kId, line);
    airport.Bind(ap::kIdent, r.ident);
    airport.Bind(ap::kLocalCode, r.localCode);
    airport.Bind(ap::kIcaoCode, r.icaoCode);
    airport.Bind(ap::kName, r.name);
    airport.Bind(ap::kMunicipality, r.municipality);
    airport.Bind(ap::kState, r.state);
    airport.Bind(ap::kType, r.type);
    airport.Bind(ap::kLat, read.lat);
    airport.Bind(ap::kLon, read.lon + 0.0);
    airport.Bind(ap::kElevation, r.elevation);
    Made(airport.Run());
  });

  const std::pair<std::string_view, std::string> values[] = {
      {md::kToolVersion, info.toolVersion},
      {md::kCreated, info.created},
      {md::kStationsSource, info.stationsSource},
      {md::kStationsCycle, info.stationsCycle},
      {md::kStationsSha256, info.stationsSha256},
      {md::kAirportsSource, info.airportsSource},
      {md::kAirportsSnapshot, info.airportsSnapshot},
      {md::kAirportsSha256, info.airportsSha256},
      {md::kVorDatSha256, info.vorDatSha256},
      {md::kAirportDatSha256, info.airportDatSha256},
      {md::kStationCount, std::to_string(conversion.stations.size())},
      {md::kAirportCount, std::to_string(conversion.airportRecords.size())},
  };
  Made(navdb::WriteMetadata(db, values));
  Made(db.SetSchemaVersion(navdb::kSchemaVersion));
  Made(db.Execute("COMMIT"));
  return Made(db.Image());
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
    const FileRead head = ReadRegularFile(path, sizeof kMagic);
    if (head.openError == 0 && head.contents.bytes != std::string_view(kMagic, sizeof kMagic)) {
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
  for (const std::string_view suffix : {navdb::kWalSuffix, navdb::kShmSuffix}) {
    const std::string log = path + std::string(suffix);
    if (::lstat(log.c_str(), &st) != 0) made.paths.push_back(log);
  }
  // The version, or nullopt with the database's message when it cannot be
  // read that way.
  const auto read = [&](bool writable, std::string& why) -> std::optional<int> {
    Result<navdb::Connection> db = writable ? navdb::Connection::OpenForWriting(path)
                                            : navdb::Connection::OpenForReading(path);
    if (!db) {
      why = db.reason();
      return std::nullopt;
    }
    const Result<std::int64_t> version = db->SchemaVersion();
    if (!version) {
      why = version.reason();
      return std::nullopt;
    }
    return static_cast<int>(*version);
  };
  std::string why;
  std::optional<int> version = read(false, why);
  // A hot journal (a writer that died mid-transaction) can only be rolled
  // back by a connection that may write: SQLite then puts the database back
  // as it was before that transaction, which is the recovery it documents.
  if (!version && ::lstat((path + std::string(navdb::kJournalSuffix)).c_str(), &st) == 0) {
    made.paths.clear();
    version = read(true, why);
  }
  if (!version) throw ToolError(kExitRefused, what + ": " + why);
  return version;
}

void RemoveOldLogs(const std::string& path) {
  for (const std::string_view suffix :
       {navdb::kJournalSuffix, navdb::kWalSuffix, navdb::kShmSuffix}) {
    const std::string log = path + std::string(suffix);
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
  Result<std::string> sum = navdb::Sha256Hex(bytes);
  if (!sum) throw ToolError(kExitInput, sum.reason());
  return std::move(*sum);
}

}  // namespace kalderun::tool
