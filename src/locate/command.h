// What the commands beside `kalderun locate` share with it: writing to a
// descriptor, finding and loading the navigation data, and the exit codes.
#pragma once

#include <signal.h>

#include <csignal>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/base.h"
#include "calc/calendar.h"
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

// The same for a command's shared options; when there are none, says why
// on `err` ("COMMAND: REASON").
std::optional<Locator> LoadLocator(const SharedOptions& options, std::string_view command, int err);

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

// Runs a command that answers from the navigation data (cells, pattern): a
// closed output made an EPIPE on the write instead of a signal, the command
// line read by `parse` (options with `shared` among them), the data loaded,
// and `answer` given both; its exit code is the command's. Before it the
// command may end with a bad command line ("COMMAND: REASON" and `usage` on
// `err`, kExitUsage), --help (`help()` written to `out` as WriteAnswer
// writes it) or no data (kExitNoData, said as LoadLocator says it). Memory
// running out ends it with "COMMAND: out of memory" (kExitNoMemory).
template <class Options>
int RunDataCommand(const std::vector<std::string>& args, std::string_view command,
                   std::string_view usage,
                   std::optional<Options> (*parse)(const std::vector<std::string>&, std::string&),
                   std::string (*help)(),
                   int (*answer)(const Options&, const Locator&, int out, int err), int out,
                   int err) {
  std::signal(SIGPIPE, SIG_IGN);
  try {
    std::string why;
    const std::optional<Options> options = parse(args, why);
    if (!options) {
      WriteAll(err, std::string(command) + ": " + EscapeControls(why) + "\n" + std::string(usage));
      return kExitUsage;
    }
    if (options->shared.help) return WriteAnswer(out, err, command, help(), kExitOk);
    const std::optional<Locator> locator = LoadLocator(options->shared, command, err);
    if (!locator) return kExitNoData;
    WarnOfMagneticDate(RunDate(options->shared), command, err);
    StopSignals signals;
    return signals.End(answer(*options, *locator, out, err));
  } catch (const std::bad_alloc&) {
    WriteAll(err, std::string(command) + ": out of memory\n");
    return kExitNoMemory;
  }
}

}  // namespace kalderun::locate
