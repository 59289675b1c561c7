/*
 * Turns a finished conversion into the bytes of a SQLite database and deals with the database file
 * already at the destination. Each line of the DAT texts is paired by its number with the
 * conversion's record at the same place: positions come from the text, the other columns from the
 * record. A writing run first asks for the old file's schema version, so that a newer one can be
 * refused, then builds the image in memory. Once that image has replaced the file, the old one's
 * logs are removed.
 */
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
#include "tool_result.h"

namespace kalderun::tool {

namespace {

// The database's bytes, or SQLite's reason.
Result<std::string> MakeDatabase(const Conversion& conversion, const DatabaseInfo& info,
                                 ProgressMeter* progress) {
  namespace st = navdb::stations;
  namespace ap = navdb::airports;
  namespace md = navdb::metadata;
  const Result<navdb::Connection> opened = navdb::Connection::OpenInMemory();
  if (!opened) return opened.error();
  const navdb::Connection& db = *opened;
  // BEGIN runs first, so the tables are made in the same transaction as the rows. An early return
  // below never commits, and the in-memory database goes with its connection.
  for (const std::string& sql : {std::string("BEGIN"), navdb::SchemaSql()}) {
    if (const Result<Done> done = db.Execute(sql); !done) return done.error();
  }

  long long stored = 0;
  if (progress) {
    // The total covers both tables, because the one counter runs on through both loops.
    progress->Begin(
        "storing stations and airports",
        static_cast<long long>(conversion.stations.size() + conversion.airportRecords.size()));
  }
  Result<navdb::Statement> station = db.Prepare(navdb::InsertSql(navdb::StationsTable()));
  if (!station) return station.error();
  DosTextReader vorLines(conversion.vor.bytes);
  for (std::size_t line = 1; !vorLines.AtEnd(); ++line) {
    // Positions exactly as the program reads the line back.
    const VorStation read = ParseVorLine(vorLines.ReadLine());
    const StationRecord& r = conversion.stations.at(line - 1);
    station->Bind(st::kId, line);
    station->Bind(st::kIdent, r.ident);
    station->Bind(st::kName, r.name);
    station->Bind(st::kType, r.type);
    station->Bind(st::kFreq, r.freq);
    station->Bind(st::kChannel, r.channel);
    station->Bind(st::kLat, read.lat);
    station->Bind(st::kLon, read.lon + 0.0);  // east positive; no negative zero
    station->Bind(st::kElevation, r.elevation);
    station->Bind(st::kMagVar, r.magVar);
    station->Bind(st::kMagVarYear, r.magVarYear);
    station->Bind(st::kState, r.state);
    station->Bind(st::kCountry, r.country);
    station->Bind(st::kStatus, r.status);
    station->Bind(st::kPublicUse, r.publicUse);
    station->Bind(st::kSource, r.source);
    if (const Result<Done> done = station->Run(); !done) return done.error();
    if (progress) progress->Step(++stored);
  }

  Result<navdb::Statement> airport = db.Prepare(navdb::InsertSql(navdb::AirportsTable()));
  if (!airport) return airport.error();
  DosTextReader airportLines(conversion.airports.bytes);
  for (std::size_t line = 1; !airportLines.AtEnd(); ++line) {
    const kalderun::AirportLine read = ParseAirportLine(airportLines.ReadLine());
    const AirportRecord& r = conversion.airportRecords.at(line - 1);
    airport->Bind(ap::kId, line);
    airport->Bind(ap::kIdent, r.ident);
    airport->Bind(ap::kLocalCode, r.localCode);
    airport->Bind(ap::kIcaoCode, r.icaoCode);
    airport->Bind(ap::kName, r.name);
    airport->Bind(ap::kMunicipality, r.municipality);
    airport->Bind(ap::kState, r.state);
    airport->Bind(ap::kType, r.type);
    airport->Bind(ap::kLat, read.lat);
    // A longitude of zero may be read back as -0.0; adding 0.0 makes it +0.0 and leaves other
    // values as they are.
    airport->Bind(ap::kLon, read.lon + 0.0);
    airport->Bind(ap::kElevation, r.elevation);
    if (const Result<Done> done = airport->Run(); !done) return done.error();
    // The count carries on from the stations: after 998 of them the first airport reports 999.
    if (progress) progress->Step(++stored);
  }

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
  if (const Result<Done> done = navdb::WriteMetadata(db, values); !done) return done.error();
  // This is the number DatabaseVersion reads back on a later run, where one above kSchemaVersion
  // stops the tool from overwriting the file.
  if (const Result<Done> done = db.SetSchemaVersion(navdb::kSchemaVersion); !done) {
    return done.error();
  }
  // The image is taken only after the commit, so that it holds a finished transaction.
  if (const Result<Done> done = db.Execute("COMMIT"); !done) return done.error();
  return db.Image();
}

}  // namespace

ToolResult<std::string> BuildDatabase(const Conversion& conversion, const DatabaseInfo& info,
                                      ProgressMeter* progress) {
  Result<std::string> image = MakeDatabase(conversion, info, progress);
  // WriteFolder calls this before it writes a file, so a failure here leaves the folder's old
  // files in place.
  if (!image) return ToolFailure{kExitWrite, "cannot make the database: " + image.reason()};
  return std::move(*image);
}

ToolResult<std::optional<int>> DatabaseVersion(const std::string& path) {
  struct stat st {};
  // A path that cannot be examined, or is not a regular file, also counts as having no version.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
    return std::optional<int>();
  }
  const std::string what = path + " is there and cannot be read as a navigation database";
  // SQLite takes a file shorter than its header (a lone line end) for an
  // empty database; every database begins with this header string.
  {
    // sizeof counts the closing NUL, so 15 characters and the NUL make the 16 bytes compared.
    static constexpr char kMagic[] = "SQLite format 3";  // and its NUL
    const FileRead head = ReadRegularFile(path, sizeof kMagic);
    // A file that cannot be opened passes this test, so that the reason reported is the one from
    // the attempt to read it below.
    if (head.openError == 0 && head.contents.bytes != std::string_view(kMagic, sizeof kMagic)) {
      return ToolFailure{kExitRefused, what + ": file is not a database"};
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
    // This has to be noted before the database is opened: a log that is there already may hold
    // committed data and must stay.
    if (::lstat(log.c_str(), &st) != 0) made.paths.push_back(log);
  }
  // The version, or nullopt with the database's message when it cannot be
  // read that way.
  const auto read = [&](bool writable, std::string& why) -> std::optional<int> {
    // The connection lives only for this call, so it is closed before a second attempt opens the
    // file and before the destructor of made removes the logs.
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
    // SQLite keeps user_version as a signed 32-bit number, so the cast loses nothing.
    return static_cast<int>(*version);
  };
  std::string why;
  std::optional<int> version = read(false, why);
  // A hot journal (a writer that died mid-transaction) can only be rolled
  // back by a connection that may write: SQLite then puts the database back
  // as it was before that transaction, which is the recovery it documents.
  if (!version && ::lstat((path + std::string(navdb::kJournalSuffix)).c_str(), &st) == 0) {
    // A connection that may write can leave committed pages in a log, so nothing is removed on
    // return from here on.
    made.paths.clear();
    // If this attempt fails too, its message replaces the first one in the refusal.
    version = read(true, why);
  }
  if (!version) return ToolFailure{kExitRefused, what + ": " + why};
  return version;
}

ToolResult<Done> RemoveOldLogs(const std::string& path) {
  for (const std::string_view suffix :
       {navdb::kJournalSuffix, navdb::kWalSuffix, navdb::kShmSuffix}) {
    const std::string log = path + std::string(suffix);
    // A missing log is the usual case and no failure.
    if (::unlink(log.c_str()) != 0 && errno != ENOENT) {
      // errno is saved first, since building the message allocates and may change it.
      const int number = errno;
      return ToolFailure{kExitWrite, "cannot remove " + log +
                                         " (the old database's log, which SQLite would apply to "
                                         "the new one): " +
                                         std::strerror(number)};
    }
  }
  return Done{};
}

}  // namespace kalderun::tool
