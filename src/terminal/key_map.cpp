#include "terminal/key_map.h"

#include <array>
#include <cstdint>
#include <optional>

#include "calc/cp437.h"
#include "calc/utf8.h"

namespace kalderun {

namespace {

constexpr char kEsc = '\x1b';

// Scan codes of each named key: plain, Shift, Ctrl, Alt.
struct Scans {
  int plain;
  int shift;
  int ctrl;
  int alt;
};

constexpr std::array<Scans, 24> kScans = {{
    {72, 72, 141, 152},         // Up
    {80, 80, 145, 160},         // Down
    {75, 75, 115, 155},         // Left
    {77, 77, 116, 157},         // Right
    {71, 71, 119, 151},         // Home
    {79, 79, 117, 159},         // End
    {73, 73, 132, 153},         // PgUp
    {81, 81, 118, 161},         // PgDn
    {82, 82, 146, 162},         // Insert
    {83, 83, 147, 163},         // Delete
    {59, 84, 94, 104},          // F1
    {60, 85, 95, 105},          // F2
    {61, 86, 96, 106},          // F3
    {62, 87, 97, 107},          // F4
    {63, 88, 98, 108},          // F5
    {64, 89, 99, 109},          // F6
    {65, 90, 100, 110},         // F7
    {66, 91, 101, 111},         // F8
    {67, 92, 102, 112},         // F9
    {68, 93, 103, 113},         // F10
    {133, 135, 137, 139},       // F11
    {134, 136, 138, 140},       // F12
    {15, 15, 148, 165},         // Shift-Tab
    {0, 0, 143, kUnknownScan},  // keypad 5: plain and Shift give the digit
}};

std::vector<int> Unknown() {
  return {0, kUnknownScan};
}

// A key as the rules below read it: named with modifiers, or a character
// (keypad keys) with modifiers.
struct Key {
  std::optional<NamedKey> named;
  int character = 0;
  int modifiers = 0;
};

std::vector<int> CodesOf(const Key& key) {
  if (key.named) return NamedKeyCodes(*key.named, key.modifiers);
  if (key.modifiers & ~modifier::kShift) return Unknown();
  return {key.character};
}

// Main-block keys for Alt: the scan code of the key that carries the
// character (US layout), or 0.
int AltScan(unsigned char c) {
  constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr int kRowStart[] = {16, 30, 44};
  if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
  for (std::size_t r = 0; r < 3; ++r) {
    const std::size_t at = kRows[r].find(static_cast<char>(c));
    if (at != std::string_view::npos) return kRowStart[r] + static_cast<int>(at);
  }
  // The digit row has Alt codes of its own.
  constexpr std::string_view kDigitRow = "1234567890-=";
  constexpr std::string_view kDigitRowShifted = "!@#$%^&*()_+";
  std::size_t at = kDigitRow.find(static_cast<char>(c));
  if (at == std::string_view::npos) at = kDigitRowShifted.find(static_cast<char>(c));
  if (at != std::string_view::npos) return 120 + static_cast<int>(at);
  struct Punctuation {
    char plain;
    char shifted;
    int scan;
  };
  constexpr Punctuation kPunctuation[] = {
      {'[', '{', 26},  {']', '}', 27}, {';', ':', 39}, {'\'', '"', 40}, {'`', '~', 41},
      {'\\', '|', 43}, {',', '<', 51}, {'.', '>', 52}, {'/', '?', 53},  {' ', ' ', 57},
  };
  for (const Punctuation& p : kPunctuation) {
    if (c == static_cast<unsigned char>(p.plain) || c == static_cast<unsigned char>(p.shifted)) {
      return p.scan;
    }
  }
  switch (c) {
    case 0x08:
    case 0x7F:
      return 14;  // Backspace
    case '\r':
    case '\n':
      return 28;  // Enter
    case '\t':
      return 165;
    case kEsc:
      return 1;
    default:
      return 0;
  }
}

std::vector<int> AltCodes(unsigned char c) {
  const int scan = AltScan(c);
  return scan != 0 ? std::vector<int>{0, scan} : Unknown();
}

bool IsFinal(unsigned char c) {
  return c >= 0x40 && c <= 0x7E;
}
bool IsParameter(unsigned char c) {
  return c >= 0x30 && c <= 0x3F;
}
bool IsIntermediate(unsigned char c) {
  return c >= 0x20 && c <= 0x2F;
}

// A sequence is kept to this length; a longer one (a run of parameters)
// is read to its end and taken as one unknown key.
constexpr std::size_t kLongestSequence = 32;

enum class Shape { kPartial, kWhole, kBroken };

// Where a sequence that begins with Escape stands: needs more bytes, is
// whole, or its last byte cannot belong to it.
Shape ShapeOf(std::string_view s) {
  if (s.size() == 1) return Shape::kPartial;
  const auto c = static_cast<unsigned char>(s[1]);
  if (c == kEsc) {
    // Alt before a sequence (rxvt); before anything else: Alt-Escape.
    if (s.size() == 2) return Shape::kPartial;
    if (s[2] != '[' && s[2] != 'O') return Shape::kBroken;
    return ShapeOf(s.substr(1));
  }
  if (c == '[' || c == 'O') {
    if (s.size() == 2) return Shape::kPartial;
    if (c == '[' && s[2] == '[') {  // Linux console: ESC [ [ A
      if (s.size() == 3) return Shape::kPartial;
      return IsFinal(static_cast<unsigned char>(s[3])) && s.size() == 4 ? Shape::kWhole
                                                                        : Shape::kBroken;
    }
    bool intermediates = false;
    for (std::size_t i = 2; i < s.size(); ++i) {
      const auto b = static_cast<unsigned char>(s[i]);
      const bool last = i + 1 == s.size();
      // rxvt ends Shift-modified keys with '$', which ECMA-48 calls an
      // intermediate.
      if (IsFinal(b) || (c == '[' && b == '$')) return last ? Shape::kWhole : Shape::kBroken;
      if (IsParameter(b) && !intermediates) continue;
      if (c == '[' && IsIntermediate(b)) {
        intermediates = true;
        continue;
      }
      return Shape::kBroken;
    }
    return Shape::kPartial;
  }
  if (c < 0x80) return Shape::kWhole;  // Alt and a character
  // Alt and a character outside ASCII: its UTF-8 bytes belong to it.
  const int length = Utf8SequenceLength(c);
  if (length == 0) return Shape::kBroken;
  for (std::size_t i = 2; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return Shape::kBroken;
  }
  return s.size() < static_cast<std::size_t>(1 + length) ? Shape::kPartial : Shape::kWhole;
}

// The numbers of a parameter text such as "1;5"; nullopt for other
// parameter characters.
std::optional<std::vector<int>> Numbers(std::string_view text) {
  std::vector<int> numbers;
  if (text.empty()) return numbers;
  int value = 0;
  for (const char c : text) {
    if (c == ';') {
      numbers.push_back(value);
      value = 0;
    } else if (c >= '0' && c <= '9') {
      if (value > 9999) return std::nullopt;
      value = value * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  numbers.push_back(value);
  return numbers;
}

// xterm's modifier parameter: 1 + the modifier bits.
int ModifiersOf(int parameter) {
  if (parameter <= 1) return 0;
  int bits = parameter - 1;
  if (bits & modifier::kMeta) bits = (bits & ~modifier::kMeta) | modifier::kAlt;
  return bits & (modifier::kShift | modifier::kAlt | modifier::kCtrl);
}

NamedKey FunctionKey(int n) {
  return static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + n - 1);
}

// The keys of ESC [ n ~ (VT220, xterm, rxvt, Linux console).
std::optional<Key> TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return Key{NamedKey::kHome};
    case 2:
      return Key{NamedKey::kInsert};
    case 3:
      return Key{NamedKey::kDelete};
    case 4:
    case 8:
      return Key{NamedKey::kEnd};
    case 5:
      return Key{NamedKey::kPageUp};
    case 6:
      return Key{NamedKey::kPageDown};
    default:
      break;
  }
  // F1-F5 at 11-15, F6-F10 at 17-21, F11-F12 at 23-24; 25-34 the VT220's
  // F13-F20, Shift-F1 to F8 on the Linux console.
  constexpr int kFunctionAt[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  for (int f = 1; f <= 12; ++f) {
    if (kFunctionAt[f - 1] == n) return Key{FunctionKey(f)};
  }
  constexpr int kShiftedAt[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int f = 1; f <= 8; ++f) {
    if (kShiftedAt[f - 1] == n) return Key{FunctionKey(f), 0, modifier::kShift};
  }
  return std::nullopt;
}

// Final letters shared by CSI and SS3: cursor keys, Home, End, the keypad
// centre.
std::optional<NamedKey> CursorFinal(char f) {
  switch (f) {
    case 'A':
      return NamedKey::kUp;
    case 'B':
      return NamedKey::kDown;
    case 'C':
      return NamedKey::kRight;
    case 'D':
      return NamedKey::kLeft;
    case 'H':
      return NamedKey::kHome;
    case 'F':
      return NamedKey::kEnd;
    case 'E':
      return NamedKey::kKeypadCentre;
    default:
      return std::nullopt;
  }
}

// rxvt's arrows with a lower-case final: a b c d are Up Down Right Left.
std::optional<NamedKey> RxvtArrow(char f) {
  if (f < 'a' || f > 'd') return std::nullopt;
  return CursorFinal(static_cast<char>(f - 'a' + 'A'));
}

std::optional<Key> CsiKey(std::string_view s) {
  if (s.size() == 4 && s[2] == '[') {
    if (s[3] >= 'A' && s[3] <= 'E') return Key{FunctionKey(s[3] - 'A' + 1)};
    return std::nullopt;
  }
  const char f = s.back();
  const auto numbers = Numbers(s.substr(2, s.size() - 3));
  if (!numbers) return std::nullopt;
  const std::vector<int>& n = *numbers;
  // No parameters, or 1 and the modifier.
  const bool plainOrModified = n.empty() || (n.size() == 2 && n[0] == 1);
  const int modifiers = n.size() == 2 ? ModifiersOf(n[1]) : 0;
  if (auto key = CursorFinal(f); key && plainOrModified) return Key{*key, 0, modifiers};
  if (f == 'Z' && plainOrModified) return Key{NamedKey::kBackTab, 0, modifiers};
  if (f >= 'P' && f <= 'S' && n.size() == 2 && n[0] == 1) {
    return Key{FunctionKey(f - 'P' + 1), 0, modifiers};
  }
  if (auto key = RxvtArrow(f); key && n.empty()) return Key{*key, 0, modifier::kShift};
  if ((f == '~' || f == '^' || f == '$' || f == '@') && !n.empty() && n.size() <= 2) {
    std::optional<Key> key = TildeKey(n[0]);
    if (!key) return std::nullopt;
    if (f == '~') key->modifiers |= modifiers;
    if (f == '^') key->modifiers |= modifier::kCtrl;
    if (f == '$') key->modifiers |= modifier::kShift;
    if (f == '@') key->modifiers |= modifier::kCtrl | modifier::kShift;
    return key;
  }
  return std::nullopt;
}

std::optional<Key> Ss3Key(std::string_view s) {
  const char f = s.back();
  const auto numbers = Numbers(s.substr(2, s.size() - 3));
  if (!numbers || numbers->size() > 2) return std::nullopt;
  // ESC O 2 P (the modifier alone) or ESC O 1 ; 2 P.
  const int modifiers = numbers->empty() ? 0 : ModifiersOf(numbers->back());
  if (auto key = CursorFinal(f)) return Key{*key, 0, modifiers};
  if (f >= 'P' && f <= 'S') return Key{FunctionKey(f - 'P' + 1), 0, modifiers};
  if (auto key = RxvtArrow(f); key && numbers->empty()) return Key{*key, 0, modifier::kCtrl};
  if (f >= 'p' && f <= 'y') return Key{std::nullopt, '0' + (f - 'p'), modifiers};
  constexpr std::string_view kFinals = "nMkmjoXlI";
  constexpr std::string_view kCharacters = ".\r+-*/=,\t";
  const std::size_t at = kFinals.find(f);
  if (at != std::string_view::npos) {
    return Key{std::nullopt, static_cast<unsigned char>(kCharacters[at]), modifiers};
  }
  return std::nullopt;
}

// A sequence cut short (by the delay, or by a byte that cannot belong to
// it).
std::vector<int> PartialCodes(std::string_view s) {
  if (s == "\x1b") return {27};
  if (s.size() == 2 && (s[1] == kEsc || s[1] == '[' || s[1] == 'O')) {
    return AltCodes(static_cast<unsigned char>(s[1]));
  }
  return Unknown();
}

}  // namespace

std::vector<int> NamedKeyCodes(NamedKey key, int modifiers) {
  const Scans& scans = kScans[static_cast<std::size_t>(key)];
  int scan = scans.plain;
  if (modifiers & (modifier::kAlt | modifier::kMeta)) {
    scan = scans.alt;
  } else if (modifiers & modifier::kCtrl) {
    scan = scans.ctrl;
  } else if (modifiers & modifier::kShift) {
    scan = scans.shift;
  }
  if (scan == 0) return {'5'};  // the keypad centre, as with Num Lock on
  return {0, scan};
}

KeyDecoder::KeyDecoder(TextEncoding encoding, const std::vector<KeySequence>& listed)
    : encoding_(encoding) {
  for (const KeySequence& k : listed) {
    if (k.bytes.size() < 2 || k.bytes[0] != kEsc || k.codes.empty()) continue;
    bool fits = true;
    for (std::size_t n = 1; n < k.bytes.size() && fits; ++n) {
      fits = ShapeOf(std::string_view(k.bytes).substr(0, n)) == Shape::kPartial;
    }
    if (fits && ShapeOf(k.bytes) == Shape::kWhole) listed_.emplace(k.bytes, k.codes);
  }
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<int>& codes) {
  for (const char b : bytes) FeedByte(static_cast<unsigned char>(b), codes);
}

void KeyDecoder::FeedByte(unsigned char byte, std::vector<int>& codes) {
  // Text copied on Windows ends its lines with CR LF: one Enter, not two.
  const bool lineFeedAfterReturn = afterCr_ && byte == '\n';
  afterCr_ = byte == '\r' && sequence_.empty();
  if (lineFeedAfterReturn) return;
  if (sequence_.empty()) {
    if (byte == kEsc) {
      utf8Left_ = 0;  // a character cut short is dropped
      sequence_.push_back(kEsc);
    } else {
      Text(byte, codes);
    }
    return;
  }
  sequence_.push_back(static_cast<char>(byte));
  switch (ShapeOf(sequence_)) {
    case Shape::kPartial:
      if (sequence_.size() > kLongestSequence) {
        sequence_.erase(3, 1);  // a parameter byte: the shape stays
        overlong_ = true;
      }
      return;
    case Shape::kWhole: {
      const std::vector<int> key = overlong_ ? Unknown() : Resolve(sequence_);
      overlong_ = false;
      codes.insert(codes.end(), key.begin(), key.end());
      sequence_.clear();
      return;
    }
    case Shape::kBroken: {
      // What came before the byte is one key; the byte starts afresh.
      sequence_.pop_back();
      const std::vector<int> key = PartialCodes(sequence_);
      codes.insert(codes.end(), key.begin(), key.end());
      sequence_.clear();
      overlong_ = false;
      FeedByte(byte, codes);
      return;
    }
  }
}

void KeyDecoder::Timeout(std::vector<int>& codes) {
  if (sequence_.empty()) return;
  const std::vector<int> key = PartialCodes(sequence_);
  codes.insert(codes.end(), key.begin(), key.end());
  sequence_.clear();
  overlong_ = false;
}

void KeyDecoder::Reset() {
  afterCr_ = false;
  sequence_.clear();
  overlong_ = false;
  utf8Left_ = 0;
}

void KeyDecoder::Text(unsigned char byte, std::vector<int>& codes) {
  char32_t character = byte;
  if (encoding_ == TextEncoding::kUtf8) {
    if (utf8Left_ > 0 && (byte & 0xC0) == 0x80) {
      utf8_ = (utf8_ << 6) | (byte & 0x3F);
      if (--utf8Left_ > 0) return;
      character = utf8_;
    } else {
      utf8Left_ = 0;  // a character cut short is dropped
      if (byte >= 0x80) {
        const int length = Utf8SequenceLength(byte);
        if (length >= 2) {
          utf8Left_ = length - 1;
          utf8_ = byte & (0x7F >> length);
        }
        return;  // a lead byte, or one that cannot be: dropped
      }
    }
  }
  if (character == 0) {
    codes.insert(codes.end(), {0, 3});
  } else if (character == '\r' || character == '\n') {
    codes.push_back(13);
  } else if (character < 0x80) {
    codes.push_back(static_cast<int>(character));
  } else if (auto code = UnicodeToCp437(character)) {
    codes.push_back(*code);
  }
}

std::vector<int> KeyDecoder::Resolve(std::string_view s) const {
  if (s[1] == kEsc) {
    // Alt before a sequence: the key it names, with Alt.
    std::optional<Key> key = s[2] == '[' ? CsiKey(s.substr(1)) : Ss3Key(s.substr(1));
    if (!key || !key->named) return Unknown();
    key->modifiers |= modifier::kAlt;
    return CodesOf(*key);
  }
  std::optional<Key> key;
  if (s[1] == '[') key = CsiKey(s);
  if (s[1] == 'O') key = Ss3Key(s);
  if (key) return CodesOf(*key);
  if (auto listed = listed_.find(s); listed != listed_.end()) return listed->second;
  if (s.size() == 2) return AltCodes(static_cast<unsigned char>(s[1]));
  return Unknown();
}

}  // namespace kalderun
