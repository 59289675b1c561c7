/*
 * Carries a data command from its checked command line to its exit code: reporting, loading,
 * stopping on signals and answering. Messages and answers go out through WriteAll, whose errno
 * tells WriteAnswer whether the reader has merely gone away. LoadLocator turns the search result
 * into a locator or a reported failure, and AnswerPrepared then runs the prepared answer on it.
 * The stop signals share one process-wide flag, which the handler sets and the constructor of
 * StopSignals clears, so a StopSignals must exist before Requested means anything for a run.
 */
#include "locate/command.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <iterator>
#include <mutex>
#include <utility>

#include "calc/base.h"
#include "calc/magnetic.h"
#include "locate/figures.h"
#include "locate/locate_data.h"
#include "locate/output.h"
#include "pc/progress_meter.h"

namespace kalderun::locate {

std::optional<std::string> MagneticDateWarning(const CalendarDate& date) {
  const double year = DecimalYear(date);
  if (InModelSpan(year)) return std::nullopt;
  return "warning: " + IsoDate(date) + " is " + (year < kMagneticModelStart ? "before" : "past") +
         " " + MagneticModelName() + "'s span, " + Fixed(kMagneticModelStart, 1) + " to " +
         Fixed(kMagneticModelEnd, 1) +
         ": its magnetic courses are carried on from the model's yearly change and may be off";
}

void WarnOfMagneticDate(const CalendarDate& date, std::string_view command, int err) {
  if (const std::optional<std::string> warning = MagneticDateWarning(date)) {
    WriteAll(err, std::string(command) + ": " + *warning + "\n");
  }
}

std::string DeclinationText(double declination) {
  // Rounded before the letter is chosen, so a tiny westerly value gets none: -0.04 becomes "0.0",
  // not "0.0 W", while -3.74 gives "3.7 W".
  const std::string tenths = Fixed(std::fabs(declination), 1);
  if (tenths == "0.0") return tenths;
  return tenths + (declination < 0 ? " W" : " E");
}

bool WriteAll(int fd, std::string_view text) {
  // A progress line drawn there goes first, and stays away until the text
  // is written, so that the text stands alone.
  const std::unique_lock<std::mutex> away =
      text.empty() ? std::unique_lock<std::mutex>() : ProgressMeter::BeforeMessage(fd);
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    // The stop handlers are set without SA_RESTART, so a signal can interrupt this write too;
    // trying again keeps the text whole.
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno, yet callers read it after false; without this they
    // would report a stale reason.
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int WriteAnswer(int out, int err, std::string_view command, std::string_view answer, int code) {
  // EPIPE comes back here only while SIGPIPE is ignored, as PrepareDataCommand arranges; otherwise
  // the signal would act first.
  if (WriteAll(out, answer) || errno == EPIPE) return code;
  WriteAll(err, std::string(command) + ": cannot write the answer: " + std::strerror(errno) + "\n");
  return kExitTargetFailed;
}

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Number of the last stop signal, 0 for none. The type is one that a signal handler may write.
volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void NoteStopSignal(int number) {
  gStopSignal = number;
}

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : kStopSignals) sigaddset(&set, number);
  return set;
}

}  // namespace

StopSignals::StopSignals() {
  // Cleared before the handlers go in, so that a signal noted in an earlier run does not stop this
  // one.
  gStopSignal = 0;
  struct sigaction action {};
  action.sa_handler = NoteStopSignal;
  // No SA_RESTART: a read that waits for the next target is interrupted.
  action.sa_flags = 0;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    ::sigaction(kStopSignals[i], nullptr, &saved_[i]);
    // The old action is read first, without changing it, so that an ignored signal (SIGHUP under
    // nohup) is left ignored.
    if (saved_[i].sa_handler != SIG_IGN) ::sigaction(kStopSignals[i], &action, nullptr);
  }
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    ::sigaction(kStopSignals[i], &saved_[i], nullptr);
  }
}

bool StopSignals::Requested() {
  return gStopSignal != 0;
}

int StopSignals::End(int code) {
  const int number = gStopSignal;
  if (number == 0) return code;
  // The old actions must be back before the raise, or NoteStopSignal would just note the number
  // again. With SIGINT's default action the process ends there and a shell shows 130; if the old
  // action returns, `code` is the result.
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    ::sigaction(kStopSignals[i], &saved_[i], nullptr);
  }
  // Ends the process when the action put back is the default one.
  ::raise(number);
  return code;
}

StopSignals::Blocked::Blocked() {
  // Keeps the thread's previous mask, so the destructor brings back exactly that and a signal
  // blocked earlier stays blocked. Both must run on the same thread.
  const sigset_t set = StopSet();
  ::pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

StopSignals::Blocked::~Blocked() {
  ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

int AnswerPrepared(const PreparedAnswer& ready, Locator& locator, int out, int err) {
  WarnOfMagneticDate(ready.settings.date, ready.name, err);
  return ready.answer(locator, out, err);
}

int DataFailed(std::string_view command, std::string_view reason, int err) {
  WriteAll(err, std::string(command) + ": " + EscapeControls(reason) + "\n");
  return kExitNoData;
}

std::optional<Locator> LoadLocator(const std::optional<std::string>& data,
                                   const LocateSettings& settings, std::string_view command,
                                   int err, bool orNone) {
  const std::string prefix = std::string(command) + ": ";
  std::string looked;
  const std::optional<DataLocation> where = FindNavigationData(data, looked);
  // Only a search that finds nothing is forgiven. With --data given, or with data found that then
  // fail to load, the result is nullopt even under `orNone`.
  if (!where && orNone && !data) {
    WriteAll(err, prefix + "warning: no navigation data found; looked in " +
                      EscapeControls(looked) +
                      "; the charts, cells and positions are given, the stations and airports "
                      "are not\n");
    NavigationData none;
    none.source = "no data found";
    none.none = true;
    return Locator(std::move(none), settings);
  }
  if (!where) {
    WriteAll(err, prefix + "no navigation data found; looked in " + EscapeControls(looked) + "\n");
    return std::nullopt;
  }
  Result<NavigationData> loaded = LoadNavigationData(*where);
  if (!loaded) {
    WriteAll(err, prefix + EscapeControls(loaded.reason()) + "\n");
    return std::nullopt;
  }
  std::optional<Locator> locator;
  locator.emplace(std::move(*loaded), settings);
  if (where->database) {
    // The metadata is read through the locator because `loaded` has been moved from. A mismatch is
    // only a warning, and the locator is still returned.
    if (const std::optional<std::string> mixed =
            MixedSetWarning(*where->database, locator->Data().metadata)) {
      WriteAll(err, prefix + EscapeControls(*mixed) + "\n");
    }
  }
  return locator;
}

LocateSettings SharedSettings(const SharedOptions& options) {
  LocateSettings settings;
  settings.model = options.model;
  settings.date = RunDate(options);
  return settings;
}

}  // namespace kalderun::locate
