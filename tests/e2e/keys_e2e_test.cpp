// Keys as terminals send them, as raw bytes, under the common terminal
// types: the keypad in application mode, Alt combinations, modified arrows
// and function keys, sequences nobody knows, and a lone Escape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/terminal_checks.h"
#include "e2e/vterm_session.h"
#include "support/temp_dir.h"

namespace kalderun::e2e {
namespace {

using kalderun::test::TempDir;

SessionOptions Fast(const TempDir& dir, const std::string& term) {
  SessionOptions options;
  options.directory = dir.Path();
  options.arguments = {"P-"};  // no data files: no other prompt
  options.speedup = 10;
  options.term = term;
  return options;
}

// What one key does in the latitude field: types `typed` (the field's text
// afterwards), or rings the bell and leaves the field as it was.
struct FieldKey {
  const char* name;
  const char* bytes;
  const char* typed;  // nullptr: refused with the bell
};

// Sends each key and checks its effect. A refused key is followed by keys
// that type, so anything it wrongly typed would show.
void TypeIntoTheLatitudeField(VtermSession& s, const std::vector<FieldKey>& keys) {
  for (const FieldKey& k : keys) {
    SCOPED_TRACE(k.name);
    const int bells = s.Bells();
    s.Type(k.bytes);
    if (k.typed != nullptr) {
      const std::string row = std::string(kLatitudePrompt) + " " + k.typed;
      ASSERT_TRUE(s.WaitFor([&] { return s.Row(3) == row; }, 5s)) << s.Text();
      EXPECT_EQ(s.Bells(), bells);
    } else {
      ASSERT_TRUE(s.WaitFor([&] { return s.Bells() > bells; }, 5s)) << s.Text();
      EXPECT_TRUE(s.Running());
    }
  }
}

// Keys every terminal type sends alike: the application keypad (ESC O p to
// ESC O y the digits, ESC O n the point, ESC O M Enter, ESC O k/m/j/o the
// operators), Alt as an Escape prefix, xterm's modified keys, and a
// sequence no terminal sends.
std::vector<FieldKey> CommonKeys() {
  return {
      {"KP 4", "\x1bOt", "4"},
      {"KP +", "\x1bOk", nullptr},
      {"KP 1", "\x1bOq", "41"},
      {"KP -", "\x1bOm", nullptr},
      {"KP *", "\x1bOj", nullptr},
      {"KP /", "\x1bOo", nullptr},
      {"Alt-5", "\0335", nullptr},
      {"Alt-a", "\033a", nullptr},
      {"Alt-Shift-O, as ESC O alone", "\x1bO", nullptr},
      {"Shift-Up", "\x1b[1;2A", nullptr},
      {"Ctrl-Left", "\x1b[1;5D", nullptr},
      {"Alt-Up", "\x1b[1;3A", nullptr},
      {"Shift-F1", "\x1b[1;2P", nullptr},
      {"Ctrl-F1", "\x1b[1;5P", nullptr},
      {"Ctrl-Delete", "\x1b[3;5~", nullptr},
      {"unknown CSI", "\x1b[99;9x", nullptr},
      {"unknown SS3", "\x1bO2z", nullptr},
      {"KP .", "\x1bOn", "41."},
      {"KP 0", "\x1bOp", "41.0"},
      {"KP 2", "\x1bOr", "41.02"},
      {"KP 3", "\x1bOs", "41.023"},
      {"KP 5", "\x1bOu", "41.0235"},
      {"KP 6", "\x1bOv", "41.02356"},
      {"KP 7", "\x1bOw", "41.023567"},
      {"KP 8", "\x1bOx", "41.0235678"},
      {"KP 9", "\x1bOy", "41.02356789"},
      {"main-row 1", "1", "41.023567891"},
  };
}

struct TermKeys {
  const char* term;
  std::vector<FieldKey> own;  // keys this terminal type sends its own way
};

TEST(KeysEndToEnd, KeypadAltAndModifiedKeysInAFieldUnderEveryCommonTerm) {
  const TermKeys terms[] = {
      {"xterm", {{"F1", "\x1bOP", nullptr}, {"Home", "\x1bOH", nullptr}}},
      {"xterm-256color", {{"F1", "\x1bOP", nullptr}, {"Alt-F1", "\x1b[1;3P", nullptr}}},
      {"screen", {{"F1", "\x1bOP", nullptr}, {"Home", "\x1b[1~", nullptr}}},
      {"screen-256color", {{"F5", "\x1b[15~", nullptr}}},
      {"tmux", {{"F1", "\x1bOP", nullptr}, {"Shift-F1", "\x1b[1;2P", nullptr}}},
      {"tmux-256color", {{"F12", "\x1b[24~", nullptr}}},
      {"linux", {{"F1", "\x1b[[A", nullptr}, {"Shift-F1", "\x1b[25~", nullptr}}},
      {"vt100", {{"PF1", "\x1bOP", nullptr}, {"Up", "\x1bOA", nullptr}}},
      {"vt220", {{"F6", "\x1b[17~", nullptr}, {"Find", "\x1b[1~", nullptr}}},
      {"rxvt-unicode",
       {{"Shift-Up", "\x1b[a", nullptr},
        {"Ctrl-Up", "\x1bOa", nullptr},
        {"Ctrl-Insert", "\x1b[2^", nullptr},
        {"Shift-F11", "\x1b[23$", nullptr},
        {"Alt-Up", "\x1b\x1b[A", nullptr}}},
  };
  for (const TermKeys& t : terms) {
    SCOPED_TRACE(t.term);
    TempDir dir;
    VtermSession s(Fast(dir, t.term));
    ASSERT_TRUE(s.WaitFor([&] { return AtLatitudePrompt(s); }, 10s)) << s.Text();
    std::vector<FieldKey> keys = CommonKeys();
    // The terminal's own keys after the first digits, then one that types.
    keys.insert(keys.begin() + 3, t.own.begin(), t.own.end());
    ASSERT_NO_FATAL_FAILURE(TypeIntoTheLatitudeField(s, keys));

    // KP Enter ends the field: 41.02... degrees, then the longitude.
    s.Type("\x1bOM");
    ASSERT_TRUE(s.WaitFor([&] { return s.Row(4).rfind(kLongitudePrompt, 0) == 0; }, 5s))
        << s.Text();
    // A lone Escape stays Escape: the longitude is zero, the program ends.
    s.Type("\x1b");
    ASSERT_TRUE(s.WaitForExit(5s)) << s.Text();
    EXPECT_EQ(s.ExitCode(), 0);
    ExpectTerminalGivenBack(s);
  }
}

// Keypad Enter ends each field like Enter, and a keypad coordinate out of
// range is refused like a typed one: the whole coordinate is asked again,
// with the bell.
TEST(KeysEndToEnd, KeypadEnterEndsTheFieldLikeEnter) {
  TempDir dir;
  VtermSession s(Fast(dir, "tmux-256color"));
  ASSERT_TRUE(s.WaitFor([&] { return AtLatitudePrompt(s); }, 10s)) << s.Text();
  s.Type("\x1bOy\x1bOp");  // 90
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(3) == std::string(kLatitudePrompt) + " 90"; }, 5s));
  s.Type("\x1bOM");
  ASSERT_TRUE(s.WaitForRowContains(3, "Min =", 5s)) << s.Text();
  s.Type("\x1bOM\x1bOM");  // minutes and seconds empty: 90 degrees is refused
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(3) == kLatitudePrompt && s.Bells() == 1; }, 5s))
      << s.Text();
  s.Type("\x1b");
  ASSERT_TRUE(s.WaitForExit(5s)) << s.Text();
  EXPECT_EQ(s.ExitCode(), 0);
}

