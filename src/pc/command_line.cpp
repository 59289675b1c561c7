/*
 * Splits a command line into words and options. ScanOptions walks the arguments and wraps each
 * option in an OptionArg for the callback, which takes it, refuses it or calls it unknown. The
 * OptionArg writes its reasons into the scanner's `why`, and its next index tells the scanner
 * where to go on.
 */
#include "pc/command_line.h"

#include <utility>

namespace kalderun {

namespace {

// "-5" and "-.5" pass, "-" and "-x" do not.
bool StartsAsNumber(const std::string& word) {
  return word.size() > 1 && word[0] == '-' &&
         ((word[1] >= '0' && word[1] <= '9') || word[1] == '.');
}

}  // namespace

bool OptionArg::Flag() {
  if (value_) why_ = std::string(namePrefix_) + name_ + " takes no value";
  return !value_;
}

const std::string* OptionArg::Value() {
  if (value_) return &*value_;
  if (next_ >= args_.size()) {
    why_ = std::string(namePrefix_) + name_ + " needs a value";
    return nullptr;
  }
  // Storing the word makes a second call return the same value instead of taking another word.
  value_ = args_[next_++];
  return &*value_;
}

OptionResult OptionArg::Bad(const std::string& what) {
  return Refuse("bad value for " + name_ + ": '" + value_.value_or("") + "' (" + what + ")");
}

OptionResult OptionArg::Refuse(std::string reason) {
  why_ = std::move(reason);
  return OptionResult::kFailed;
}

bool ScanOptions(const std::vector<std::string>& args, std::vector<std::string>& words,
                 std::string& why, const std::function<OptionResult(OptionArg&)>& each,
                 const ScanRules& rules) {
  const bool among = rules.words == Words::kAmongOptions;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool word = arg.empty() || arg[0] != '-' ||
                      (among && (optionsEnded || arg == "-" || StartsAsNumber(arg)));
    if (word) {
      if (!among) {
        why = "unexpected argument \"" + arg + "\"";
        return false;
      }
      words.push_back(arg);
      continue;
    }
    if (among && arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    // Splits at the first "=": "--input=a=b" gives "--input" and "a=b", while "-x=1" stays one
    // name.
    if (const std::size_t eq = arg.find('='); eq != std::string::npos && arg.starts_with("--")) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    OptionArg option(std::move(name), std::move(value), args, i + 1, rules.namePrefix, why);
    const OptionResult result = each(option);
    if (result == OptionResult::kUnknown) why = "unknown option " + option.Name();
    if (result != OptionResult::kTaken) return false;
    // Allows for the loop's ++i: an option at 2 with its value at 3 has Next() 4, so i becomes 3
    // and the scan resumes at 4.
    i = option.Next() - 1;
  }
  return true;
}

}  // namespace kalderun
