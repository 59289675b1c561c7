// What the commands beside `kalderun locate` share with it: writing to a
// descriptor, finding and loading the navigation data, and the exit codes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "locate/locator.h"
#include "locate/options.h"

namespace kalderun::locate {

// The exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitTargetFailed = 1;  // some target could not be read
inline constexpr int kExitUsage = 2;         // bad command line
inline constexpr int kExitNoData = 3;        // no navigation data found or readable
inline constexpr int kExitNoMemory = 70;     // memory ran out (EX_SOFTWARE)
inline constexpr int kExitNoSheet = 4;       // the sheet cannot be drawn (font, output folder)

// False, with errno, when not all of it was written.
bool WriteAll(int fd, std::string_view text);

// Writes a command's whole answer to `out`. A reader gone away (EPIPE) is
// no failure; another failure is said on `err` as "COMMAND: cannot write
// the answer: REASON". The exit code: `code`, or kExitTargetFailed.
int WriteAnswer(int out, int err, std::string_view command, std::string_view answer, int code);

// The navigation data (--data PATH, or searched as kalderun searches) and
// the locator over them; nullopt, the reason said on `err` as "COMMAND:
// REASON" (exit code kExitNoData). A database written with other DAT files
// than those beside it is answered with a warning on `err`.
std::optional<Locator> LoadLocator(const std::optional<std::string>& data,
                                   const LocateSettings& settings, std::string_view command,
                                   int err);

// The same for a command's shared options; when there are none, says why
// on `err` ("COMMAND: REASON").
std::optional<Locator> LoadLocator(const SharedOptions& options, std::string_view command, int err);

}  // namespace kalderun::locate
