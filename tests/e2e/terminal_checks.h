// Checks shared by the end-to-end tests.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include "e2e/vterm_session.h"

namespace kalderun::e2e {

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
