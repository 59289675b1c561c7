/*
 * Splits CSV bytes into records, maps header names to positions and parses numbers. A CsvReader
 * moves forward only, so ReadHeader must take the first record before the data rows are read. The
 * reader holds a view of the bytes, which must outlive it, while the records it returns own their
 * text.
 */
#include "csv_reader.h"

#include <cmath>

#include "calc/base.h"

namespace kalderun::tool {

CsvReader::CsvReader(std::string_view bytes) : bytes_(bytes) {
  if (bytes_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

ToolResult<std::optional<CsvRecord>> CsvReader::Next() {
  const std::size_t size = bytes_.size();
  // Empty lines are not records.
  while (pos_ < size) {
    if (bytes_[pos_] == '\n') {
      ++pos_;
    } else if (bytes_[pos_] == '\r' && pos_ + 1 < size && bytes_[pos_ + 1] == '\n') {
      pos_ += 2;
    } else {
      break;
    }
    ++line_;
  }
  if (pos_ >= size) return std::optional<CsvRecord>();
  // Saved before parsing, because line breaks inside quoted fields move line_ on and errors should
  // name the line where the record began.
  recordLine_ = line_;

  CsvRecord fields;
  std::string field;
  while (true) {
    // A quote opens a quoted part only at the start of a field; further on it is ordinary text.
    if (pos_ < size && bytes_[pos_] == '"') {
      ++pos_;
      while (true) {
        if (pos_ >= size) {
          // The column is the number of the field, not of the character: a record of a,"b reports
          // column 2. The position is then at the end, so a further call would return nullopt.
          return ToolFailure{kExitInput, "line " + std::to_string(recordLine_) + ", column " +
                                             std::to_string(fields.size() + 1) +
                                             ": unterminated quote"};
        }
        const char c = bytes_[pos_++];
        if (c == '"') {
          // A doubled quote stands for one, so "a""b" gives a"b; a single one closes the quoted
          // part.
          if (pos_ < size && bytes_[pos_] == '"') {
            field += '"';
            ++pos_;
          } else {
            break;
          }
        } else {
          if (c == '\n') ++line_;
          field += c;
        }
      }
    }
    // Unquoted text (or whatever follows a closing quote) up to the delimiter.
    while (pos_ < size) {
      const char c = bytes_[pos_];
      if (c == ',' || c == '\n') break;
      // A CR without an LF after it is kept as part of the field.
      if (c == '\r' && pos_ + 1 < size && bytes_[pos_ + 1] == '\n') break;
      field += c;
      ++pos_;
    }
    fields.push_back(std::move(field));
    field.clear();
    // Going round again after a comma gives a trailing empty field: a, at the end of the input
    // yields two fields, the second empty.
    if (pos_ < size && bytes_[pos_] == ',') {
      ++pos_;
      continue;
    }
    if (pos_ < size) {
      pos_ += bytes_[pos_] == '\r' ? 2 : 1;
      ++line_;
    }
    return std::optional<CsvRecord>(std::move(fields));
  }
}

std::optional<double> ParseDecimal(std::string_view text) {
  // The program's own number rule, with blanks allowed after the number and
  // at least one digit required (a lone point is no position).
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  Real value = 0;
  if (text.find_first_of("0123456789") == std::string_view::npos || !ParseReal(text, value) ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

ToolResult<Done> Header::Required(
    std::span<const std::pair<std::string_view, std::size_t*>> columns) const {
  for (const auto& [name, position] : columns) {
    const auto it = index.find(name);
    if (it == index.end()) {
      return ToolFailure{kExitInput, file + ": line " + std::to_string(line) + ": no column \"" +
                                         std::string(name) + "\""};
    }
    *position = it->second;
  }
  return Done{};
}

std::optional<std::size_t> Header::Optional(std::string_view name) const {
  const auto it = index.find(name);
  if (it == index.end()) return std::nullopt;
  return it->second;
}

ToolResult<Header> ReadHeader(CsvReader& reader, std::string_view file) {
  Header header;
  header.file = std::string(file);
  ToolResult<std::optional<CsvRecord>> record = reader.Next();
  if (!record) return InFile(file, record.error());
  // names refers into record, so record must live as long as names is used.
  const std::optional<CsvRecord>& names = *record;
  if (!names) return ToolFailure{kExitInput, header.file + ": no header line"};
  header.count = names->size();
  header.line = reader.RecordLine();
  // For a column name that occurs twice, emplace keeps the first position, while count still
  // includes both.
  for (std::size_t i = 0; i < names->size(); ++i) header.index.emplace((*names)[i], i);
  return header;
}

}  // namespace kalderun::tool
