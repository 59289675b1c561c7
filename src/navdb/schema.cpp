/*
 * Holds the column lists of the three tables and builds every SQL text from them, so that the
 * CREATE, INSERT and SELECT statements agree on names. SchemaSql joins the table and index
 * statements, InsertSql names each parameter after its column, which is what Statement::Bind looks
 * up, and SelectSql lists just the columns asked for. A column added to a list therefore reaches
 * both the schema and the inserts, and its writer must bind it or it is stored as NULL.
 */
#include "navdb/schema.h"

namespace kalderun::navdb {

namespace {

namespace st = stations;
constexpr Column kStationColumns[] = {
    {st::kId, "INTEGER PRIMARY KEY"},
    {st::kIdent, "TEXT NOT NULL"},
    {st::kName, "TEXT NOT NULL"},
    {st::kType, "TEXT NOT NULL"},
    {st::kFreq, "REAL"},
    {st::kChannel, "TEXT"},
    {st::kLat, "REAL NOT NULL"},
    {st::kLon, "REAL NOT NULL"},
    {st::kElevation, "REAL"},
    {st::kMagVar, "REAL"},
    {st::kMagVarYear, "INTEGER"},
    {st::kState, "TEXT"},
    {st::kCountry, "TEXT NOT NULL"},
    {st::kStatus, "TEXT"},
    {st::kPublicUse, "INTEGER"},
    {st::kSource, "TEXT NOT NULL"},
};

namespace ap = airports;
constexpr Column kAirportColumns[] = {
    {ap::kId, "INTEGER PRIMARY KEY"},
    {ap::kIdent, "TEXT NOT NULL"},
    {ap::kLocalCode, "TEXT"},
    {ap::kIcaoCode, "TEXT"},
    {ap::kName, "TEXT NOT NULL"},
    {ap::kMunicipality, "TEXT"},
    {ap::kState, "TEXT"},
    {ap::kType, "TEXT NOT NULL"},
    {ap::kLat, "REAL NOT NULL"},
    {ap::kLon, "REAL NOT NULL"},
    {ap::kElevation, "REAL"},
};

constexpr Column kMetadataColumns[] = {
    {metadata::kKey, "TEXT PRIMARY KEY"},
    {metadata::kValue, "TEXT NOT NULL"},
};

// A Table only views its column array, which must live as long as it does; here both are static.
const Table kStations{st::kTable, kStationColumns};
const Table kAirports{ap::kTable, kAirportColumns};
const Table kMetadata{metadata::kTable, kMetadataColumns};

// Indexes of one column each: name, table, column.
struct Index {
  std::string_view name;
  std::string_view table;
  std::string_view column;
};
constexpr Index kIndexes[] = {
    {"stations_ident", st::kTable, st::kIdent},
    {"airports_ident", ap::kTable, ap::kIdent},
    {"airports_local_code", ap::kTable, ap::kLocalCode},
};

// A table's statement: one column a line, names aligned (`wide`), or all
// on one line. The text is what sqlite_schema keeps, so it stays as the
// databases already written have it.
std::string CreateTable(const Table& table, bool wide) {
  std::string sql = "CREATE TABLE " + std::string(table.name) + " (";
  bool first = true;
  for (const Column& column : table.columns) {
    if (!first) sql += wide ? "," : ", ";
    first = false;
    if (wide) {
      sql += "\n  ";
      sql += column.name;
      // Pads the name to 13 characters: "lat" gets 10 spaces and "mag_var_year" gets 1. A name of
      // 13 or more still gets one space, so it never runs into its type.
      sql.append(column.name.size() < 13 ? 13 - column.name.size() : 1, ' ');
    } else {
      sql += column.name;
      sql += ' ';
    }
    sql += column.declaration;
  }
  return sql + (wide ? "\n);\n" : ");\n");
}

std::string CreateIndexes(std::string_view table) {
  std::string sql;
  for (const Index& index : kIndexes) {
    if (index.table != table) continue;
    sql += "CREATE INDEX " + std::string(index.name) + " ON " + std::string(index.table) + "(" +
           std::string(index.column) + ");\n";
  }
  return sql;
}

}  // namespace

const Table& StationsTable() {
  return kStations;
}
const Table& AirportsTable() {
  return kAirports;
}
const Table& MetadataTable() {
  return kMetadata;
}

std::string SchemaSql() {
  std::string sql;
  for (const Table* table : {&kStations, &kAirports}) {
    // The indexes follow their own table, which must exist before CREATE INDEX runs.
    sql += CreateTable(*table, true) + CreateIndexes(table->name) + "\n";
  }
  return sql + CreateTable(kMetadata, false);
}

std::string InsertSql(const Table& table) {
  std::string names;
  std::string values;
  // Both lists grow together, so names and parameters stay in step. For the metadata table this
  // gives "(key, value) VALUES (:key, :value)".
  for (const Column& column : table.columns) {
    if (!names.empty()) {
      names += ", ";
      values += ", ";
    }
    names += column.name;
    values += ':';
    values += column.name;
  }
  return "INSERT INTO " + std::string(table.name) + " (" + names + ") VALUES (" + values + ")";
}

std::string SelectSql(std::string_view table, std::span<const std::string_view> columns,
                      std::string_view tail) {
  // Names and tail are inserted without quoting, so a value belongs in a parameter within the
  // tail, bound after Prepare. An empty column list gives SQL that does not compile.
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += columns[i];
  }
  sql += " FROM ";
  sql += table;
  if (!tail.empty()) {
    sql += ' ';
    sql += tail;
  }
  return sql;
}

}  // namespace kalderun::navdb
