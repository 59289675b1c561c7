// kalderun locate's database reader over rows of any type and value: the
// input is split at line ends into fields, seven a station (ident, name,
// type, freq, mag_var, lat, lon) after a first line of airport fields
// (ident, name, municipality, lat, lon); a field is bound as an integer,
// a real, NULL (empty) or text (anything else, any bytes). The database is
// read or refused with a reason, never otherwise; what it answers, in
// every format, holds no control byte in text and CSV, and the JSON is
// JSON (no nan or inf).
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "calc/base.h"
#include "fuzz_support.h"
#include "locate/locate_data.h"
#include "locate/locator.h"
#include "locate/output.h"
#include "locate_fixtures.h"

using namespace kalderun;
using namespace kalderun::locate;

namespace {

std::vector<std::string> Fields(std::string_view bytes) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (start <= bytes.size() && fields.size() < 64) {
    const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
    fields.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

void Bind(sqlite3_stmt* st, int at, const std::string& field) {
  char* end = nullptr;
  if (field.empty()) {
    sqlite3_bind_null(st, at);
    return;
  }
  const long long whole = std::strtoll(field.c_str(), &end, 10);
  if (*end == '\0') {
    sqlite3_bind_int64(st, at, whole);
    return;
  }
  const double real = std::strtod(field.c_str(), &end);
  if (*end == '\0') {
    sqlite3_bind_double(st, at, real);
    return;
  }
  sqlite3_bind_text(st, at, field.data(), static_cast<int>(field.size()), SQLITE_TRANSIENT);
}

void Insert(sqlite3* db, const char* sql, const std::vector<std::string>& fields, std::size_t from,
            int count, int id) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  sqlite3_bind_int(st, 1, id);
  for (int k = 0; k < count; ++k) {
    const std::size_t at = from + static_cast<std::size_t>(k);
    Bind(st, k + 2, at < fields.size() ? fields[at] : std::string());
  }
  sqlite3_step(st);
  sqlite3_finalize(st);
}

// No control character (C0, DEL, C1) but the line ends.
bool Clean(std::string text) {
  std::erase(text, '\n');
  return !HasControls(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string kPath = "/tmp/fuzz_database_rows." + std::to_string(::getpid());
  ::unlink(kPath.c_str());
  locate::test::WriteDatabase(kPath, NavigationData{});
  const std::vector<std::string> fields =
      Fields(std::string_view(reinterpret_cast<const char*>(data), size));
  sqlite3* db = nullptr;
  sqlite3_open(kPath.c_str(), &db);
  Insert(db,
         "INSERT INTO airports (id, ident, name, municipality, lat, lon, type) "
         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'small_airport')",
         fields, 0, 5, 1);
  int id = 0;
  for (std::size_t from = 5; from < fields.size(); from += 7) {
    Insert(db,
           "INSERT INTO stations (id, ident, name, type, freq, mag_var, lat, lon, country, "
           "source) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'US', 'fuzz')",
           fields, from, 7, ++id);
  }
  sqlite3_close(db);

  Result<NavigationData> loaded = LoadDatabase(kPath);
  if (!loaded) return 0;
  LocateSettings settings;
  settings.radius = 20000;  // every airport
  const Locator locator(std::move(*loaded), settings);
  Outcome outcome;
  outcome.input = "41.5 -88.2";
  Result<Answer> answer = locator.Locate(41.5, -88.2);
  if (!answer) return 0;  // an airport's texts that break the schema, read on demand
  outcome.answer = std::move(*answer);
  for (const Format format : {Format::kText, Format::kCsv, Format::kJson}) {
    std::string out;
    AppendOutcome(format, outcome, locator.Settings(), out);
    if (format == Format::kJson) {
      // Not JSON when a number is written as nan or inf.
      FUZZ_CHECK(nlohmann::json::accept(out));
    } else {
      FUZZ_CHECK(Clean(out));
    }
  }
  return 0;
}
