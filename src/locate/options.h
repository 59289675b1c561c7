// The command line of `kalderun locate`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/calendar.h"
#include "calc/result.h"
#include "locate/formats.h"
#include "locate/locator.h"
#include "locate/output.h"
#include "pc/command_line.h"
#include "pc/progress_meter.h"

namespace kalderun::locate {

// The most stations an answer may ask for: the CSV has a column group for
// each one asked for, whatever the data holds.
inline constexpr std::size_t kMostStations = 1000;
// The most threads --jobs may ask for.
inline constexpr std::size_t kMostJobs = 256;

// The options of every command: --help, --wgs84, --units, --format, --data,
// --progress and --no-progress, and the sheet's --paper and --output.
struct SharedOptions {
  EarthModel model;
  OutputFormat format = kFormats.front();  // --format: the last given
  std::optional<std::string> data;
  bool help = false;
  bool a4 = false;                       // --paper a4 (else Letter)
  std::optional<std::string> outputDir;  // --output DIR: a picture file per page
  std::optional<CalendarDate> date;      // --date YYYY-MM-DD; RunDate gives today without
  std::string sortie;                    // --sortie ID: before every waypoint name; empty for none
  ProgressChoice progress = ProgressChoice::kAuto;  // --progress, --no-progress
};
// Their rows, storing into `shared`.
OptionTable SharedOptionRows(SharedOptions& shared);
// The run's date: --date, or today in UTC.
CalendarDate RunDate(const SharedOptions& shared);
// A failure, with the reason, when --output comes without a picture
// format, gpx or fpl.
Result<Done> SheetOptionsAgree(const SharedOptions& shared);

// Number words: a whole number; a decimal number, 0 or more, without a
// sign ("-0" is refused).
bool WholeNumber(const std::string& text, std::size_t& value);
bool NonNegative(const std::string& text, double& value);
// A row's check of a decimal number above 0 (NonNegative and not 0), kept
// in `into`; refused as `what`.
ValueTaken PositiveNumber(const std::string& text, std::optional<double>& into,
                          std::string_view what);

// The options that name a search area (cells, and the commands that answer
// over one): a circle round a target (--radius), a corridor along a route
// (--route and --width), the polygons of a file (--area), and --quarters.
struct AreaOptions {
  std::optional<double> radius;
  std::optional<std::string> route;
  std::optional<double> width;
  std::optional<std::string> area;
  // The area file's bytes, given instead of reading --area's file (kalderun
  // serve's posted area); set by no option.
  std::optional<std::string> areaBytes;
  bool quarters = false;
};
// Their rows, storing into `area`.
OptionTable AreaOptionRows(AreaOptions& area);
// A failure unless the options name one area, whole (--route with its
// --width) and within reach, with the target's words only for --radius
// (`words`: the command line's).
Result<Done> AreaOptionsAgree(const AreaOptions& area, const std::vector<std::string>& words,
                              const SharedOptions& shared);

struct LocateOptions {
  SharedOptions shared;     // --help, --units, --wgs84, --format, --data, --paper, --output
  LocateSettings settings;  // its model is shared.model
  std::optional<std::string> input;  // --input FILE
  std::optional<std::size_t> jobs;   // --jobs N: threads for targets read (default: processors)
  std::vector<std::string> words;    // the target's words; none (or "-"): read targets
};

// Options may stand before, between or after the target's words; "--" ends
// them. A word that starts with "-" and a digit or a point is a number of
// the target ("-87.8333"), not an option. A failure on a bad command line.
Result<LocateOptions> ParseLocateOptions(const std::vector<std::string>& args);

// Words of a command line joined by single blanks, as one target.
std::string JoinedWords(const std::vector<std::string>& words);
// The target's words joined by blanks; none when targets are to be read.
std::optional<std::string> TargetText(const LocateOptions& options);

std::string LocateHelp();
inline constexpr char kLocateUsage[] =
    "Usage: kalderun locate [OPTION]... [TARGET]   (kalderun locate --help for more)\n";

}  // namespace kalderun::locate
