// The option scanner of the command-line programs: `kalderun locate` and
// its commands, and kalderun-navdata.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalderun {

enum class OptionResult { kTaken, kUnknown, kFailed };

// What a command line holds besides its options.
enum class Words {
  // Words that may stand before, between or after the options: "-" alone is
  // a word, "--" ends the options, and a word that starts with "-" and a
  // digit or a point is a number ("-87.8333"), not an option.
  kAmongOptions,
  // None: every word that starts with "-" is an option, and any other word
  // is refused ("unexpected argument \"WORD\"").
  kNone,
};

struct ScanRules {
  Words words = Words::kAmongOptions;
  // Stands before the option's name in "NAME needs a value" and "NAME
  // takes no value" ("option " gives "option --input needs a value").
  std::string_view namePrefix;
};

// One option as the scanner found it: its name and its value, given after
// "=" (only for a name that starts with "--") or taken from the next word,
// whatever it is, when asked for.
class OptionArg {
 public:
  OptionArg(std::string name, std::optional<std::string> value,
            const std::vector<std::string>& args, std::size_t next, std::string_view namePrefix,
            std::string& why)
      : name_(std::move(name)),
        value_(std::move(value)),
        args_(args),
        next_(next),
        namePrefix_(namePrefix),
        why_(why) {}
  const std::string& Name() const { return name_; }
  // True for an option without a value; else false, with the reason.
  bool Flag();
  // The option's value; nullptr, with the reason, when there is none.
  const std::string* Value();
  // Sets the reason "bad value for NAME: 'VALUE' (what)".
  OptionResult Bad(const std::string& what);
  // Sets the reason as given.
  OptionResult Refuse(std::string reason);
  std::size_t Next() const { return next_; }

 private:
  std::string name_;
  std::optional<std::string> value_;
  const std::vector<std::string>& args_;
  std::size_t next_;
  std::string_view namePrefix_;
  std::string& why_;
};

// Scans a command line by the rules: each option goes to `each`, each word
// to `words`. False on the first option `each` does not take ("unknown
// option NAME" for kUnknown) or on a word the rules refuse, with the reason
// in `why`.
bool ScanOptions(const std::vector<std::string>& args, std::vector<std::string>& words,
                 std::string& why, const std::function<OptionResult(OptionArg&)>& each,
                 const ScanRules& rules = {});

}  // namespace kalderun
