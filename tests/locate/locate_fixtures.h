// Small navigation databases for the locate tests, written with the schema
// the data tool writes, and a few helpers shared by the tests.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "locate/locate_data.h"
#include "locate/locator.h"
#include "support/navigation_data.h"
#include "support/temp_dir.h"

namespace kalderun::locate::test {

// Writes `data` as navdata.sqlite rows (ids from 1 in vector order) into a
// new database at `path`, with the given user_version.
void WriteDatabase(const std::string& path, const NavigationData& data, int userVersion = 1);

// Runs one statement on an existing database (for damaging a fixture).
void ExecuteSql(const std::string& path, const std::string& sql);

// Stations around Joliet with their magnetic variation, and a few airports:
// enough for fixes, choices and the outputs.
NavigationData JolietData();

// The records of VOR.DAT and AIRPORT.DAT contents, as locate reads them.
NavigationData FromDat(std::string_view vorDat, std::string_view airportDat);

// The airports among measured candidates that the airport rule lists (not
// farther than the radius), nearest first (the earlier on equal
// distances), at most `most` of them: the reference the locator's answer
// is held to. A distance that is not a number is none within the radius.
std::vector<Reach> SelectAirports(std::vector<Reach> candidates, double radius,
                                  std::optional<std::size_t> most);

// Each line of JSON Lines output, parsed.
std::vector<nlohmann::json> JsonLines(const std::string& out);

// A CSV line's fields (quotes as RFC 4180 writes them; a line end is left
// out).
std::vector<std::string> CsvFields(const std::string& line);

// What a run of the command gave: its exit code and both outputs.
struct RunOutput {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs a bash command in `folder` with $KALDERUN set to the built binary,
// its standard error kept in the file `errFile`.
RunOutput RunShell(const std::string& folder, const std::string& command,
                   const std::string& errFile);
// The same, standard error kept in folder/stderr.
RunOutput RunInFolder(const std::string& folder, const std::string& command);

// Runs the command in-process with standard input read from `inputPath`,
// its outputs caught in files of `dir` (stdout, stderr).
RunOutput RunLocateIn(const kalderun::test::TempDir& dir, const std::vector<std::string>& args,
                      const std::string& inputPath);

}  // namespace kalderun::locate::test
