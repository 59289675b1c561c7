// The terminal type check, apart from the rest of the back end: term.h
// defines a macro for every terminal capability name.
#include <cstdlib>
#include <string>

#include "platform/terminal_platform.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace kalderun {

bool CheckTerminalType(std::string& reason) {
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') {
    reason = "TERM is not set; set it to the type of this terminal (for example xterm-256color)";
    return false;
  }
  const std::string quoted = std::string("\"") + type + "\"";
  int status = 0;
  // With a status pointer, setupterm returns on failure instead of printing a message and ending
  // the program. A status of -1 means no database was found.
  if (setupterm(type, STDOUT_FILENO, &status) != OK) {
    reason = status == -1 ? "the terminal database (terminfo) cannot be found"
                          : "unknown terminal type " + quoted +
                                " (TERM); set TERM to the type of this terminal";
    return false;
  }
  char cup[] = "cup";
  const char* address = tigetstr(cup);
  // tigetstr gives null for a capability the terminal lacks and -1 for a name that is not a string
  // capability.
  const bool can_address = address != nullptr && address != reinterpret_cast<char*>(-1);
  // Frees the entry setupterm loaded and leaves no current terminal. The address string belongs to
  // that entry, so it is tested before this.
  del_curterm(set_curterm(nullptr));
  if (!can_address) {
    reason = "the terminal type " + quoted + " cannot place the cursor; a full-screen terminal " +
             "is needed";
    return false;
  }
  return true;
}

}  // namespace kalderun