// At the continue prompt every extended key continues with a new target.
TEST(KeysEndToEnd, ExtendedKeysContinueAtTheContinuePrompt) {
  const FieldKey keys[] = {
      {"Alt-a", "\033a", nullptr},
      {"Alt-5", "\0335", nullptr},
      {"Shift-Up", "\x1b[1;2A", nullptr},
      {"Ctrl-F1", "\x1b[1;5P", nullptr},
      {"unknown CSI", "\x1b[99;9x", nullptr},
      {"KP +", "\x1bOk", nullptr},
  };
  TempDir dir;
  VtermSession s(Fast(dir, "tmux-256color"));
  for (const FieldKey& k : keys) {
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(s.WaitFor([&] { return AtLatitudePrompt(s) && s.Row(24).empty(); }, 10s))
        << s.Text();
    s.Type("41.5\r87.5\r");
    ASSERT_TRUE(s.WaitFor([&] { return s.Row(24).find(kContinuePrompt) == 1; }, 10s)) << s.Text();
    s.Type(k.bytes);
  }
  ASSERT_TRUE(s.WaitFor([&] { return AtLatitudePrompt(s) && s.Row(24).empty(); }, 10s)) << s.Text();
  EXPECT_TRUE(s.Running());
  s.Type("\x1b");
  ASSERT_TRUE(s.WaitForExit(5s)) << s.Text();
  EXPECT_EQ(s.ExitCode(), 0);
}

// Keys as libvterm itself encodes them in the modes the program set.
TEST(KeysEndToEnd, KeypadAsTheTerminalEncodesIt) {
  TempDir dir;
  VtermSession s(Fast(dir, "xterm-256color"));
  ASSERT_TRUE(s.WaitFor([&] { return AtLatitudePrompt(s); }, 10s)) << s.Text();
  s.Key(VTERM_KEY_KP_4);
  s.Key(VTERM_KEY_KP_2);
  s.Key(VTERM_KEY_KP_PERIOD);
  s.Key(VTERM_KEY_KP_8);
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(3) == std::string(kLatitudePrompt) + " 42.8"; }, 5s))
      << s.Text();
  s.Key(VTERM_KEY_KP_ENTER);
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(4).rfind(kLongitudePrompt, 0) == 0; }, 5s)) << s.Text();
  s.Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.WaitForExit(5s)) << s.Text();
  EXPECT_EQ(s.ExitCode(), 0);
}

}  // namespace
}  // namespace kalderun::e2e
