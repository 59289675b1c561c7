// kalderun-navdata: reading the CSV sources (records, the header, numbers).
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "tool_result.h"

namespace kalderun::tool {

using CsvRecord = std::vector<std::string>;

// RFC 4180 records: fields separated by commas, optionally double-quoted
// ("" is a quote inside quotes; quoted fields may hold commas and line
// ends); records end at LF or CR LF. A UTF-8 byte order mark at the start
// is dropped. Empty lines are not records.
class CsvReader {
 public:
  explicit CsvReader(std::string_view bytes);
  // The next record, or nullopt at the end. An unterminated quote fails
  // (kExitInput): "line 7, column 3: unterminated quote", the line where its
  // record began and the field it opened.
  ToolResult<std::optional<CsvRecord>> Next();
  // The line on which the record last returned began (1-based).
  std::size_t RecordLine() const { return recordLine_; }
  // The bytes read so far.
  std::size_t Position() const { return pos_; }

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

  // The positions of the columns a file must have, each into its place;
  // the first missing one fails (kExitInput) naming the file and the
  // header's line.
  ToolResult<Done> Required(
      std::span<const std::pair<std::string_view, std::size_t*>> columns) const;
  std::optional<std::size_t> Optional(std::string_view name) const;
};

// A failure in a file, its name first: "airports.csv: line 7, ...".
inline ToolFailure InFile(std::string_view file, const ToolFailure& failure) {
  return ToolFailure{failure.code, std::string(file) + ": " + failure.reason};
}

// Reads the header record; no header fails (kExitInput) naming the file.
ToolResult<Header> ReadHeader(CsvReader& reader, std::string_view file);

// Calls fn for every remaining record. fn returns nothing, or a
// ToolResult<Done> whose failure ends the reading; a broken CSV or a
// failure of fn is given with the file's name first.
template <typename Fn>
ToolResult<Done> ForEachRecord(CsvReader& reader, std::string_view file, Fn&& fn) {
  while (true) {
    ToolResult<std::optional<CsvRecord>> record = reader.Next();
    if (!record) return InFile(file, record.error());
    if (!*record) return Done{};
    if constexpr (std::is_void_v<std::invoke_result_t<Fn&, const CsvRecord&>>) {
      fn(std::as_const(**record));
    } else {
      const ToolResult<Done> done = fn(std::as_const(**record));
      if (!done) return InFile(file, done.error());
    }
  }
}

}  // namespace kalderun::tool
