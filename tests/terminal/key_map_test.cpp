/*
 * Checks how terminal bytes become PC key codes, mostly through tables of byte strings with the
 * codes expected. Each table row goes through a new decoder twice, in one piece and byte by byte,
 * and then the escape delay is made to pass, so a result cannot depend on how the bytes arrive.
 * Separate tests follow the waiting state from feed to feed, add sequences listed by a terminal
 * description, and pass decoded codes on through a scripted platform to GetKey.
 */
#include "terminal/key_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classic/console.h"
#include "support/scripted_platform.h"

namespace kalderun {
namespace {

using Codes = std::vector<int>;

// A plain key is one number in pc and an extended key two, 0 and its scan code. The bytes are a
// std::string rather than a pointer so that a row can hold a NUL, as Ctrl-@ does.
struct ByteCase {
  const char* name;
  std::string bytes;
  Codes pc;
};

// Fed at once, and byte by byte: the same keys either way. The escape
// delay passes after the last byte.
Codes Decode(KeyDecoder& decoder, const std::string& bytes, bool bytewise) {
  Codes codes;
  if (bytewise) {
    // Single-byte feeds make the decoder carry an unfinished sequence or character from one call
    // to the next.
    for (const char b : bytes) decoder.Feed(std::string_view(&b, 1), codes);
  } else {
    decoder.Feed(bytes, codes);
  }
  // Ends whatever is still open: a lone Escape becomes 27, and Escape with [ becomes Alt-[, 0 26.
  // For complete sequences it must add nothing.
  decoder.Timeout(codes);
  return codes;
}

void ExpectDecoded(const std::vector<ByteCase>& cases, TextEncoding encoding = TextEncoding::kUtf8,
                   const std::vector<KeySequence>& listed = {}) {
  for (const ByteCase& c : cases) {
    for (const bool bytewise : {false, true}) {
      KeyDecoder decoder(encoding, listed);
      EXPECT_EQ(Decode(decoder, c.bytes, bytewise), c.pc)
          << c.name << (bytewise ? " (bytewise)" : "");
      // After the delay nothing may be left waiting, whatever the bytes were.
      EXPECT_FALSE(decoder.Waiting()) << c.name;
    }
  }
}

TEST(KeyDecoder, CharactersAndControlKeys) {
  // An LF is dropped only directly after a CR, so CR CR LF gives two Enters, and a key in between
  // makes the LF count again. The literal for the character cut short is in two parts because a
  // hex escape would take the a as another digit. Characters without a CP437 code and broken bytes
  // give no key at all.
  ExpectDecoded({
      {"letter", "a", {'a'}},
      {"digits and point", "4.5", {'4', '.', '5'}},
      {"carriage return", "\r", {13}},
      {"line feed", "\n", {13}},
      // Text copied on Windows: CR LF is one Enter; apart, each is one.
      {"CR LF pasted", "41\r\n40\r\n", {'4', '1', 13, '4', '0', 13}},
      {"LF CR", "\n\r", {13, 13}},
      {"CR CR LF", "\r\r\n", {13, 13}},
      {"CR, a key, LF", "\ra\n", {13, 'a', 13}},
      {"Backspace as Ctrl-H", "\b", {8}},
      {"DEL character", "\x7f", {127}},
      {"Tab", "\t", {9}},
      {"Ctrl-C as a byte", "\x03", {3}},
      {"Ctrl-@", std::string(1, '\0'), {0, 3}},
      {"e acute in UTF-8", "\xc3\xa9", {130}},
      {"double line in UTF-8", "\xe2\x95\x90", {205}},
      {"no CP437 code", "\xe4\xb8\xad", {}},
      {"byte that cannot lead", "\xff", {}},
      {"character cut short",
       "\xc3"
       "a",
       {'a'}},
  });
  // The single byte E9 must give the same 130 that C3 A9 gives in UTF-8.
  ExpectDecoded({{"e acute in Latin-1", "\xe9", {130}}}, TextEncoding::kLatin1);
}

TEST(KeyDecoder, EscapeAndAlt) {
  // Escape followed by a key means Alt with that key, given as 0 and a scan code; where the PC has
  // no such code, 0 255 stands for it. Some rows write Escape in octal because \x1b followed by a
  // hex digit such as a or 1 would be read as one longer escape, while an octal one stops after
  // three digits. Before a broken byte the Escape counts alone and the byte is dropped.
  ExpectDecoded({
      {"lone Escape", "\x1b", {27}},
      {"Alt-a", "\033a", {0, 30}},
      {"Alt-A", "\033A", {0, 30}},
      {"Alt-q", "\x1bq", {0, 16}},
      {"Alt-m", "\x1bm", {0, 50}},
      {"Alt-1", "\0331", {0, 120}},
      {"Alt-5", "\0335", {0, 124}},
      {"Alt-0", "\0330", {0, 129}},
      {"Alt-=", "\x1b=", {0, 131}},
      {"Alt-! as Alt-1", "\x1b!", {0, 120}},
      {"Alt-/", "\x1b/", {0, 53}},
      {"Alt-Space", "\x1b ", {0, 57}},
      {"Alt-Backspace", "\x1b\x7f", {0, 14}},
      {"Alt-Enter", "\x1b\r", {0, 28}},
      {"Alt-Tab", "\x1b\t", {0, 165}},
      {"Alt-Escape", "\x1b\x1b", {0, 1}},
      {"Alt-[ alone", "\x1b[", {0, 26}},
      {"Alt-O alone", "\x1bO", {0, 24}},
      {"Alt and a control key", "\x1b\x01", {0, 255}},
      {"Alt and e acute", "\x1b\xc3\xa9", {0, 255}},
      {"Alt-Escape, then a letter", "\x1b\x1bx", {0, 1, 'x'}},
      {"Escape before a broken byte", "\x1b\x80", {27}},
  });
}

TEST(KeyDecoder, CursorAndFunctionKeys) {
  // The same key may arrive with [ or with O after the Escape, depending on the terminal's mode.
  // The codes do not run on evenly: the number before the tilde jumps from 15 for F5 to 17 for F6,
  // and the scan code from 68 for F10 to 133 for F11, so neither can be worked out by simple
  // counting.
  ExpectDecoded({
      {"Up, normal mode", "\x1b[A", {0, 72}},
      {"Up, application mode", "\x1bOA", {0, 72}},
      {"Down", "\x1b[B", {0, 80}},
      {"Right", "\x1bOC", {0, 77}},
      {"Left", "\x1b[D", {0, 75}},
      {"Home", "\x1b[H", {0, 71}},
      {"End", "\x1bOF", {0, 79}},
      {"Home, VT220", "\x1b[1~", {0, 71}},
      {"Insert", "\x1b[2~", {0, 82}},
      {"Delete", "\x1b[3~", {0, 83}},
      {"End, VT220", "\x1b[4~", {0, 79}},
      {"PgUp", "\x1b[5~", {0, 73}},
      {"PgDn", "\x1b[6~", {0, 81}},
      {"Home, rxvt", "\x1b[7~", {0, 71}},
      {"End, rxvt", "\x1b[8~", {0, 79}},
      {"Shift-Tab", "\x1b[Z", {0, 15}},
      {"F1", "\x1bOP", {0, 59}},
      {"F4", "\x1bOS", {0, 62}},
      {"F1, rxvt", "\x1b[11~", {0, 59}},
      {"F5", "\x1b[15~", {0, 63}},
      {"F6", "\x1b[17~", {0, 64}},
      {"F10", "\x1b[21~", {0, 68}},
      {"F11", "\x1b[23~", {0, 133}},
      {"F12", "\x1b[24~", {0, 134}},
      {"F1, Linux console", "\x1b[[A", {0, 59}},
      {"F5, Linux console", "\x1b[[E", {0, 63}},
      {"Shift-F1, Linux console", "\x1b[25~", {0, 84}},
      {"Shift-F8, Linux console", "\x1b[34~", {0, 91}},
  });
}

TEST(KeyDecoder, ModifiedKeys) {
  // The modifier number is 1 plus Shift 1, Alt 2, Ctrl 4 and Meta 8. So 6 is Shift and Ctrl, where
  // Ctrl wins, and 7 is Alt and Ctrl, where Alt wins; 9 is Meta, taken as Alt. Shift changes
  // function keys (F1 goes from 59 to 84) but leaves the cursor keys as they are. The rxvt rows
  // mark the modifier in the last byte instead: ^ for Ctrl, $ for Shift, @ for both, or a small
  // letter for a cursor key.
  ExpectDecoded({
      {"Shift-Up: the grey key as it is", "\x1b[1;2A", {0, 72}},
      {"Ctrl-Left", "\x1b[1;5D", {0, 115}},
      {"Ctrl-Right", "\x1b[1;5C", {0, 116}},
      {"Ctrl-Shift-Right: Ctrl", "\x1b[1;6C", {0, 116}},
      {"Alt-Up", "\x1b[1;3A", {0, 152}},
      {"Alt-Ctrl-Up: Alt", "\x1b[1;7A", {0, 152}},
      {"Meta-Up: Alt", "\x1b[1;9A", {0, 152}},
      {"Ctrl-Home", "\x1b[1;5H", {0, 119}},
      {"Shift-F1", "\x1b[1;2P", {0, 84}},
      {"Ctrl-F1", "\x1b[1;5P", {0, 94}},
      {"Alt-F1", "\x1b[1;3P", {0, 104}},
      {"Shift-F1, modifier alone", "\x1bO2P", {0, 84}},
      {"Shift-F5", "\x1b[15;2~", {0, 88}},
      {"Ctrl-F12", "\x1b[24;5~", {0, 138}},
      {"Alt-F11", "\x1b[23;3~", {0, 139}},
      {"Ctrl-Delete", "\x1b[3;5~", {0, 147}},
      {"Ctrl-PgUp", "\x1b[5;5~", {0, 132}},
      {"Ctrl-Shift-Tab", "\x1b[1;6Z", {0, 148}},
      {"Shift-Up, rxvt", "\x1b[a", {0, 72}},
      {"Ctrl-Up, rxvt", "\x1bOa", {0, 141}},
      {"Ctrl-Left, rxvt", "\x1bOd", {0, 115}},
      {"Ctrl-Insert, rxvt", "\x1b[2^", {0, 146}},
      {"Shift-F11, rxvt", "\x1b[23$", {0, 135}},
      {"Ctrl-F1, rxvt", "\x1b[11^", {0, 94}},
      {"Ctrl-Shift-Delete, rxvt", "\x1b[3@", {0, 147}},
      {"Alt-Up, rxvt", "\x1b\x1b[A", {0, 152}},
      {"Alt-F1, rxvt", "\x1b\x1bOP", {0, 104}},
  });
}

TEST(KeyDecoder, KeypadInApplicationMode) {
  std::vector<ByteCase> cases;
  for (char digit = '0'; digit <= '9'; ++digit) {
    // The digits 0 to 9 are sent as the letters p to y: 7 is p plus 7, that is w.
    cases.push_back(
        {"digit", std::string("\x1bO") + static_cast<char>('p' + (digit - '0')), {digit}});
  }
  // Keypad keys give the plain character, not an extended code. Shift does not alter a digit, but
  // Ctrl with a digit has no PC code and gives 0 255, unlike Ctrl with the centre key, which has
  // 143.
  const std::vector<ByteCase> others = {
      {"point", "\x1bOn", {'.'}},
      {"Enter", "\x1bOM", {13}},
      {"plus", "\x1bOk", {'+'}},
      {"minus", "\x1bOm", {'-'}},
      {"times", "\x1bOj", {'*'}},
      {"divide", "\x1bOo", {'/'}},
      {"equals", "\x1bOX", {'='}},
      {"comma (VT220)", "\x1bOl", {','}},
      {"centre without Num Lock", "\x1bOE", {'5'}},
      {"centre, normal mode", "\x1b[E", {'5'}},
      {"Ctrl and the centre", "\x1b[1;5E", {0, 143}},
      {"Shift and a digit", "\x1bO2q", {'1'}},
      {"Ctrl and a digit", "\x1bO5q", {0, 255}},
  };
  cases.insert(cases.end(), others.begin(), others.end());
  ExpectDecoded(cases);
}

// Sequences nobody knows are one extended key; a byte that cannot belong
// to a sequence ends it and is read afresh.
TEST(KeyDecoder, UnknownSequencesAreConsumedWhole) {
  // One unknown sequence must give exactly one key, or its remaining bytes would reach the program
  // as typed characters. The byte that cuts a sequence short is kept: Enter after an unfinished
  // one gives 0 255 and then 13. Escape and [ with nothing more is still Alt-[, so a new sequence
  // right after it gives 0 26 and then 0 72.
  ExpectDecoded({
      {"unknown CSI final", "\x1b[99;9x", {0, 255}},
      {"unknown SS3 final", "\x1bO2z", {0, 255}},
      {"unknown tilde number", "\x1b[99~", {0, 255}},
      {"bracketed paste start", "\x1b[200~", {0, 255}},
      {"private parameters", "\x1b[?1;2c", {0, 255}},
      {"intermediate byte", "\x1b[1 q", {0, 255}},
      {"key after a sequence",
       "\x1b[1;2A"
       "5",
       {0, 72, '5'}},
      {"sequence cut by Enter", "\x1b[1;\r", {0, 255, 13}},
      {"cut short by the delay", "\x1b[1;", {0, 255}},
      {"Alt-[ cut by a new sequence", "\x1b[\x1b[A", {0, 26, 0, 72}},
      {"two sequences", "\x1bOq\x1bOn", {'1', '.'}},
      {"long run of parameters", "\x1b[" + std::string(40, '1') + "~", {0, 255}},
  });
}

TEST(KeyDecoder, WaitsForTheDelayAfterEscapeOnly) {
  KeyDecoder decoder;
  Codes codes;
  // Feed appends to codes and holds an unfinished sequence back, so the list stays empty until the
  // sequence ends or the delay passes.
  decoder.Feed("\x1b", codes);
  EXPECT_TRUE(decoder.Waiting());
  EXPECT_TRUE(codes.empty());
  decoder.Feed("[1;", codes);
  EXPECT_TRUE(decoder.Waiting());
  // The three feeds join to one sequence, Ctrl-Left, and its final D ends the wait without a
  // Timeout.
  decoder.Feed("5D", codes);
  EXPECT_FALSE(decoder.Waiting());
  EXPECT_EQ(codes, (Codes{0, 115}));
  // A character cut short waits for no delay.
  decoder.Feed("\xc3", codes);
  EXPECT_FALSE(decoder.Waiting());
  // Forgotten on reset.
  decoder.Feed("\x1b[1", codes);
  // Without the reset the a below would be read as the end of the open sequence instead of as a
  // letter.
  decoder.Reset();
  EXPECT_FALSE(decoder.Waiting());
  decoder.Feed("a", codes);
  // The codes from before are still there, since Reset clears the decoder and not the caller's
  // list.
  EXPECT_EQ(codes, (Codes{0, 115, 'a'}));
}

// What the terminal's description lists fills in what the rules do not
// know; it never overrides them.
TEST(KeyDecoder, ListedSequences) {
  const std::vector<KeySequence> listed = {
      {"\033A", {0, 72}},     // a VT52's Up
      {"\x1b[99~", {0, 61}},  // a function key of its own
      {"\x1bOq", {'7'}},      // vt100's description calls KP 1 "ka1"
      {"\x1b[1", {0, 59}},    // not where a sequence ends: left out
      {"q", {0, 59}},         // not a sequence: left out
  };
  // A listed Escape and letter does win over the Alt reading: \033A is Alt-A, 0 30, without the
  // list and Up with it, while the unlisted \033B stays Alt-B. The listed CSI sequence would
  // otherwise give 0 255. The entry that stops at 1 has to be left out, or it would match inside
  // Home's \x1b[1~ and leave the tilde behind.
  ExpectDecoded(
      {
          {"listed Escape and letter", "\033A", {0, 72}},
          {"listed CSI", "\x1b[99~", {0, 61}},
          {"built-in keypad wins", "\x1bOq", {'1'}},
          {"unlisted Alt key", "\033B", {0, 48}},
          {"prefix left out", "\x1b[1~", {0, 71}},
          {"character left out", "q", {'q'}},
      },
      TextEncoding::kUtf8, listed);
}

// The codes reach GetKey as the PC keyboard would give them.
TEST(KeyDecoder, GetKeyFoldsExtendedKeys) {
  struct Case {
    const char* name;
    const char* bytes;
    int getKey;
  };
  // GetKey folds 0 and a scan code into one number by setting the top bit: Up is 72 + 128 = 200
  // and Delete 83 + 128 = 211. Plain characters pass unchanged.
  const Case cases[] = {
      {"Up", "\x1b[A", 200},         {"Delete", "\x1b[3~", 211},  {"F1", "\x1bOP", 59 | 0x80},
      {"Alt-a", "\033a", 30 | 0x80}, {"keypad 3", "\x1bOs", '3'}, {"keypad Enter", "\x1bOM", 13},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    Codes codes;
    // No Timeout is needed here, because each of these byte strings is complete in itself.
    decoder.Feed(c.bytes, codes);
    test::ScriptedPlatform pc;
    pc.AddKeys(codes);
    EXPECT_EQ(GetKey(pc), c.getKey) << c.name;
    // An extended key fills two script entries, so nothing left over shows that GetKey took the
    // scan code along with the 0.
    EXPECT_EQ(pc.KeysLeft(), 0u) << c.name;
  }
}

}  // namespace
}  // namespace kalderun
