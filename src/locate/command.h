// What the commands beside `kalderun locate` share with it: writing to a
// descriptor, finding and loading the navigation data, and the exit codes.
#pragma once

#include <signal.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/base.h"
#include "calc/calendar.h"
#include "calc/result.h"
#include "locate/locator.h"
#include "locate/options.h"

namespace kalderun::locate {

// The magnetic model's word on a date outside its span, for standard error
// ("warning: 2031-01-01 is past WMM-2025's span, 2025.0 to 2030.0: the
// magnetic courses are carried on from its last change a year"); nullopt
// inside it.
std::optional<std::string> MagneticDateWarning(const CalendarDate& date);

// Says MagneticDateWarning's word on `err` as "COMMAND: warning: ...", if any.
void WarnOfMagneticDate(const CalendarDate& date, std::string_view command, int err);

// A declination as a crew says it: "3.7 W", "13.4 E", "0.0".
std::string DeclinationText(double declination);

// The exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitTargetFailed = 1;  // some target could not be read
inline constexpr int kExitUsage = 2;         // bad command line
inline constexpr int kExitNoData = 3;        // no navigation data found or readable
inline constexpr int kExitNoMemory = 70;     // memory ran out (EX_SOFTWARE)
inline constexpr int kExitNoSheet = 4;       // the sheet cannot be drawn (font, output folder)

// A failure that ends a command: the reason and the exit code.
struct CommandFailure {
  int code;
  std::string reason;
};
template <typename T>
using CommandResult = Result<T, CommandFailure>;

// False, with errno, when not all of it was written. A progress line on
// `fd` is taken away first.
bool WriteAll(int fd, std::string_view text);

// Writes a command's whole answer to `out`. A reader gone away (EPIPE) is
// no failure; another failure is said on `err` as "COMMAND: cannot write
// the answer: REASON". The exit code: `code`, or kExitTargetFailed.
int WriteAnswer(int out, int err, std::string_view command, std::string_view answer, int code);

// The data failing after start-up (their texts are read on demand), said on
// `err` as "COMMAND: REASON": no answer can be given. kExitNoData.
int DataFailed(std::string_view command, std::string_view reason, int err);

// The navigation data (--data PATH, or searched as kalderun searches) and
// the locator over them; nullopt, the reason said on `err` as "COMMAND:
// REASON" (exit code kExitNoData). A database written with other DAT files
// than those beside it is answered with a warning on `err`. With
// `orNone`, data that the search (no --data) does not find are no failure:
// the locator holds none (NavigationData::none), said once on `err` as a
// warning.
std::optional<Locator> LoadLocator(const std::optional<std::string>& data,
                                   const LocateSettings& settings, std::string_view command,
                                   int err, bool orNone = false);

// SIGINT, SIGTERM and SIGHUP taken while alive, so that a run ends between
// records rather than in the middle of one: the command asks Requested()
// between records and stops there, closes what it writes, and ends with
// End. A signal that was ignored stays ignored. Threads started while it
// is alive should block the signals (Blocked), so that a blocking read of
// the caller's thread is the one they interrupt.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  static bool Requested();
  // `code`, or when a signal came, the end the signal gives (exit status
  // 128 + N), its actions put back first.
  int End(int code);

  // Holds the three signals back on this thread while alive.
  class Blocked {
   public:
    Blocked();
    ~Blocked();
    Blocked(const Blocked&) = delete;
    Blocked& operator=(const Blocked&) = delete;

   private:
    sigset_t saved_;
  };

 private:
  struct sigaction saved_[3];
};

// The locator's settings for a command's shared options: their earth model
// and the run's date.
LocateSettings SharedSettings(const SharedOptions& options);

// What the skeleton of a command that answers from the navigation data
// (locate, cells, pattern) needs of it besides its work.
template <class Options>
struct DataCommand {
  std::string_view name;   // "kalderun cells", before every message
  std::string_view usage;  // written after a bad command line's reason
  Result<Options> (*parse)(const std::vector<std::string>&);  // a failure: a bad command line
  std::string (*help)();
  LocateSettings (*settings)(const Options&);  // the locator's
  bool dataOptional = false;  // LoadLocator's orNone: data not found are no failure
};

