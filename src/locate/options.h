// The command line of `kalderun locate`.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "locate/locator.h"
#include "locate/output.h"
#include "output/map_writer.h"

namespace kalderun::locate {

// The most stations an answer may ask for: the CSV has a column group for
// each one asked for, whatever the data holds.
inline constexpr std::size_t kMostStations = 1000;
// The most threads --jobs may ask for.
inline constexpr std::size_t kMostJobs = 256;

enum class OptionResult { kTaken, kUnknown, kFailed };

// One option as the scanner found it: its name and its value, given after
// "=" or taken from the next word when asked for.
class OptionArg {
 public:
  OptionArg(std::string name, std::optional<std::string> value,
            const std::vector<std::string>& args, std::size_t next, std::string& why)
      : name_(std::move(name)), value_(std::move(value)), args_(args), next_(next), why_(why) {}
  const std::string& Name() const { return name_; }
  // True for an option without a value; else false, with the reason.
  bool Flag();
  // The option's value; nullptr, with the reason, when there is none.
  const std::string* Value();
  // Sets the reason "bad value for NAME: 'VALUE' (what)".
  OptionResult Bad(const std::string& what);
  std::size_t Next() const { return next_; }

 private:
  std::string name_;
  std::optional<std::string> value_;
  const std::vector<std::string>& args_;
  std::size_t next_;
  std::string& why_;
};

// Scans a command line: options may stand before, between or after the
// other words; "--" ends them. A word that starts with "-" and a digit or a
// point is a number ("-87.8333"), not an option. Each option goes to
// `each`; false on the first it does not take, with the reason in `why`.
bool ScanOptions(const std::vector<std::string>& args, std::vector<std::string>& words,
                 std::string& why, const std::function<OptionResult(OptionArg&)>& each);

// The options of every command: --help, --wgs84, --units, --format, --data,
// and the sheet's --paper and --output.
struct SharedOptions {
  EarthModel model;
  Format format = Format::kText;
  std::optional<output::MapFormat> map;  // a map or avionics format instead
  std::optional<std::string> data;
  bool help = false;
  bool a4 = false;                       // --paper a4 (else Letter)
  std::optional<std::string> outputDir;  // --output DIR: a picture file per page
};
OptionResult SharedOption(OptionArg& arg, SharedOptions& shared);
// False, with the reason, when --output comes without a picture format.
bool SheetOptionsAgree(const SharedOptions& shared, std::string& why);

// Number words: a whole number; a decimal number, 0 or more.
bool WholeNumber(const std::string& text, std::size_t& value);
bool NonNegative(const std::string& text, double& value);

struct LocateOptions {
  LocateSettings settings;
  Format format = Format::kText;
  std::optional<output::MapFormat> map;  // a map or avionics format instead of `format`
  std::optional<std::string> data;       // --data PATH
  std::optional<std::string> input;      // --input FILE
  std::optional<std::size_t> jobs;       // --jobs N: threads for targets read (default: processors)
  bool a4 = false;                       // --paper a4 (else Letter)
  std::optional<std::string> outputDir;  // --output DIR: a picture file per target
  std::vector<std::string> words;        // the target's words; none (or "-"): read targets
  bool help = false;
};

// Options may stand before, between or after the target's words; "--" ends
// them. A word that starts with "-" and a digit or a point is a number of
// the target ("-87.8333"), not an option. nullopt on a bad command line,
// with the reason in `why`.
std::optional<LocateOptions> ParseLocateOptions(const std::vector<std::string>& args,
                                                std::string& why);

// Words of a command line joined by single blanks, as one target.
std::string JoinedWords(const std::vector<std::string>& words);
// The target's words joined by blanks; none when targets are to be read.
std::optional<std::string> TargetText(const LocateOptions& options);

std::string LocateHelp();
inline constexpr char kLocateUsage[] =
    "Usage: kalderun locate [OPTION]... [TARGET]   (kalderun locate --help for more)\n";

}  // namespace kalderun::locate
