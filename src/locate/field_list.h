// The fields of the records a command lists (cells' cells, a pattern's
// waypoints and legs), each listed once for JSON and CSV as fields.h lists
// locate's: its key (inside the JSON object `group` when there is one), the
// forms it is written in, and how it is taken from the record. Its CSV
// column is its key, after its group's name and "_" ("cell_north").
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "locate/fields.h"
#include "locate/output.h"

namespace kalderun::locate {

// Where a listed field is written. A list may give uses of its own from
// kOwnUse up (a pattern's transit legs).
enum ListUse : unsigned {
  kInCsv = 1U,
  kInJson = 2U,
  kOwnUse = 4U,
};

template <typename Record>
struct ListField {
  std::string_view key;
  std::string_view group;  // the JSON object it stands in; empty for none
  unsigned uses;           // ListUse bits
  FieldValue (*take)(const Record& record);
};

// The CSV columns of the fields written in CSV.
template <typename Record, std::size_t N>
void CsvColumns(CsvRow& row, const std::array<ListField<Record>, N>& fields) {
  for (const ListField<Record>& field : fields) {
    if ((field.uses & kInCsv) == 0) continue;
    if (field.group.empty()) {
      row << field.key;
    } else {
      row << std::string(field.group) + "_" + std::string(field.key);
    }
  }
}

// The record's CSV fields (a null one empty).
template <typename Record, std::size_t N>
void CsvValues(CsvRow& row, const std::array<ListField<Record>, N>& fields, const Record& record) {
  for (const ListField<Record>& field : fields) {
    if ((field.uses & kInCsv) != 0) row << field.take(record).Text();
  }
}

// Empty CSV fields in the places of the list's columns (no record).
template <typename Record, std::size_t N>
void CsvEmpty(CsvRow& row, const std::array<ListField<Record>, N>& fields) {
  for (const ListField<Record>& field : fields) {
    if ((field.uses & kInCsv) != 0) row.Empty(1);
  }
}

// The record's fields for `use` into the JSON object `o` (whose text is
// `out`), a group's fields, which stand together in the list, in an
// object of their own.
template <typename Record, std::size_t N>
void JsonFields(JsonObject& o, std::string& out, const std::array<ListField<Record>, N>& fields,
                const Record& record, unsigned use = kInJson) {
  for (std::size_t k = 0; k < N;) {
    const ListField<Record>& field = fields[k];
    if ((field.uses & use) == 0) {
      ++k;
      continue;
    }
    if (field.group.empty()) {
      JsonValue(o.Key(field.key), field.take(record));
      ++k;
      continue;
    }
    o.Key(field.group);
    JsonObject group(out);
    for (; k < N && fields[k].group == field.group; ++k) {
      if ((fields[k].uses & use) != 0) JsonValue(group.Key(fields[k].key), fields[k].take(record));
    }
    group.Close();
  }
}

}  // namespace kalderun::locate
