// The programs some tests read the outputs back with (ogrinfo, gpsbabel,
// xmllint; scripts/setup.sh installs them). Where one is missing, a test that
// needs it is skipped, except in CI (CI=true), where that fails the test:
// CI runs the setup, so a missing reader there is a fault of the setup.
#pragma once

#include <cstdlib>
#include <string>

namespace kalderun::test {

inline bool HaveProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool InCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

}  // namespace kalderun::test

// In a test's body: skips the test when program `name` is not on PATH, or
// fails it when running in CI.
#define KALDERUN_REQUIRE_PROGRAM(name)                                                            \
  do {                                                                                            \
    if (!::kalderun::test::HaveProgram(name)) {                                                   \
      if (::kalderun::test::InCi()) {                                                             \
        FAIL() << (name) << " is not installed, and CI runs scripts/setup.sh, which installs it"; \
      }                                                                                           \
      GTEST_SKIP() << (name) << " is not installed (scripts/setup.sh installs it)";               \
    }                                                                                             \
  } while (false)
