// What the terminal's description (terminfo) says, for the back end. These
// read the description curses has set up (after newterm).
#pragma once

#include <string>
#include <vector>

#include "terminal/key_map.h"

namespace kalderun {

// The key sequences the description lists (cursor, editing and function
// keys, Shift-Tab, Enter, and the modified keys of xterm's extended names
// such as kUP5), with their PC codes.
std::vector<KeySequence> ListedKeySequences();

// What gives the terminal back at once: normal attributes, the cursor
// shown, the keypad in its normal mode, the full screen left.
std::string GiveBackSequences();

}  // namespace kalderun
