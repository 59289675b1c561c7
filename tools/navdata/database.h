// kalderun-navdata: the navigation database (SQLite) beside the DAT files.
#pragma once

#include <optional>
#include <string>

#include "convert.h"
#include "pc/progress_meter.h"
#include "tool_result.h"

namespace kalderun::tool {

// The metadata table's values beside the counts.
struct DatabaseInfo {
  std::string toolVersion;
  std::string created;  // ISO 8601 UTC
  std::string stationsSource;
  std::string stationsCycle;
  std::string stationsSha256;
  std::string airportsSource;
  std::string airportsSnapshot;
  std::string airportsSha256;
  // The DAT files written with the database, so that a reader can tell a
  // folder that holds a mixed set.
  std::string vorDatSha256;
  std::string airportDatSha256;
};

// The bytes of the database file: the stations and airports in VOR.DAT and
// AIRPORT.DAT line order (id = line number), their positions exactly as
// the program's own parsers read those lines back (longitude east
// positive), and the metadata. Built in one transaction in memory. Fails
// (kExitWrite) when SQLite does. `progress`, when given, is told of the rows
// as they are stored.
ToolResult<std::string> BuildDatabase(const Conversion& conversion, const DatabaseInfo& info,
                                      ProgressMeter* progress = nullptr);

// The user_version of the database at path; nullopt when there is no file
// there (or an empty one). Fails (kExitRefused) for a file that is not a
// SQLite database.
ToolResult<std::optional<int>> DatabaseVersion(const std::string& path);

// Removes the files SQLite keeps beside the database at path (its rollback
// journal, its write-ahead log and the log's index) once a new file has
// replaced it: they belong to the old database, and SQLite would lay the
// old pages over the new file. Fails (kExitWrite).
ToolResult<Done> RemoveOldLogs(const std::string& path);

}  // namespace kalderun::tool
