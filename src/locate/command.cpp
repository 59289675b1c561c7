#include "locate/command.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "locate/locate_data.h"

namespace kalderun::locate {

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int WriteAnswer(int out, int err, std::string_view command, std::string_view answer, int code) {
  if (WriteAll(out, answer) || errno == EPIPE) return code;
  WriteAll(err, std::string(command) + ": cannot write the answer: " + std::strerror(errno) + "\n");
  return kExitTargetFailed;
}

std::optional<Locator> LoadLocator(const std::optional<std::string>& data,
                                   const LocateSettings& settings, std::string& why) {
  std::string looked;
  const std::optional<DataLocation> where = FindNavigationData(data, looked);
  if (!where) {
    why = "no navigation data found; looked in " + looked;
    return std::nullopt;
  }
  try {
    return std::optional<Locator>(std::in_place, LoadNavigationData(*where), settings);
  } catch (const DataError& e) {
    why = e.what();
    return std::nullopt;
  }
}

std::optional<Locator> LoadLocator(const SharedOptions& options, std::string_view command,
                                   int err) {
  LocateSettings settings;
  settings.model = options.model;
  std::string why;
  std::optional<Locator> locator = LoadLocator(options.data, settings, why);
  if (!locator) WriteAll(err, std::string(command) + ": " + why + "\n");
  return locator;
}

}  // namespace kalderun::locate
