/*
 * Turns command-line words into checked settings and holds the help text of the locate command.
 * Parsing has two stages: tables of rows check and store one option's value at a time, then
 * functions that see the complete set refuse options that do not fit together. The rows write
 * through references into the caller's structs, so those structs must outlive the tables. Failures
 * come back as values carrying the text for the user, and ParseLocateOptions returns at the first
 * one it meets. The distance model and the date reach the locate settings only after the scan has
 * succeeded.
 */
#include "locate/options.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <string_view>
#include <utility>

#include "calc/base.h"
#include "calc/search_area.h"
#include "calc/waypoint_name.h"

namespace kalderun::locate {

// Accepts digits only, over the whole text: from_chars takes no blank, no plus sign and, for an
// unsigned type, no minus sign, and it reports an overflow through ec. A false result does not
// mean that value is untouched: "12x" stores 12 and then fails because ptr stops at the x. Callers
// must not use value after a refusal.
bool WholeNumber(const std::string& text, std::size_t& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

bool NonNegative(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  // The fixed format leaves exponents unread, so "1e3" stops at the e and fails the ptr == end
  // test. from_chars does accept "inf" and "nan", which is why the result is also tested with
  // isfinite. As in WholeNumber, value may have been written even when the text is refused.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  // A minus sign is refused even on a zero: "-0" would be shown as "-0 NM".
  return !text.empty() && text.front() != '-' && ec == std::errc() && ptr == end &&
         std::isfinite(value) && value >= 0;
}

// Needs the complete set of options, because --output may stand before or after the --format it
// depends on. The test is on the format finally chosen, and without --output any format passes.
Result<Done> SheetOptionsAgree(const SharedOptions& shared) {
  if (shared.outputDir && !TakesOutputFolder(shared.format)) {
    // The pages first, then the route formats.
    return Failure{
        "--output is for --format " +
        FormatNames(", ", ", ", [](const OutputFormat& f) { return f.Is(FormatKind::kPage); }) +
        ", " + FormatNames(", ", " or ", [](const OutputFormat& f) {
          // Map formats are listed only if they pass the same TakesOutputFolder test as the
          // condition above, so the message does not suggest a map format that would be refused in
          // turn.
          return f.Is(FormatKind::kMap) && TakesOutputFolder(f);
        })};
  }
  return Done{};
}

// The clock is read at each call without a date, so two calls around midnight UTC can differ.
// ParseLocateOptions calls this once and keeps the result, which gives all answers of a run the
// same day for the magnetic model.
CalendarDate RunDate(const SharedOptions& shared) {
  return shared.date.value_or(DateOfUnixTime(static_cast<long long>(std::time(nullptr))));
}

namespace {

constexpr std::string_view kPositiveReach = "a decimal number greater than 0, such as 20 or 2.5";

}  // namespace

// Parses into a local first, so `into` keeps its former state on a refusal and an empty optional
// still means that the option was not given. NonNegative lets "0" through, and the extra
// comparison refuses it here. `what` is the phrase that tells the user which values are expected.
ValueTaken PositiveNumber(const std::string& text, std::optional<double>& into,
                          std::string_view what) {
  double x = 0;
  if (!NonNegative(text, x) || x <= 0) return Expected(std::string(what));
  into = x;
  return Done{};
}

// The handlers capture `shared` by reference and store into it when they are called, not when the
// table is built. The table must therefore not be used after that struct is gone. --progress and
// --no-progress set the same field, so whichever is handled later decides.
OptionTable SharedOptionRows(SharedOptions& shared) {
  return {
      Flag("--help", shared.help).Or("-h"),
      Flag("--progress", [&shared] { shared.progress = ProgressChoice::kOn; }),
      Flag("--no-progress", [&shared] { shared.progress = ProgressChoice::kOff; }),
      Flag("--wgs84", shared.model.wgs84),
      Valued("--units",
             [&shared](const std::string& value) -> ValueTaken {
               // Upper-casing first makes the unit's case irrelevant: "km", "Km" and "KM" all
               // choose kilometres. Only the model's unit changes here; distances given by other
               // options are not converted.
               const std::string unit = UpperStr(value);
               if (unit == "NM") {
                 shared.model.units = kNauticalMiles;
               } else if (unit == "SM") {
                 shared.model.units = kStatuteMiles;
               } else if (unit == "KM") {
                 shared.model.units = kKilometres;
               } else {
                 return Expected("nm, sm or km");
               }
               return Done{};
             }),
      Valued("--format",
             [&shared](const std::string& value) -> ValueTaken {
               // An unknown name gives nullptr, which must be caught before the copy below
               // dereferences it. The refusal lists the names from the format table itself, so it
               // follows that table when a format is added.
               const OutputFormat* format = FindFormat(value);
               if (format == nullptr) return Expected(FormatNames(", ", " or "));
               shared.format = *format;  // the last --format given holds
               return Done{};
             }),
      Valued("--paper",
             [&shared](const std::string& value) -> ValueTaken {
               // Both names are checked before the flag is set, because a4 can hold only two
               // states and any other paper would otherwise pass as letter.
               const std::string paper = UpperStr(value);
               if (paper != "LETTER" && paper != "A4") return Expected("letter or a4");
               shared.a4 = paper == "A4";
               return Done{};
             }),
      Valued("--output",
             [&shared](const std::string& value) -> ValueTaken {
               // SheetOptionsAgree looks only at whether outputDir holds a value, so an empty name
               // would count as a folder given. It is refused here, before it is stored.
               if (value.empty()) return Expected("a folder");
               shared.outputDir = value;
               return Done{};
             }),
      Valued("--sortie",
             [&shared](const std::string& value) -> ValueTaken {
               // Stored in capitals before the check, so "2b" is tested and kept as "2B". A
               // refused ID stays in the field, and the refusal returned below is what stops it
               // from being used.
               shared.sortie = UpperStr(value);
               if (!ValidSortie(shared.sortie))
                 return Expected("one or two letters or digits, such as A or 2B");
               return Done{};
             }),
      Valued("--date",
             [&shared](const std::string& value) -> ValueTaken {
               // A date that does not parse leaves shared.date empty, which is also how "not
               // given" looks to RunDate. Without the refusal on the next line, a mistyped date
               // would silently become today.
               shared.date = ParseIsoDate(value);
               if (!shared.date) return Expected("a date YYYY-MM-DD, such as 2027-01-03");
               return Done{};
             }),
      Verbatim("--data", shared.data),
  };
}

// These rows check each value alone; which options may stand together is left to AreaOptionsAgree.
// Radius and width stay optionals so that it can tell a missing option from a given one. Unlike
// the --radius of ParseLocateOptions, which accepts 0, this one must be greater than 0.
OptionTable AreaOptionRows(AreaOptions& area) {
  return {
      Valued("--radius",
             [&area](const std::string& value) {
               return PositiveNumber(value, area.radius, kPositiveReach);
             }),
      Valued("--width",
             [&area](const std::string& value) {
               return PositiveNumber(value, area.width, kPositiveReach);
             }),
      Verbatim("--route", area.route),
      Verbatim("--area", area.area),
      Flag("--quarters", area.quarters),
  };
}

// The order of the checks matters, since each relies on those before it. Once the first two have
// passed, exactly one of radius, route and area is set. The later ones then tie width to route and
// target words to radius, which the final reach check depends on.
Result<Done> AreaOptionsAgree(const AreaOptions& area, const std::vector<std::string>& words,
                              const SharedOptions& shared) {
  // Width is not counted, as it only qualifies a route. With --width 2 alone the count is 0 and
  // the user is told that no area was given, not that --width lacks its route.
  const int kinds = (area.radius ? 1 : 0) + (area.route ? 1 : 0) + (area.area ? 1 : 0);
  if (kinds == 0) {
    return Failure{"no area: give --radius and a target, --route and --width, or --area"};
  }
  if (kinds > 1) return Failure{"one area at a time: --radius, --route or --area"};
  if (area.route && !area.width) {
    return Failure{"--route needs --width (the half-width each side)"};
  }
  if (area.width && !area.route) return Failure{"--width is for --route"};
  if (area.radius && words.empty()) {
    return Failure{"--radius needs the circle's centre (a target)"};
  }
  // Reached with exactly one kind set, so no radius means a route or an area, and those bring
  // their own positions. Words left over would otherwise be ignored without a sign.
  if (!area.radius && !words.empty()) {
    return Failure{"a target is for --radius; --route and --area take none"};
  }
  // Said as the answer would say it, with the area.
  const double unitsPerDegree = shared.model.units.unitsPerDegree;
  if (area.radius || area.width) {
    // Radius and width cannot both be set by now: a width needs a route, and a route excludes a
    // radius. The figure is passed in the chosen unit together with that unit's count per degree,
    // so --units must already have been scanned.
    const Result<Done> reach = area.radius ? AreaReach(*area.radius, unitsPerDegree, "radius")
                                           : AreaReach(*area.width, unitsPerDegree, "width");
    if (!reach) {
      // The area is named by the target's words for a circle and by the route's text for a width.
      // Dereferencing area.route is sound because a width without a route was refused above.
      return Failure{reach.reason() + " (area \"" +
                     (area.radius ? JoinedWords(words) : *area.route) + "\")"};
    }
  }
  return Done{};
}

// Rows for the shared options and for locate's own are scanned as one table, so they may be mixed
// in any order. The rows refer to the local `options`, which is returned only after every check
// has passed; values stored by a refused option are dropped with it.
Result<LocateOptions> ParseLocateOptions(const std::vector<std::string>& args) {
  LocateOptions options;
  LocateSettings& settings = options.settings;
  const OptionTable own = {
      Valued("--radius",
             [&settings](const std::string& value) -> ValueTaken {
               // Written straight over the default of 25, which stays when the option is absent.
               // Zero is allowed, and no unit is attached yet.
               if (!NonNegative(value, settings.radius)) {
                 return Expected("a decimal number, 0 or more, such as 25 or 2.5");
               }
               return Done{};
             }),
      Valued("--stations",
             [&settings](const std::string& value) -> ValueTaken {
               // The number lands in settings.stations before its upper limit is tested, so an
               // excessive count is held there briefly and only the refusal keeps it out of a run.
               // Zero is accepted.
               if (!WholeNumber(value, settings.stations) || settings.stations > kMostStations) {
                 return Expected("a whole number, at most " + std::to_string(kMostStations));
               }
               return Done{};
             }),
      Valued("--airports",
             [&settings](const std::string& value) -> ValueTaken {
               // Goes through a local because settings.airports is an optional: unset means every
               // airport within the radius, while 0 is a real limit that lists none.
               std::size_t most = 0;
               if (!WholeNumber(value, most)) return Expected("a whole number");
               settings.airports = most;
               return Done{};
             }),
      Valued("--jobs",
             [&options](const std::string& value) -> ValueTaken {
               std::size_t jobs = 0;
               // Zero is refused as well as too many, so a count given by the user is at least one
               // thread. options.jobs is assigned only after both limits hold.
               if (!WholeNumber(value, jobs) || jobs < 1 || jobs > kMostJobs) {
                 return Expected("a whole number from 1 to " + std::to_string(kMostJobs));
               }
               options.jobs = jobs;
               return Done{};
             }),
      Verbatim("--input", options.input),
  };
  Result<std::vector<std::string>> words =
      ScanOptions(args, JoinRows({SharedOptionRows(options.shared), own}));
  if (!words) return words.error();
  options.words = std::move(*words);
  if (Result<Done> agree = SheetOptionsAgree(options.shared); !agree) return agree.error();
  // Copied after the scan because --units and --wgs84 may come after other options. For "--radius
  // 10 --units km" the radius is stored as plain 10 and becomes 10 km once the model is set here;
  // nothing is converted.
  options.settings.model = options.shared.model;
  options.settings.date = RunDate(options.shared);
  // TargetText gives nothing for no words or a lone "-", so "--input FILE -" is accepted, while
  // "--input FILE ORD 309B" is refused.
  if (options.input && TargetText(options)) return Failure{"a target and --input together"};
  return options;
}

// Puts one blank between words, so ORD 309B typed as two words and "ORD 309B" typed in quotes give
// the same text. Blanks inside a quoted word are kept, and no words give an empty string.
std::string JoinedWords(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += ' ';
    text += words[i];
  }
  return text;
}

// No value means that the targets are to be read line by line. Only a "-" standing alone counts as
// that request: the words "-" and "5" give the target "- 5". A single empty word also counts as a
// target, with empty text.
std::optional<std::string> TargetText(const LocateOptions& options) {
  const std::vector<std::string>& words = options.words;
  if (words.empty() || (words.size() == 1 && words[0] == "-")) return std::nullopt;
  return JoinedWords(words);
}

std::string LocateHelp() {
  // The raw literal ends only at its own closing delimiter, so the quotes, backslashes and
  // parentheses in the examples need no escaping. It is split once to insert the names from the
  // format table. Other figures are typed by hand: the defaults of 25 and 3 repeat those in
  // LocateSettings and must be changed together with them.
  return R"help(Usage: kalderun locate [OPTION]... [TARGET]

Names the sectional chart, 15-minute grid cell and quarter of a target and
gives its distance and bearing from the nearest VOR stations and the
airports within a radius, without the interactive screen.

TARGET is the command line's words joined by blanks. Without TARGET, or
with "-", targets are read from standard input (or --input FILE), one per
line; blank lines and lines starting with "#" are skipped. Read from a
terminal, end the targets with Ctrl-D.

A target is
  a position     41.6667 -87.8333        decimal degrees, north and east positive
                 "41.5, -87.3"           a comma between them
                 41.5N 87.3W             hemisphere letters after...
                 N41.5 W87.3             ...or before, in either order:
                 87.3W 41.5N
                 "41°40'N 87°50'W"       degrees, minutes, seconds
                 "41d40'00\"N 087d50'W"  d ' " for the signs
                 41:40:00N 087:50:00W    colons between the components
                 41-52-41.2000N 087-37-47.3000W
                                         FAA: degrees-minutes-seconds with
                                         hyphens, the hemisphere letter needed
                 4152N08738W             ICAO and NOTAM: degrees and minutes,
                 415241N0873747W         or with seconds, in fixed digits
                 "N41 52.687 W087 37.788"
                 "41 52.687N 087 37.788W"
                                         degrees and decimal minutes (GPS,
                                         EFB, beacon alerts): written apart,
                                         each coordinate needs its letter
                 4152N8738W 4152N/08738W 41.878113N87.629799W
                                         run together
                 4152.687,N,08737.788,W  NMEA fields, or a whole $GPGGA,
                                         $GPRMC or $GPGLL sentence (checksum
                                         checked; no fix is refused)
                 4152.69N/08737.79W>     APRS, with or without the symbol
                 "41d52m41.2s N 87d37m47.3s W"
                 "41.878113 deg N 87.629799 deg W"
                 "41.878113 North 87.629799 West"
                                         letters for units, words for
                                         hemispheres
                 "(41.878113, -87.629799)" "41.878113;-87.629799"
                 "41.878113 / -87.629799" "Lat: 41.878113 Lon: -87.629799"
                 "lat=41.878113, lon=-87.629799"
                                         wrapped and labelled
                 https://maps.google.com/?q=41.878113,-87.629799
                                         a map link (@lat,lon q= ll= geo:
                                         mlat= map= cp=)
                 "41°52′55″N 87°37′40″W / 41.88194°N 87.62778°W"
                                         an encyclopaedia's forms of one
                                         place: they must agree; the finest
                                         is answered
  MGRS / USNG    16TDM4774236435         the centre of the square (100 km
                 "16T DM 4774 3643"      to 1 m); the answer notes its size
  GARS           185LZ 185LZ2 185LZ25    the centre of the 30', 15', 5' cell
                                         (15' is a grid cell, answered whole)
  a station fix  JOT270015               identifier, radial (3 digits),
                 "JOT 270/15"            nautical miles (3 digits); the
                 "JOT R270 D15"          radial is magnetic, by the station's
                 JOT/270/15 JOT270/15    own variation (needs the database);
                 "JOT 270 15"            blanks or a slash between the parts,
                 "JOT R-270 15DME"       R or R- before the radial, D before
                 "JOT 270/15NM"          or NM or DME after the distance
  a grid label   "ORD 309"               the whole cell, at its centre (no
                                         quarter is named)
                 "ORD 309B", "ORD309 B"  the centre of quarter B (A north-west,
                 ORD-309B, ORD/309/B     B north-east, C south-west, D south-east)
                                         DFW reads as the table's GSW; a cell
                                         under two charts is listed under the
                                         first, with a note

Options
  --units nm|sm|km    distance unit (default nm)
  --radius N          airport radius in that unit (default 25)
  --stations N        how many nearest stations (default 3, at most 1000)
  --airports N        at most N airports, nearest first (default: all within
                      the radius)
  --format )help" +
         FormatNames("|", "|") + R"help(
                      text (default), JSON Lines (one object per target),
                      CSV (a header, one row per target); for maps: geojson
                      (one FeatureCollection), kml; for avionics: gpx
                      (waypoints and a route around each cell), fpl (a
                      Garmin flight plan), foreflight (user_waypoints.csv);
                      the briefing sheet: PDF (a page per target), SVG or
                      PNG (the first target only, unless --output is given)
  --paper letter|a4   the sheet's paper (default letter)
  --output DIR        a sheet file per target in DIR (made if missing),
                      named by its order and label: 001-ORD309B.pdf; with
                      gpx or fpl the file in numbered parts (001-targets.fpl,
                      ...), each within what a unit takes: a flight plan's
                      3000 waypoints and 300 route points, a GPX route's
                      300, each starting where the last ended; without
                      --output a file over those limits is refused (exit
                      code 2); each file written whole, or the old one
                      kept and the run ended
  --data PATH         navdata.sqlite, or a folder holding it or VOR.DAT and
                      AIRPORT.DAT (default: searched as kalderun searches for
                      its data files; kalderun --data-path lists the folders)
  --input FILE        read the targets from FILE
  --jobs N            answer the targets read on N threads at once (default:
                      the processors this run may use); the answers come in
                      the targets' order whatever N is
  --date YYYY-MM-DD   the day for the magnetic model (default today, UTC)
  --sortie ID         one or two letters or digits before every waypoint
                      name (gpx, fpl, foreflight) and --output file name
  --progress          show how far the run is on standard error even when it
                      is not a terminal (plain lines, one a second there)
  --no-progress       never show it. By default a run that takes more than
                      half a second shows one line on standard error while
                      it works, when standard error is a terminal and the
                      answers and the targets are not: targets read (of the
                      --input file's size, in per cent), the rate and the
                      time left; it is taken away at the end
  --wgs84             distances and bearings on the WGS84 ellipsoid; the
                      default is the classic sphere (60 NM to the degree), as
                      the interactive program gives them
  -h, --help          show this help

Waypoint names (gpx, fpl, foreflight) have 3 to 5 capitals and digits: for
cell ORD 309, 309NW 309NE 309SE 309SW its corners, 309CT its centre, 309T
(309T2..309T9) the targets in it, T01..T9999 target n otherwise, Z0001..
when a name is taken; the chart and the whole label are in the comment.
--sortie ID (one or two letters or digits) puts ID before every name, so
that several sorties' files loaded into one unit never share a name; names
stay within 6 characters with a letter: after a two-character ID a cell's
corners are 309F 309G 309H 309J (NW NE SE SW), its centre 309M, targets
309T then T01..T999, spares Z001..Z999; without it, names are as above.

A target that contradicts itself or could be read two ways is refused
with the reason: a sign and a hemisphere letter together (-87.6W), two
latitudes or two longitudes, a single letter on the wrong number (41.8
87.6N), hyphens outside the FAA form, four numbers without letters,
decimal commas (41,5 -87,3). The
charts lie west of Greenwich: a longitude east of it needs its sign or
letter (41.8 +87.6, 41.8 87.6E; 41.8 87.6 is refused), and a pair that
starts with its longitude (-118.2, 34.1) is refused.

Stations are chosen and ordered by their exact distance (two that print the
same figure are in that order; the earlier in the data comes first only
when they are exactly as far); station bearings
are of the target from the station (true, and as the station's magnetic
radial, by the station's own published variation); airport bearings are
from the target, true and magnetic (bearing_magnetic). The magnetic figures
come from the World Magnetic Model WMM-2025 (valid 2025.0 to 2030.0; a date
outside it is warned of): declination is the model's at the target on the
date, east positive, and magnetic = true - declination. With --airports N the text
says "3 nearest of 23 within 25 NM", and JSON and CSV carry
airports_within. Positions are also given in degrees and decimal minutes
for GPS entry (lat_dm, lon_dm: 41°52.687'N 087°37.788'W). An answer east of
Greenwich, south of the equator or on no chart is given with a warning on
standard error and in the JSON array "warnings". With no navigation data
found (and no --data given), the chart, cell, quarter, corners, GARS and
MGRS are still given, the stations and airports are null, and a warning
says why.

Examples
  kalderun locate 41.6667 -87.8333
  kalderun locate JOT270015 --format json
  kalderun locate 41-52-41.2000N 087-37-47.3000W
  kalderun locate 4152N08738W
  kalderun locate "N41 52.687 W087 37.788"
  kalderun locate "ORD 309B" --units km --radius 10
  printf '41.5, -87.3\n' | kalderun locate
  kalderun locate --input targets.txt --format csv > answers.csv
  kalderun locate --format json < targets.txt | head -n 5
  kalderun locate --input targets.txt --format fpl > search.fpl
  kalderun locate --format pdf "ORD 309B" | lp
  kalderun locate --format png --output sheets --input targets.txt

Exit codes: 0 every target answered; 1 some target could not be read (the
reason is on standard error and in its record); 2 bad command line; 3 the
--data given holds no navigation data, or the data cannot be read; 4 the
sheet cannot be drawn (its font DejaVu Sans is missing, or the --output
folder cannot be made).
)help";
}

}  // namespace kalderun::locate
