// The option scanner of the command-line programs: `kalderun locate` and
// its commands, and kalderun-navdata. A command names its options in a
// table of rows, each with what it does with its option; the scanner finds
// each option's row and says every refusal in one way.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/result.h"

namespace kalderun {

// A value that an option's row refuses. Said "bad value for NAME: 'VALUE'
// (REASON)", REASON being what the value should be, or with `whole`, as
// REASON alone.
struct BadValue {
  std::string reason;
  bool whole = false;
};
using ValueTaken = Result<Done, BadValue>;

// The refusals a row's setter returns: what the value should be ("nm, sm
// or km"), or the whole reason ("--country wants a two-letter code").
inline ValueTaken Expected(std::string what) {
  return BadValue{std::move(what)};
}
inline ValueTaken Refused(std::string reason) {
  return BadValue{std::move(reason), true};
}

// One option of a command: its name (and another, such as "-h" beside
// "--help"), and either `set`, called when it is given (it takes no
// value), or `take`, called with its value, which it checks as it stores
// it. Only a name that starts with "--" takes its value after "="
// ("--units=km"); otherwise the value is the next word, whatever it is.
struct OptionRow {
  std::string_view name;
  std::string_view alias;
  std::function<void()> set;
  std::function<ValueTaken(const std::string& value)> take;

  bool Names(std::string_view given) const {
    return given == name || (!alias.empty() && given == alias);
  }
  // The same row under a second name as well.
  OptionRow Or(std::string_view other) && {
    alias = other;
    return std::move(*this);
  }
};
// A command's options; each name in one row only.
using OptionTable = std::vector<OptionRow>;

// A row for an option without a value: `set` is called, or `into` made
// true, each time it is given.
OptionRow Flag(std::string_view name, std::function<void()> set);
OptionRow Flag(std::string_view name, bool& into);
// A row for an option with a value, which `take` checks and stores.
OptionRow Valued(std::string_view name, std::function<ValueTaken(const std::string& value)> take);
// A row that stores its value as given (`into`: a string, or an optional
// string).
template <class Text>
OptionRow Verbatim(std::string_view name, Text& into) {
  return Valued(name, [&into](const std::string& value) -> ValueTaken {
    into = value;
    return Done{};
  });
}

// The rows of several groups in one table: the shared options, a group
// that commands share (such as an area's), a command's own. A name in two
// rows is the program's own fault: std::logic_error.
OptionTable JoinRows(std::initializer_list<OptionTable> groups);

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

// Scans a command line by the rules, each option handed to its row of
// `table` in the order given: the words, or the reason of the first
// refusal: an option no row names ("unknown option NAME"), a value missing
// or given to an option without one, a value its row refuses, or a word
// the rules refuse.
Result<std::vector<std::string>> ScanOptions(const std::vector<std::string>& args,
                                             const OptionTable& table, const ScanRules& rules = {});

}  // namespace kalderun
