/*
 * Turns the command-line arguments into one Options value or a usage failure, and holds the help
 * text. ParseOptions works in two stages: a scan driven by a table fills Options and some local
 * strings, then the rest derives the input paths and the row selection from those strings.
 * Deriving waits for the end of the scan because a default path depends on the input folder and a
 * region code on the country, whichever order they were typed in. Values that are lists are cut up
 * by SplitList before their pieces are checked.
 */
#include "options.h"

#include <algorithm>
#include <map>
#include <optional>

#include "calc/base.h"
#include "csv_reader.h"
#include "paths.h"
#include "pc/command_line.h"
#include "tool_result.h"

namespace kalderun::tool {

namespace {

// Gives every refusal made here the same exit code; the result converts to any ToolResult, so
// callers return it directly.
ToolFailure Usage(std::string why) {
  return {kExitUsage, std::move(why)};
}

// Cuts at each comma and keeps empty pieces, so that callers can refuse them: "IL,,WI" gives three
// items, "IL," gives two and an empty text gives one empty item.
std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // Without a further comma the length is huge and substr cuts it to the end of the text. After
    // a trailing comma start equals the size, which substr still accepts.
    items.emplace_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return items;
}

// Takes two latitudes and two longitudes, each pair in either order. "37,42,87.5,91.5" becomes
// {42, 37, -91.5, -87.5}: north, south, west and east edge.
ToolResult<GeoBox> ParseBox(const std::string& value) {
  const auto parts = SplitList(value);
  double v[4] = {0, 0, 0, 0};
  // The count is settled first, so the loop never indexes a missing piece; it stops at the first
  // piece that is not a number.
  bool ok = parts.size() == 4;
  for (std::size_t i = 0; ok && i < 4; ++i) {
    const auto number = ParseDecimal(parts[i]);
    ok = number.has_value();
    if (ok) v[i] = *number;
  }
  if (!ok) {
    return Usage("--box wants four numbers LAT1,LAT2,LON1,LON2, not \"" + value + "\"");
  }
  // Each pass checks one corner: latitude i and the longitude two places on. The limits themselves
  // are allowed.
  for (int i = 0; i < 2; ++i) {
    if (v[i] < 0 || v[i] > 90) {
      return Usage("--box latitudes are degrees north, 0 to 90");
    }
    if (v[2 + i] < 0 || v[2 + i] > 180) {
      return Usage("--box longitudes are degrees west of Greenwich as positive numbers, 0 to 180");
    }
  }
  // Typed west positive; kept east positive.
  return GeoBox{std::max(v[0], v[1]), std::min(v[0], v[1]), -std::max(v[2], v[3]),
                -std::min(v[2], v[3])};
}

// Maps short and full type names to the full ones. The match is exact, so an empty item or a
// capital letter is refused, and the set folds "small,small_airport" into one type.
ToolResult<std::set<std::string>> ParseTypes(const std::string& value) {
  static const std::map<std::string, std::string, std::less<>> kNames = {
      {"small", "small_airport"},    {"small_airport", "small_airport"},
      {"medium", "medium_airport"},  {"medium_airport", "medium_airport"},
      {"large", "large_airport"},    {"large_airport", "large_airport"},
      {"seaplane", "seaplane_base"}, {"seaplane_base", "seaplane_base"},
      {"heliport", "heliport"},      {"balloonport", "balloonport"},
      {"closed", "closed"},
  };
  std::set<std::string> types;
  for (const std::string& item : SplitList(value)) {
    if (item == "all") {
      // Takes the mapped values, not the keys, so the short names never reach the set. The loop
      // then goes on: "all,foo" is still refused for foo.
      for (const auto& [name, type] : kNames) types.insert(type);
      continue;
    }
    const auto it = kNames.find(item);
    if (it == kNames.end()) {
      return Usage("unknown airport type \"" + item +
                   "\" (small, medium, large, seaplane, heliport, balloonport, closed or all)");
    }
    types.insert(it->second);
  }
  return types;
}

// Tests the shape only: ten characters, dashes at indexes 4 and 7, digits elsewhere.
bool IsIsoDate(const std::string& text) {
  if (text.size() != 10) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? text[i] != '-' : (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

}  // namespace

ToolResult<Options> ParseOptions(const std::vector<std::string>& args) {
  Options options;
  std::string inputDir = ".";
  // Optional, so that an option left out differs from one given an empty value; the choices after
  // the scan depend on this.
  std::optional<std::string> navaids, airports, nasr, states, box, types;
  std::string country = "US";

  const OptionTable table = {
      Flag("--help", options.help).Or("-h"),
      Flag("--version", options.version).Or("-V"),
      Verbatim("--input", inputDir).Or("-i"),
      Verbatim("--navaids", navaids),
      Verbatim("--airports", airports),
      Verbatim("--nasr", nasr),
      Valued("--airports-date",
             [&options](const std::string& value) -> ValueTaken {
               options.airportsDate = value;
               if (!IsIsoDate(value))
                 return Refused("--airports-date wants a date such as 2026-08-07");
               return Done{};
             }),
      Flag("--dry-run", options.dryRun).Or("-n"),
      Flag("--progress", [&options] { options.progress = ProgressChoice::kOn; }),
      Flag("--no-progress", [&options] { options.progress = ProgressChoice::kOff; }),
      Verbatim("--output", options.outputDir).Or("-o"),
      Valued("--country",
             [&country](const std::string& value) -> ValueTaken {
               // Upper-cased before the check, so "us" is accepted and later comparisons with "US"
               // hold.
               country = UpperStr(value);
               if (country.size() != 2 || !std::all_of(country.begin(), country.end(), [](char c) {
                     return c >= 'A' && c <= 'Z';
                   })) {
                 return Refused("--country wants a two-letter code such as US");
               }
               return Done{};
             })
          .Or("-c"),
      Verbatim("--states", states).Or("-s"),
      Verbatim("--box", box).Or("-b"),
      Verbatim("--types", types).Or("-t"),
  };
  // No words: the rules refuse them.
  if (const Result<std::vector<std::string>> words =
          ScanOptions(args, table, {.words = Words::kNone, .namePrefix = "option "});
      !words) {
    return Usage(words.reason());
  }

  // A path given by its own option is used as typed; the input folder applies only to the
  // defaults.
  options.navaidsPath = navaids ? *navaids : PathIn(inputDir, "navaids.csv");
  options.airportsPath = airports ? *airports : PathIn(inputDir, "airports.csv");
  // Both paths are filled in either way, so these flags alone tell a typed path from a default.
  options.nasrGiven = nasr.has_value();
  options.navaidsGiven = navaids.has_value();
  options.nasrPath = nasr ? *nasr : PathIn(inputDir, "NAV_BASE.csv");

  Selection& selection = options.selection;
  // A box alone turns the contiguous default off, so --box without --states searches the whole
  // country.
  const bool contiguous =
      (!states && !box && country == "US") || (states && *states == "contiguous");
  if (contiguous) {
    if (country != "US") return Usage("--states contiguous is for the US only");
    selection = ContiguousUs();
  } else {
    selection.country = country;
    // For "all" the regions stay as Selection set them, leaving the country to decide.
    if (states && *states != "all") {
      std::set<std::string> regions;
      for (std::string code : SplitList(*states)) {
        code = UpperStr(code);
        if (code.empty() || !std::all_of(code.begin(), code.end(), [](char c) {
              return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
            })) {
          return Usage("--states wants codes such as IL,IN,WI, not \"" + *states + "\"");
        }
        // With country US, "il" and "US-IL" both end as "US-IL", and the set keeps one.
        regions.insert(code.starts_with(country + "-") ? code : country + "-" + code);
      }
      selection.regions = std::move(regions);
    }
  }
  // Must follow the choice above, since ContiguousUs() replaces the whole selection. The box is
  // added to those already there.
  if (box) {
    ToolResult<GeoBox> parsed = ParseBox(*box);
    if (!parsed) return parsed.error();
    selection.boxes.push_back(*parsed);
  }
  // Replaces whatever types the selection came with, so both branches above end with the same
  // default.
  if (types) {
    ToolResult<std::set<std::string>> parsed = ParseTypes(*types);
    if (!parsed) return parsed.error();
    selection.airportTypes = std::move(*parsed);
  } else {
    selection.airportTypes = DefaultAirportTypes();
  }
  return options;
}

// The defaults and type names in this text are written by hand; change them together with
// ParseOptions and ParseTypes. A closing parenthesis directly followed by a double quote would end
// the raw string early.
std::string HelpText() {
  return R"(Usage: kalderun-navdata [OPTION]...
Make VOR.DAT, AIRPORT.DAT and the navigation database navdata.sqlite for
kalderun from the FAA NASR navaid table NAV_BASE.csv (stations) and the
OurAirports file airports.csv; without a NASR table the stations come from
OurAirports' navaids.csv.

  -i, --input DIR       folder holding the input files (default .)
      --nasr FILE       the NASR navaid table (default DIR/NAV_BASE.csv, used
                        when it is there and --navaids is not given)
      --navaids FILE    the navaids file (default DIR/navaids.csv)
      --airports FILE   the airports file (default DIR/airports.csv)
      --airports-date DATE
                        the date of the OurAirports snapshot, YYYY-MM-DD, kept
                        in the database (default unknown)
  -o, --output DIR      folder to write the three files into (default .)
  -c, --country CODE    two-letter country code (default US)
  -s, --states LIST     regions to keep: codes such as IL,IN,WI; "all" for the
                        whole country; "contiguous" for the 48 contiguous
                        states and DC
  -b, --box LAT1,LAT2,LON1,LON2
                        keep only what lies in this box: degrees north and
                        degrees west of Greenwich as positive numbers, edges
                        included
  -t, --types LIST      airport types: small, medium, large, seaplane,
                        heliport, balloonport, closed or all
                        (default small,medium,large,seaplane)
  -n, --dry-run         print the summary and the changes, write nothing
      --progress        show how far the run is on standard error even when
                        it is not a terminal (plain lines, one a second)
      --no-progress     never show it. By default a run that takes more than
                        half a second shows one line on standard error while
                        it reads the airports and stores the rows, when
                        standard error is a terminal; it is taken away at
                        the end
  -h, --help            show this help and exit
  -V, --version         show the version and exit

Without --states and --box the US gives the contiguous United States, with
the Canadian and Mexican NASR stations inside its box; any other country is
taken whole. VOR.DAT holds the stations of type VOR, VOR/DME and VORTAC (NASR:
any status but SHUTDOWN). An airport's ident is its FAA local code where it
has one. Rows without a usable position (or a NASR station without a VOR
frequency), south of the equator, east of Greenwich or outside the region are
skipped and counted in the summary line; a station identifier longer than
three characters is refused and named. The changes against the files there
are printed on standard output.

To refresh the data kalderun finds from any folder, write it into your own
data folder (kalderun --data-path shows the folders it searches):
  kalderun-navdata --input DIR --nasr FILE --output ~/.local/share/kalderun

Exit codes: 0 done; 1 an input file unreadable, broken or lacking a column;
2 bad command line; 3 an output file (none is left half-written) or standard
output could not be written; 4 no station or no airport kept, or more than 65535 (nothing
is written); 5 the navdata.sqlite there is of a newer version or no database
(nothing is written).
)";
}

}  // namespace kalderun::tool
