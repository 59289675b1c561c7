// What the tests of the progress line share: a clock they drive, and the
// counts read back from the lines drawn.
#pragma once

#include <cstddef>
#include <regex>
#include <string>
#include <vector>

namespace kalderun::test {

// The counts of the lines "WHAT N" drawn, in order.
inline std::vector<long long> Counts(const std::string& bytes, const std::string& what) {
  std::vector<long long> counts;
  const std::regex line(what + " ([0-9]+)");
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), line);
       it != std::sregex_iterator(); ++it) {
    counts.push_back(std::stoll((*it)[1]));
  }
  return counts;
}

// Two counts or more, each larger than the one before.
inline bool Rising(const std::vector<long long>& counts) {
  for (std::size_t i = 1; i < counts.size(); ++i) {
    if (counts[i] <= counts[i - 1]) return false;
  }
  return counts.size() >= 2;
}

}  // namespace kalderun::test
