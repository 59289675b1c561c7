// The answers of kalderun serve's API: a request's parameters turned into
// the command line of kalderun locate, cells or pattern, answered by the
// command's own code from a locator held for the server's life, so that a
// page and a shell get the same bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/result.h"
#include "locate/command.h"
#include "locate/locator.h"
#include "serve/http_module.h"

namespace kalderun::serve {

// The most locators kept for the settings requests ask for (earth, units,
// radius, stations, airports, date).
inline constexpr std::size_t kMostLocators = 16;

// The parameter's value, the last given (as the last option given holds);
// none when it is not given.
std::optional<std::string> ParameterValue(const Parameters& parameters, std::string_view name);

// The command line of a request: each parameter NAME=VALUE as --NAME=VALUE
// (an empty value: the flag --NAME), then "--" and `words`. Parameters
// that would reach the server's own files (data, input, output, area) or
// threads (jobs), and names that are no option's, are refused with the
// reason.
Result<std::vector<std::string>> CommandLineOf(const Parameters& parameters,
                                               const std::vector<std::string>& words);

// The reason a command gave on standard error, for a refusal: its lines
// without "COMMAND: " before them and without the usage line.
std::string ReasonOf(std::string_view err, std::string_view command);

class Api {
 public:
  // `base`: the locator over the data loaded at start, every airport's
  // texts read (Locator::PrepareForMany), so that copies of its data read
  // nothing more. `defaults`: options of the server's own command line
  // (--units, --wgs84, --date, ...) put before every request's.
  Api(std::unique_ptr<locate::Locator> base, std::vector<std::string> defaults);

  const locate::Locator& Base() const { return *base_; }

  // GET /api/locate (`targets` none: the target is the parameter
  // `target`) or POST /api/locate (`targets`: the body, a target a line).
  Reply Locate(const Parameters& parameters, const std::optional<std::string>& targets) const;
  // GET /api/cells, or POST /api/cells with `area` the area file's bytes
  // (named by the parameter area, "area.geojson" without it).
  Reply Cells(const Parameters& parameters, const std::optional<std::string>& area) const;
  // GET /api/pattern: the parameters kind and target are the pattern's
  // words.
  Reply Pattern(const Parameters& parameters) const;

 private:
  Reply Answer(std::string_view command, const std::vector<std::string>& args,
               const std::function<locate::Prepared(const std::vector<std::string>&, int out,
                                                    int err)>& prepare) const;
  // The locator for `settings`: the base's data with those settings, made
  // once and kept (kMostLocators at most, the least used let go).
  std::shared_ptr<locate::Locator> LocatorFor(const locate::LocateSettings& settings) const;

  struct Held {
    locate::LocateSettings settings;
    std::shared_ptr<locate::Locator> locator;
    std::size_t used = 0;  // the request count when last used
  };
  std::shared_ptr<locate::Locator> base_;
  std::vector<std::string> defaults_;
  mutable std::mutex mutex_;
  mutable std::vector<Held> locators_;  // the base first, never let go
  mutable std::size_t requests_ = 0;
};

}  // namespace kalderun::serve
