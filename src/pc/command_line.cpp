/*
 * Turns a command line into calls on the rows of a table. Flag and Valued each fill one of a row's
 * two callbacks, JoinRows merges groups of rows, and ScanOptions walks the words from left to
 * right, telling the two kinds of row apart by whether `take` is empty. Rows act as soon as their
 * option is met, so options before a refused one have already had their effect when the Failure
 * comes back.
 */
#include "pc/command_line.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

namespace kalderun {

namespace {

bool StartsAsNumber(const std::string& word) {
  return word.size() > 1 && word[0] == '-' &&
         ((word[1] >= '0' && word[1] <= '9') || word[1] == '.');
}

}  // namespace

OptionRow Flag(std::string_view name, std::function<void()> set) {
  return {.name = name, .alias = {}, .set = std::move(set), .take = {}};
}

// The row keeps a reference, so `into` must outlive every table that holds the row.
OptionRow Flag(std::string_view name, bool& into) {
  return Flag(name, [&into] { into = true; });
}

OptionRow Valued(std::string_view name, std::function<ValueTaken(const std::string& value)> take) {
  return {.name = name, .alias = {}, .set = {}, .take = std::move(take)};
}

OptionTable JoinRows(std::initializer_list<OptionTable> groups) {
  OptionTable table;
  for (const OptionTable& group : groups) {
    for (const OptionRow& row : group) {
      for (const std::string_view name : {row.name, row.alias}) {
        const bool taken = std::any_of(table.begin(), table.end(),
                                       [&](const OptionRow& r) { return r.Names(name); });
        // Most rows may leave the alias empty, so an empty name is no clash.
        if (!name.empty() && taken) {
          throw std::logic_error("option " + std::string(name) + " in two rows");
        }
      }
      table.push_back(row);
    }
  }
  return table;
}

Result<std::vector<std::string>> ScanOptions(const std::vector<std::string>& args,
                                             const OptionTable& table, const ScanRules& rules) {
  const bool among = rules.words == Words::kAmongOptions;
  std::vector<std::string> words;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // After "--" even "-h" is a word, and so is a second "--".
    const bool word = arg.empty() || arg[0] != '-' ||
                      (among && (optionsEnded || arg == "-" || StartsAsNumber(arg)));
    if (word) {
      if (!among) return Failure{"unexpected argument \"" + arg + "\""};
      words.push_back(arg);
      continue;
    }
    if (among && arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    // The first "=" splits: "--a=b=c" gives "--a" and "b=c". "--a=" gives an empty value, which
    // still counts as given.
    if (const std::size_t eq = arg.find('='); eq != std::string::npos && arg.starts_with("--")) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const auto row =
        std::find_if(table.begin(), table.end(), [&](const OptionRow& r) { return r.Names(name); });
    if (row == table.end()) return Failure{"unknown option " + name};
    if (!row->take) {
      if (value) return Failure{std::string(rules.namePrefix) + name + " takes no value"};
      row->set();
      continue;
    }
    if (!value) {
      if (i + 1 >= args.size())
        return Failure{std::string(rules.namePrefix) + name + " needs a value"};
      // Stepping `i` here keeps the value from being scanned again as an option or a word.
      value = args[++i];
    }
    if (const ValueTaken taken = row->take(*value); !taken) {
      const BadValue& bad = taken.error();
      if (bad.whole) return Failure{bad.reason};
      return Failure{"bad value for " + name + ": '" + *value + "' (" + bad.reason + ")"};
    }
  }
  return words;
}

}  // namespace kalderun
