// Checks and helpers shared by the end-to-end tests: the prompts the
// program shows, the data fixtures, and the terminal given back.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "e2e/vterm_session.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace kalderun::e2e {

// Rows are read with trailing blanks cut: a prompt's last blank is checked
// through the cursor.
inline constexpr const char* kPrinterPrompt = "Do you want a printed record of your operations?";
inline constexpr const char* kLatitudePrompt = " Enter LATITUDE:   Deg =";
inline constexpr const char* kLongitudePrompt = " Enter LONGITUDE:  Deg =";
inline constexpr const char* kContinuePrompt = "Press any key to continue (ESC to exit).....";
inline constexpr const char* kPagePause = "Press any key to continue.....";

// A prompt is complete once the cursor waits on its row: curses sends a
// screen in pieces, top to bottom, and places the cursor last.
inline bool PromptShown(const VtermSession& s, int row, const char* text) {
  return s.Row(row).find(text) != std::string::npos && s.CursorRow() == row;
}

inline bool AtLatitudePrompt(const VtermSession& s) {
  return s.Row(3).rfind(kLatitudePrompt, 0) == 0 && s.CursorRow() == 3;
}

using kalderun::test::ReadFile;

// A file of tests/fixtures/e2e.
inline std::string ReadE2eFixture(const std::string& name) {
  return kalderun::test::ReadFixture("e2e/" + name);
}

// The fixture VOR.DAT and AIRPORT.DAT into `dir`.
inline void CopyDataFixtures(const kalderun::test::TempDir& dir) {
  for (const char* name : {"VOR.DAT", "AIRPORT.DAT"}) {
    const std::string bytes = ReadE2eFixture(name);
    ASSERT_FALSE(bytes.empty()) << name;
    dir.Write(name, bytes);
  }
}

// The terminal as the program found it: normal screen, cursor shown, line
// editing and echo back on.
inline void ExpectTerminalGivenBack(const VtermSession& s) {
  EXPECT_FALSE(s.AltScreen());
  EXPECT_TRUE(s.CursorVisible());
  const struct termios modes = s.Modes();
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_TRUE(modes.c_lflag & ECHO);
  EXPECT_TRUE(modes.c_lflag & ISIG);
}

}  // namespace kalderun::e2e
