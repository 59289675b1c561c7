// Keys from the bytes a terminal sends, as the codes a PC keyboard gives.
// Pure: no terminal, no curses; the back end feeds it what it reads and
// tells it when the escape delay has passed.
//
// PC codes. An ordinary key is its CP437 code: Enter 13, Backspace 8, the
// DEL character 127, Escape 27, Tab 9; a character typed in UTF-8 (or
// Latin-1) is its CP437 code, and one the code page lacks gives nothing.
// Ctrl-@ (byte 0) is the extended key 0,3. An extended key is 0 followed by
// its scan code:
//
//   key            plain  Shift  Ctrl  Alt
//   Up               72     72    141   152
//   Down             80     80    145   160
//   Left             75     75    115   155
//   Right            77     77    116   157
//   Home             71     71    119   151
//   End              79     79    117   159
//   PgUp             73     73    132   153
//   PgDn             81     81    118   161
//   Insert           82     82    146   162
//   Delete           83     83    147   163
//   F1 .. F10     59-68  84-93  94-103 104-113
//   F11             133    135    137   139
//   F12             134    136    138   140
//   Shift-Tab        15     15    148   165
//   keypad 5 (no Num Lock): '5', Ctrl 143
//
// As on the PC, Shift leaves the grey keys as they are; of several
// modifiers Alt counts first, then Ctrl. Alt with a key of the main block
// gives that key's own scan code (Alt-A 0,30, Alt-[ 0,26, Alt-Space 0,57),
// a shifted character the code of its key (Alt-! as Alt-1), except the
// digit row: Alt-1 .. Alt-9, Alt-0, Alt--, Alt-= are 0,120 .. 0,131.
// Alt-Escape 0,1, Alt-Backspace 0,14, Alt-Enter 0,28, Alt-Tab 0,165. A key
// with no PC code (an unknown sequence, Alt with another control key or a
// character outside ASCII) is the extended key 0,255, a scan code no
// keyboard key has.
//
// The keypad is read as with Num Lock on: in application mode ESC O p ..
// ESC O y are the digits 0 to 9, ESC O n the point, ESC O M Enter, and
// ESC O k, m, j, o, X, l the characters + - * / = , (refused by the entry
// fields like the keys of the main block).
//
// Sequences known without the terminal's description: xterm and VT220
// (CSI and SS3, with xterm's modifier parameter: 2 Shift, 3 Alt, 5 Ctrl...),
// rxvt (ESC [ a-d Shift and ESC O a-d Ctrl arrows, the finals ^ $ @ for
// Ctrl, Shift and both), the Linux console (ESC [ [ A-E for F1-F5, ESC [ 25~
// to 34~ for Shift-F1 to F8) and an Escape before a sequence for Alt. Every
// sequence is consumed whole: one that is known nowhere is the unknown
// extended key, never Escape and characters. A lone Escape is Escape once
// the escape delay passes with nothing after it; ESC [ and ESC O alone are
// Alt-[ and Alt-O.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kalderun {

// Keys that have a row in the table above.
enum class NamedKey {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kF1,  // kF1 + n - 1 is Fn, up to F12
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kBackTab,
  kKeypadCentre,
};

// Modifier bits, as xterm's modifier parameter less one.
namespace modifier {
inline constexpr int kShift = 1;
inline constexpr int kAlt = 2;
inline constexpr int kCtrl = 4;
inline constexpr int kMeta = 8;  // counted as Alt
}  // namespace modifier

// The PC codes of a named key with modifiers (bits of `modifier`).
std::vector<int> NamedKeyCodes(NamedKey key, int modifiers);

// The scan code of a key no PC key has.
inline constexpr int kUnknownScan = 0xFF;

// A sequence a terminal's description lists for a key, with its PC codes.
struct KeySequence {
  std::string bytes;
  std::vector<int> codes;
};

enum class TextEncoding { kUtf8, kLatin1 };

class KeyDecoder {
 public:
  // `listed`: sequences from the terminal's description, for those the
  // built-in rules do not know (the built-in meaning wins: terminal
  // descriptions disagree on the keypad). Sequences that do not end where
  // an escape sequence ends are left out.
  explicit KeyDecoder(TextEncoding encoding = TextEncoding::kUtf8,
                      const std::vector<KeySequence>& listed = {});

  // Takes bytes as read; the codes of every key they complete are appended
  // to `codes`.
  void Feed(std::string_view bytes, std::vector<int>& codes);
  // The escape delay has passed since the last byte: a sequence begun ends
  // as what it is so far.
  void Timeout(std::vector<int>& codes);
  // True while a sequence begun with Escape waits for more bytes.
  bool Waiting() const { return !sequence_.empty(); }
  // Forgets what is half read.
  void Reset();

 private:
  void FeedByte(unsigned char byte, std::vector<int>& codes);
  void Text(unsigned char byte, std::vector<int>& codes);
  std::vector<int> Resolve(std::string_view sequence) const;

  TextEncoding encoding_;
  std::map<std::string, std::vector<int>, std::less<>> listed_;
  std::string sequence_;   // from the Escape on
  bool overlong_ = false;  // bytes of it were dropped
  char32_t utf8_ = 0;      // a character being read
  int utf8Left_ = 0;       // its bytes still to come
  bool afterCr_ = false;   // the last byte was a carriage return outside a sequence
};

}  // namespace kalderun
