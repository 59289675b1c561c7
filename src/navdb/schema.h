// The navigation database navdata.sqlite: its file name, its schema version
// and its tables, the one description that kalderun-navdata writes by and
// every reader reads by. Readers name the columns they want (SelectSql and
// Statement::Column), never their positions.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kalderun::navdb {

// Beside VOR.DAT and AIRPORT.DAT.
inline constexpr std::string_view kFileName = "navdata.sqlite";
// PRAGMA user_version of the database this schema describes.
inline constexpr int kSchemaVersion = 1;

// The stations, in VOR.DAT line order (id = line number); positions in
// decimal degrees, east positive, exactly as the program reads that line.
namespace stations {
inline constexpr std::string_view kTable = "stations";
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kIdent = "ident";
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kType = "type";  // "VOR", "VOR/DME", "VORTAC"
inline constexpr std::string_view kFreq = "freq";  // MHz
inline constexpr std::string_view kChannel = "channel";
inline constexpr std::string_view kLat = "lat";
inline constexpr std::string_view kLon = "lon";
inline constexpr std::string_view kElevation = "elevation";  // feet
inline constexpr std::string_view kMagVar = "mag_var";       // degrees, east positive
inline constexpr std::string_view kMagVarYear = "mag_var_year";
inline constexpr std::string_view kState = "state";
inline constexpr std::string_view kCountry = "country";
inline constexpr std::string_view kStatus = "status";
inline constexpr std::string_view kPublicUse = "public_use";  // 1 or 0
inline constexpr std::string_view kSource = "source";         // "FAA NASR", "OurAirports"
}  // namespace stations

// The airports, in AIRPORT.DAT line order (id = line number).
namespace airports {
inline constexpr std::string_view kTable = "airports";
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kIdent = "ident";
inline constexpr std::string_view kLocalCode = "local_code";
inline constexpr std::string_view kIcaoCode = "icao_code";
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kMunicipality = "municipality";
inline constexpr std::string_view kState = "state";
inline constexpr std::string_view kType = "type";
inline constexpr std::string_view kLat = "lat";
inline constexpr std::string_view kLon = "lon";
inline constexpr std::string_view kElevation = "elevation";  // feet
}  // namespace airports

// Where the data came from: one text value per key.
namespace metadata {
inline constexpr std::string_view kTable = "metadata";
inline constexpr std::string_view kKey = "key";
inline constexpr std::string_view kValue = "value";
// The keys kalderun-navdata writes.
inline constexpr std::string_view kToolVersion = "tool_version";
inline constexpr std::string_view kCreated = "created";  // ISO 8601 UTC
inline constexpr std::string_view kStationsSource = "stations_source";
inline constexpr std::string_view kStationsCycle = "stations_cycle";
inline constexpr std::string_view kStationsSha256 = "stations_sha256";
inline constexpr std::string_view kAirportsSource = "airports_source";
inline constexpr std::string_view kAirportsSnapshot = "airports_snapshot";
inline constexpr std::string_view kAirportsSha256 = "airports_sha256";
// The DAT files written with the database, so that a reader can tell a
// folder that holds a mixed set.
inline constexpr std::string_view kVorDatSha256 = "vor_dat_sha256";
inline constexpr std::string_view kAirportDatSha256 = "airport_dat_sha256";
inline constexpr std::string_view kStationCount = "station_count";
inline constexpr std::string_view kAirportCount = "airport_count";
}  // namespace metadata

struct Column {
  std::string_view name;
  std::string_view declaration;  // type and constraints
};
struct Table {
  std::string_view name;
  std::span<const Column> columns;
};

// The tables with every column, in the order of their declaration.
const Table& StationsTable();
const Table& AirportsTable();
const Table& MetadataTable();

// The statements that make the tables and their indexes.
std::string SchemaSql();
// "INSERT INTO t (a, b) VALUES (:a, :b)" over every column of a table: each
// value is bound by its column's name.
std::string InsertSql(const Table& table);
// "SELECT a, b FROM t <tail>".
std::string SelectSql(std::string_view table, std::span<const std::string_view> columns,
                      std::string_view tail = {});

}  // namespace kalderun::navdb