// A command line read and checked, before any data are read: what to
// answer and from which locator (kalderun serve answers it from a locator
// it holds; RunDataCommand loads one).
struct PreparedAnswer {
  std::string_view name;    // "kalderun cells", before every message
  SharedOptions shared;     // the command's shared options (format, --data, --date)
  LocateSettings settings;  // of the locator it answers from
  bool dataOptional = false;
  std::function<int(Locator&, int out, int err)> answer;
};

// What reading a command line gave: the answer to give, or the run's end
// (its code, its words already said: a bad command line, --help, a failed
// check).
struct Prepared {
  int code = kExitOk;
  std::optional<PreparedAnswer> ready;
};

// The first steps of RunDataCommand: a closed output made an EPIPE on the
// write instead of a signal; the command line read by `parse`, a bad one
// said as "COMMAND: REASON" and the usage on `err` (kExitUsage); --help
// written to `out` (a failure said as "COMMAND: cannot write the help:
// REASON", kExitTargetFailed); `check` of what the options name (a code
// other than kExitOk ends the run with it, its word said by `check`).
// Throws std::bad_alloc.
template <class Options, class Check, class Answer>
Prepared PrepareDataCommand(const DataCommand<Options>& command,
                            const std::vector<std::string>& args, int out, int err, Check check,
                            Answer answer) {
  std::signal(SIGPIPE, SIG_IGN);
  const std::string name(command.name);
  Result<Options> options = command.parse(args);
  if (!options) {
    WriteAll(err,
             name + ": " + EscapeControls(options.reason()) + "\n" + std::string(command.usage));
    return {kExitUsage, std::nullopt};
  }
  if (options->shared.help) {
    if (WriteAll(out, command.help()) || errno == EPIPE) return {kExitOk, std::nullopt};
    WriteAll(err, name + ": cannot write the help: " + std::strerror(errno) + "\n");
    return {kExitTargetFailed, std::nullopt};
  }
  if (const int code = check(*options); code != kExitOk) return {code, std::nullopt};
  PreparedAnswer ready{command.name, options->shared, command.settings(*options),
                       command.dataOptional, nullptr};
  ready.answer = [options = std::move(*options), answer](Locator& locator, int answerOut,
                                                         int answerErr) {
    return answer(options, locator, answerOut, answerErr);
  };
  return {kExitOk, std::move(ready)};
}

// The magnetic date's warning, then the prepared answer given from
// `locator` (whose settings are the prepared ones).
int AnswerPrepared(const PreparedAnswer& ready, Locator& locator, int out, int err);

// Runs a command that answers from the navigation data, in one order for
// all: PrepareDataCommand's steps; the data loaded (kExitNoData without
// them, said as LoadLocator says it); then AnswerPrepared, with the stop
// signals taken (StopSignals). Memory running out anywhere ends it with
// "COMMAND: out of memory" (kExitNoMemory).
template <class Options, class Check, class Answer>
int RunDataCommand(const DataCommand<Options>& command, const std::vector<std::string>& args,
                   int out, int err, Check check, Answer answer) {
  const std::string name(command.name);
  try {
    const Prepared prepared = PrepareDataCommand(command, args, out, err, check, answer);
    if (!prepared.ready) return prepared.code;
    const PreparedAnswer& ready = *prepared.ready;
    std::optional<Locator> locator =
        LoadLocator(ready.shared.data, ready.settings, name, err, ready.dataOptional);
    if (!locator) return kExitNoData;
    StopSignals signals;
    return signals.End(AnswerPrepared(ready, *locator, out, err));
  } catch (const std::bad_alloc&) {
    WriteAll(err, name + ": out of memory\n");
    return kExitNoMemory;
  }
}

// The same for a command with nothing to check before the data.
template <class Options, class Answer>
int RunDataCommand(const DataCommand<Options>& command, const std::vector<std::string>& args,
                   int out, int err, Answer answer) {
  return RunDataCommand(
      command, args, out, err, [](const Options&) { return kExitOk; }, answer);
}

}  // namespace kalderun::locate
