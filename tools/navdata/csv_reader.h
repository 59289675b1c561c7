// kalderun-navdata: reading the CSV sources (records, the header, numbers).
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tool_error.h"

namespace kalderun::tool {

// RFC 4180 records: fields separated by commas, optionally double-quoted
// ("" is a quote inside quotes; quoted fields may hold commas and line
// ends); records end at LF or CR LF. A UTF-8 byte order mark at the start
// is dropped. Empty lines are not records.
class CsvReader {
 public:
  explicit CsvReader(std::string_view bytes);
  // The next record, or nullopt at the end. An unterminated quote throws
  // ToolError (kExitInput): "line 7, column 3: unterminated quote", the
  // line where its record began and the field it opened.
  std::optional<std::vector<std::string>> Next();
  // The line on which the record last returned began (1-based).
  std::size_t RecordLine() const { return recordLine_; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t recordLine_ = 0;
};

// A decimal number as the data write it ("42.3574", "-87.9", "+1e2"):
// the program's number rule, except that blanks may also follow the number
// and a digit is required, since an empty field or a lone point in a CSV
// means "no value", not 0. nullopt when empty, malformed or not finite.
std::optional<double> ParseDecimal(std::string_view text);

// The header line of a CSV file: column names to their positions.
struct Header {
  std::string file;
  std::map<std::string, std::size_t, std::less<>> index;
  std::size_t count = 0;
  std::size_t line = 1;  // the line it is on (blank lines may come first)

  // The position of a column; a missing one throws ToolError (kExitInput)
  // naming the file and the header's line.
  std::size_t Required(std::string_view name) const;
  std::optional<std::size_t> Optional(std::string_view name) const;
};

// Reads the header record; no header throws ToolError (kExitInput) naming
// the file.
Header ReadHeader(CsvReader& reader, std::string_view file);

// Calls fn for every remaining record; a broken CSV names the file.
template <typename Fn>
void ForEachRecord(CsvReader& reader, std::string_view file, Fn&& fn) {
  try {
    while (auto record = reader.Next()) fn(*record);
  } catch (const ToolError& error) {
    throw ToolError(error.code, std::string(file) + ": " + error.what());
  }
}

}  // namespace kalderun::tool
