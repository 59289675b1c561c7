// The terminal's description, apart from the rest of the back end: term.h
// defines a macro for every terminal capability name.
#include "terminal/terminfo.h"

#include <cstdlib>
#include <string>

#include "terminal/terminal_platform.h"

// Looks up terminal capabilities by name and turns them into key sequences for the decoder,
// give-back bytes for the fault handler and a verdict on TERM. Each lookup goes through
// Capability, which reads curses' current terminal, so a description has to be loaded first.
// CheckTerminalType loads one for itself and frees it again before OpenTerminal starts curses. The
// other two functions run after newterm and use the description it set up.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace kalderun {

namespace {

// A string capability, empty when the description has none.
std::string Capability(const char* name) {
  std::string copy(name);
  // tigetstr returns null for an absent capability and (char*)-1 for a name that is not a string
  // capability; the second must be caught before a string is built from it.
  const char* value = tigetstr(copy.data());
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

struct NamedCapability {
  const char* name;
  NamedKey key;
  int modifiers;
};

// Shift-Up and Shift-Down come from kri and kind, terminfo's scroll keys; the other shifted keys
// have capital-letter names of their own.
constexpr NamedCapability kKeys[] = {
    {"kcuu1", NamedKey::kUp, 0},
    {"kcud1", NamedKey::kDown, 0},
    {"kcub1", NamedKey::kLeft, 0},
    {"kcuf1", NamedKey::kRight, 0},
    {"khome", NamedKey::kHome, 0},
    {"kend", NamedKey::kEnd, 0},
    {"kpp", NamedKey::kPageUp, 0},
    {"knp", NamedKey::kPageDown, 0},
    {"kich1", NamedKey::kInsert, 0},
    {"kdch1", NamedKey::kDelete, 0},
    {"kcbt", NamedKey::kBackTab, 0},
    {"kri", NamedKey::kUp, modifier::kShift},
    {"kind", NamedKey::kDown, modifier::kShift},
    {"kLFT", NamedKey::kLeft, modifier::kShift},
    {"kRIT", NamedKey::kRight, modifier::kShift},
    {"kHOM", NamedKey::kHome, modifier::kShift},
    {"kEND", NamedKey::kEnd, modifier::kShift},
    {"kPRV", NamedKey::kPageUp, modifier::kShift},
    {"kNXT", NamedKey::kPageDown, modifier::kShift},
    {"kIC", NamedKey::kInsert, modifier::kShift},
    {"kDC", NamedKey::kDelete, modifier::kShift},
};

// xterm's extended names: the key's name and the modifier parameter, as in
// kUP5 (Ctrl-Up).
struct ExtendedName {
  const char* name;
  NamedKey key;
};
constexpr ExtendedName kExtended[] = {
    {"kUP", NamedKey::kUp},      {"kDN", NamedKey::kDown},      {"kLFT", NamedKey::kLeft},
    {"kRIT", NamedKey::kRight},  {"kHOM", NamedKey::kHome},     {"kEND", NamedKey::kEnd},
    {"kPRV", NamedKey::kPageUp}, {"kNXT", NamedKey::kPageDown}, {"kIC", NamedKey::kInsert},
    {"kDC", NamedKey::kDelete},
};

void Add(std::vector<KeySequence>& keys, const std::string& bytes, std::vector<int> codes) {
  // Names the description lacks arrive as empty bytes and are dropped here, so the loops can ask
  // for each name unchecked.
  if (!bytes.empty()) keys.push_back({bytes, std::move(codes)});
}

}  // namespace

std::vector<KeySequence> ListedKeySequences() {
  std::vector<KeySequence> keys;
  for (const NamedCapability& k : kKeys) {
    Add(keys, Capability(k.name), NamedKeyCodes(k.key, k.modifiers));
  }
  for (const ExtendedName& e : kExtended) {
    for (int parameter = 2; parameter <= 8; ++parameter) {
      // xterm's parameter is one more than a bit mask of Shift 1, Alt 2 and Ctrl 4, so kUP5 gives
      // 4, Ctrl. The modifier constants must keep these bit values.
      const int modifiers = parameter - 1;
      Add(keys, Capability((std::string(e.name) + std::to_string(parameter)).c_str()),
          NamedKeyCodes(e.key, modifiers));
    }
  }
  // kf1-kf12, then by ncurses' convention kf13-24 with Shift, kf25-36 with
  // Ctrl, kf37-48 with both, kf49-60 with Alt.
  constexpr int kGroupModifiers[] = {0, modifier::kShift, modifier::kCtrl,
                                     modifier::kCtrl | modifier::kShift, modifier::kAlt};
  for (int n = 1; n <= 60; ++n) {
    const int group = (n - 1) / 12;
    // Needs kF1 to kF12 to be consecutive in NamedKey. For kf30, group is 29 / 12 = 2 (Ctrl) and
    // 29 % 12 = 5 gives F6.
    const auto key = static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + (n - 1) % 12);
    Add(keys, Capability(("kf" + std::to_string(n)).c_str()),
        NamedKeyCodes(key, kGroupModifiers[group]));
  }
  Add(keys, Capability("kent"), {13});
  return keys;
}

std::string GiveBackSequences() {
  // PrepareGiveBack keeps 256 bytes, so in a longer result rmcup, being last, is cut first.
  return Capability("sgr0") + Capability("cnorm") + Capability("rmkx") + Capability("rmcup");
}

Result<Done> CheckTerminalType() {
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') {
    return Failure{
        "TERM is not set; set it to the type of this terminal (for example xterm-256color)"};
  }
  const std::string quoted = std::string("\"") + type + "\"";
  int status = 0;
  // With a status pointer setupterm reports failure by returning; given null it would print a
  // message and exit.
  if (setupterm(type, STDOUT_FILENO, &status) != OK) {
    return Failure{status == -1 ? "the terminal database (terminfo) cannot be found"
                                : "unknown terminal type " + quoted +
                                      " (TERM); set TERM to the type of this terminal"};
  }
  const bool canAddress = !Capability("cup").empty();
  // set_curterm hands back the description loaded above so that it can be freed; cup must be read
  // before this.
  del_curterm(set_curterm(nullptr));
  if (!canAddress) {
    return Failure{"the terminal type " + quoted +
                   " cannot place the cursor; a full-screen terminal is needed"};
  }
  return Done{};
}

}  // namespace kalderun
