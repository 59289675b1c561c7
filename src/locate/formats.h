// Every --format the commands take, in one table: its name, the kind of
// writer it goes to (lines, a map file, pages), the value that writer takes,
// the extension of a file written in it and its media type. It is the only place a format
// is named; the option's reader, its refusal and the usage texts take the
// names from it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "briefing/briefing_document.h"
#include "output/map_writer.h"

namespace kalderun::locate {

// The formats written as lines: a record or a block per answer.
enum class Format { kText, kJson, kCsv };

enum class FormatKind {
  kLines,  // text, JSON Lines, CSV
  kMap,    // a map or avionics file (output::MapWriter)
  kPage,   // the briefing sheet (briefing::Document)
};

struct OutputFormat {
  std::string_view name;  // as --format takes it
  FormatKind kind;
  // Format for kLines, output::MapFormat for kMap, briefing::PageFormat for kPage.
  std::variant<Format, output::MapFormat, briefing::PageFormat> value;
  std::string_view extension;  // of a file written in it, without the point
  std::string_view mediaType;  // its Internet media type, as kalderun serve sends it

  Format Lines() const { return std::get<Format>(value); }
  output::MapFormat Map() const { return std::get<output::MapFormat>(value); }
  briefing::PageFormat Page() const { return std::get<briefing::PageFormat>(value); }
  bool Is(FormatKind k) const { return kind == k; }
};

// In the order the usage texts list them; the first is the default.
inline constexpr std::array<OutputFormat, 11> kFormats{{
    {"text", FormatKind::kLines, Format::kText, "txt", "text/plain; charset=utf-8"},
    {"json", FormatKind::kLines, Format::kJson, "jsonl", "application/x-ndjson"},
    {"csv", FormatKind::kLines, Format::kCsv, "csv", "text/csv; charset=utf-8"},
    {"geojson", FormatKind::kMap, output::MapFormat::kGeoJson, "geojson", "application/geo+json"},
    {"kml", FormatKind::kMap, output::MapFormat::kKml, "kml",
     "application/vnd.google-earth.kml+xml"},
    {"gpx", FormatKind::kMap, output::MapFormat::kGpx, "gpx", "application/gpx+xml"},
    {"fpl", FormatKind::kMap, output::MapFormat::kFpl, "fpl", "application/xml"},
    {"foreflight", FormatKind::kMap, output::MapFormat::kForeFlight, "csv",
     "text/csv; charset=utf-8"},
    {"pdf", FormatKind::kPage, briefing::PageFormat::kPdf, "pdf", "application/pdf"},
    {"svg", FormatKind::kPage, briefing::PageFormat::kSvg, "svg", "image/svg+xml"},
    {"png", FormatKind::kPage, briefing::PageFormat::kPng, "png", "image/png"},
}};

// The name of the format whose row holds `value` (FormatName(briefing::
// PageFormat::kPdf) is "pdf").
template <class Value>
constexpr std::string_view FormatName(Value value) {
  for (const OutputFormat& format : kFormats) {
    const Value* held = std::get_if<Value>(&format.value);
    if (held != nullptr && *held == value) return format.name;
  }
  return {};
}

// The row of a --format name; nullptr for none.
const OutputFormat* FindFormat(std::string_view name);

// True for the formats --output takes: the pages (a file each) and the
// route formats a unit takes in parts (gpx, fpl).
bool TakesOutputFolder(const OutputFormat& format);

// The names of the table's formats that `keep` keeps, joined: `between`
// between them and `last` before the last ("text, json or csv"; with "|"
// twice "text|json|csv").
std::string FormatNames(std::string_view between, std::string_view last,
                        bool (*keep)(const OutputFormat&) = nullptr);

}  // namespace kalderun::locate
