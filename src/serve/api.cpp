/*
 * Answers API requests by running a command's prepare and answer steps against in-memory files and
 * turning the exit code and output into a Reply. Locate, Cells and Pattern each build a command
 * line from the parameters, refuse early when it cannot be formed, and pass it to Answer with the
 * matching prepare function. Answer puts the defaults in front, captures both output streams and
 * asks LocatorFor for a locator with the prepared settings. The held locators and the request
 * count are shared between requests, so LocatorFor works on them under the mutex.
 */
#include "serve/api.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "locate/cells.h"
#include "locate/locate.h"
#include "locate/pattern.h"

namespace kalderun::serve {

namespace {

using locate::kExitOk;
using locate::kExitTargetFailed;
using locate::kExitUsage;

// What a command writes to a descriptor, kept in memory: a file with no
// name, so that a large answer never waits for a reader.
class Capture {
 public:
  Capture() : fd_(::memfd_create("kalderun-serve", MFD_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error(std::string("memfd_create: ") + std::strerror(errno));
  }
  ~Capture() { ::close(fd_); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  int Fd() const { return fd_; }
  // Everything written so far.
  std::string Take() const {
    // Seeking to the end gives the size and leaves the offset where further writes append; pread
    // below does not move it.
    const off_t size = ::lseek(fd_, 0, SEEK_END);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n =
          ::pread(fd_, text.data() + done, text.size() - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // A read that fails or ends early leaves a shorter text, not one padded with zero bytes.
    text.resize(done);
    return text;
  }
  // Holds `text`, to be read from the start (a command's input).
  void Hold(std::string_view text) {
    // Writing starts at the descriptor's current offset, 0 for a new Capture. The rewind at the
    // end lets a command reading Fd() begin at the first byte.
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error(std::string("memfd write: ") + std::strerror(errno));
      done += static_cast<std::size_t>(n);
    }
    ::lseek(fd_, 0, SEEK_SET);
  }

 private:
  int fd_;
};

// The most bytes of an answer's messages sent beside it.
constexpr std::size_t kMostMessageBytes = 8 * 1024;

// Checks only the form of a name: "wgs84" passes, "Units" and "-x" do not. Since '=' is refused, a
// name cannot bring a value of its own into --NAME=VALUE.
bool OptionName(std::string_view name) {
  if (name.empty() || name.front() < 'a' || name.front() > 'z') return false;
  for (const char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

// The key of the locator cache. A setting that changes answers must be compared here, or requests
// that differ in it would share one locator.
bool SameSettings(const locate::LocateSettings& a, const locate::LocateSettings& b) {
  return a.model.wgs84 == b.model.wgs84 && a.model.units.letter == b.model.units.letter &&
         a.radius == b.radius && a.stations == b.stations && a.airports == b.airports &&
         a.date.year == b.date.year && a.date.month == b.date.month && a.date.day == b.date.day;
}

Parameters Without(const Parameters& parameters, std::initializer_list<std::string_view> names) {
  Parameters kept;
  for (const auto& parameter : parameters) {
    bool dropped = false;
    for (const std::string_view name : names) dropped = dropped || parameter.first == name;
    if (!dropped) kept.push_back(parameter);
  }
  return kept;
}

// Repeated parameters each give a word, in the order of the request, unlike ParameterValue, which
// keeps the last.
std::vector<std::string> Words(const Parameters& parameters, std::string_view name) {
  std::vector<std::string> words;
  for (const auto& [key, text] : parameters) {
    if (key == name) words.push_back(text);
  }
  return words;
}

Reply Refusal(std::string reason) {
  Reply reply;
  reply.status = 400;
  reply.body = std::move(reason);
  if (reply.body.empty() || reply.body.back() != '\n') reply.body += '\n';
  return reply;
}

}  // namespace

std::optional<std::string> ParameterValue(const Parameters& parameters, std::string_view name) {
  std::optional<std::string> value;
  for (const auto& [key, text] : parameters) {
    if (key == name) value = text;
  }
  return value;
}

Result<std::vector<std::string>> CommandLineOf(const Parameters& parameters,
                                               const std::vector<std::string>& words) {
  std::vector<std::string> args;
  for (const auto& [name, value] : parameters) {
    if (!OptionName(name)) return Failure{"unknown parameter \"" + EscapeControls(name) + "\""};
    if (name == "data" || name == "input" || name == "output" || name == "area" || name == "jobs") {
      return Failure{"the server does not take --" + name +
                     (name == "area" ? " (post the area file as the body of POST /api/cells)"
                                     : " (its data, files and threads are its own)")};
    }
    args.push_back(value.empty() ? "--" + name : "--" + name + "=" + value);
  }
  // Ends the options, so that a word with a leading minus, such as a southern latitude, is not
  // taken for one.
  args.emplace_back("--");
  args.insert(args.end(), words.begin(), words.end());
  return args;
}

// For the command "kalderun locate", the text "kalderun locate: bad target\nUsage: ...\n" becomes
// "bad target\n". A last line without a newline gets one.
std::string ReasonOf(std::string_view err, std::string_view command) {
  const std::string prefix = std::string(command) + ": ";
  std::string reason;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    if (end == std::string_view::npos) end = err.size();
    std::string_view line = err.substr(start, end - start);
    start = end + 1;
    if (line.rfind("Usage: ", 0) == 0) continue;
    if (line.rfind(prefix, 0) == 0) line.remove_prefix(prefix.size());
    reason.append(line);
    reason += '\n';
  }
  return reason;
}

Api::Api(std::unique_ptr<locate::Locator> base, std::vector<std::string> defaults)
    : base_(std::move(base)), defaults_(std::move(defaults)) {
  // The base must stay at index 0, because the eviction in LocatorFor starts its search at index
  // 1.
  locators_.push_back({base_->Settings(), base_, 0});
}

// The lock is held while a new locator is made, so two requests with the same new settings do not
// both build it; other requests wait meanwhile.
std::shared_ptr<locate::Locator> Api::LocatorFor(const locate::LocateSettings& settings) const {
  const std::lock_guard lock(mutex_);
  ++requests_;
  for (Held& held : locators_) {
    if (SameSettings(held.settings, settings)) {
      held.used = requests_;
      return held.locator;
    }
  }
  // The base's data copied: every text is read, so the copy reads nothing.
  auto locator = std::make_shared<locate::Locator>(locate::NavigationData(base_->Data()), settings);
  // Thrown before the list is changed, so a failed locator is not kept; Answer turns the exception
  // into a 500.
  if (const Result<Done> ready = locator->PrepareForMany(); !ready) {
    throw std::runtime_error(ready.reason());
  }
  if (locators_.size() >= kMostLocators) {
    // The least used, never the base.
    auto oldest = locators_.begin() + 1;
    for (auto it = oldest; it != locators_.end(); ++it) {
      if (it->used < oldest->used) oldest = it;
    }
    // Room is made before the new entry is added, so the list stays within kMostLocators. A
    // request still using the erased locator keeps it alive through its own shared_ptr.
    locators_.erase(oldest);
  }
  locators_.push_back({settings, locator, requests_});
  return locator;
}

Reply Api::Answer(std::string_view command, const std::vector<std::string>& args,
                  const std::function<locate::Prepared(const std::vector<std::string>&, int out,
                                                       int err)>& prepare) const {
  // The defaults must come first: args contains the "--" after which nothing is read as an option.
  std::vector<std::string> line = defaults_;
  line.insert(line.end(), args.begin(), args.end());
  Reply reply;
  try {
    const Capture out;
    const Capture err;
    const locate::Prepared prepared = prepare(line, out.Fd(), err.Fd());
    // When prepare leaves nothing ready, its own code decides between an answer and a refusal, and
    // no locator is needed.
    int code = prepared.code;
    if (prepared.ready) {
      const std::shared_ptr<locate::Locator> locator = LocatorFor(prepared.ready->settings);
      code = locate::AnswerPrepared(*prepared.ready, *locator, out.Fd(), err.Fd());
      if (locate::StopSignals::Requested()) {
        // The answer may have stopped short.
        reply.status = 503;
        reply.body = "the server is stopping\n";
        return reply;
      }
    }
    const std::string said = err.Take();
    if (code == kExitOk) {
      reply.body = out.Take();
      reply.messages = ReasonOf(said, command);
      if (reply.messages.size() > kMostMessageBytes) {
        // Whole lines, and a word of what is left out: a header is no log.
        const std::size_t cut = reply.messages.rfind('\n', kMostMessageBytes);
        reply.messages.resize(cut == std::string::npos ? 0 : cut + 1);
        reply.messages += "(more messages left out)\n";
      }
      if (prepared.ready) {
        const locate::OutputFormat& format = prepared.ready->shared.format;
        reply.mediaType = std::string(format.mediaType);
        std::string name(command);
        // "kalderun cells" becomes "kalderun-cells", to which the format's extension is added.
        if (const std::size_t blank = name.rfind(' '); blank != std::string::npos) {
          name = "kalderun-" + name.substr(blank + 1);
        }
        reply.fileName = name + "." + std::string(format.extension);
      }
      return reply;
    }
    // What the command wrote to its output is dropped here; only its messages reach the client.
    reply = Refusal(ReasonOf(said, command));
    // A target or parameter that cannot be answered is the request's fault;
    // the data or a sheet failing the server's.
    if (code != kExitTargetFailed && code != kExitUsage) reply.status = 500;
    return reply;
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, to give a fixed text in place of what().
    reply.status = 500;
    reply.body = "out of memory\n";
  } catch (const std::exception& e) {
    reply.status = 500;
    reply.body = std::string(e.what()) + "\n";
  }
  return reply;
}

Reply Api::Locate(const Parameters& parameters, const std::optional<std::string>& targets) const {
  std::vector<std::string> words = Words(parameters, "target");
  // A posted body counts as targets even when empty, so only a request without a body is refused
  // here.
  if (!targets && words.empty()) return Refusal("no target: give the parameter target");
  if (targets && !words.empty()) return Refusal("a target and posted targets together");
  const Result<std::vector<std::string>> args =
      CommandLineOf(Without(parameters, {"target"}), words);
  if (!args) return Refusal(args.reason());
  // Read while the answer is given: it lives until then.
  Capture in;
  if (targets) in.Hold(*targets);
  return Answer("kalderun locate", *args,
                [&in](const std::vector<std::string>& line, int out, int err) {
                  return locate::PrepareLocate(line, in.Fd(), out, err);
                });
}

Reply Api::Cells(const Parameters& parameters, const std::optional<std::string>& area) const {
  const Result<std::vector<std::string>> args =
      CommandLineOf(Without(parameters, {"target", "area"}), Words(parameters, "target"));
  if (!args) return Refusal(args.reason());
  // CommandLineOf would refuse area, so it is taken out above and judged here: with a body it
  // names the posted file, without one it is refused.
  if (!area && ParameterValue(parameters, "area")) {
    return Refusal(
        "the server does not take --area (post the area file as the body of POST "
        "/api/cells)");
  }
  // The area option goes to the front of this copy, since after the "--" it would be read as a
  // word.
  std::vector<std::string> line = *args;
  if (area)
    line.insert(line.begin(),
                "--area=" + ParameterValue(parameters, "area").value_or("area.geojson"));
  return Answer("kalderun cells", line,
                [&area](const std::vector<std::string>& command, int out, int err) {
                  return locate::PrepareCells(command, out, err, area);
                });
}

// The kind comes before the target whatever their order in the request. Missing words are not
// checked here but left to PreparePattern.
Reply Api::Pattern(const Parameters& parameters) const {
  std::vector<std::string> words = Words(parameters, "kind");
  const std::vector<std::string> target = Words(parameters, "target");
  words.insert(words.end(), target.begin(), target.end());
  const Result<std::vector<std::string>> args =
      CommandLineOf(Without(parameters, {"kind", "target"}), words);
  if (!args) return Refusal(args.reason());
  return Answer("kalderun pattern", *args, locate::PreparePattern);
}

}  // namespace kalderun::serve
