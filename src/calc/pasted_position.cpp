/*
 * Reduces pasted text to plain coordinate text that a later reader can parse: digits, marks and
 * hemisphere letters, never numbers, so no range is checked here. FromNmea and FromMapLink answer
 * in three ways: the position, an empty optional when the text is not of their kind, or a Failure
 * when it is of their kind but gives no usable position. Unwrapped has no failure; it strips
 * headings, brackets and labels and leaves what it does not know as written. The helpers know only
 * ASCII blanks, so other spaces count as blanks only once PlainSpaces has replaced them. No state
 * is kept between calls.
 */
#include "calc/pasted_position.h"

#include <array>
#include <cstdio>
#include <vector>

namespace kalderun {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
// Plain comparisons, so that the bytes of UTF-8 marks, negative where char is signed, are simply
// no digits; the functions of <cctype> may not be given such values.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// Changes ASCII letters only: the bytes of a degree or minute mark pass through, and the length
// and every index stay the same.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Empty parts are kept, so that a field's number holds even when those before it are empty. There
// is at least one part, even for an empty text. The parts are views into `s`, which must outlive
// them.
std::vector<std::string_view> Split(std::string_view s, char at) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == at) {
      parts.push_back(s.substr(from, i - from));
      from = i + 1;
    }
  }
  return parts;
}

// ---- NMEA.

// An NMEA position field, ddmm.mmm or dddmm.mmm: degrees and minutes apart,
// with the letter ("41 52.687N"). Empty when the field is not so shaped.
std::string NmeaCoordinate(std::string_view field, std::string_view letter, bool latitude) {
  field = Trim(field);
  letter = Trim(letter);
  // With no point in the field, `point` is its length, and whole minutes are read the same way.
  const std::size_t point = std::min(field.find('.'), field.size());
  const std::size_t most = latitude ? 4 : 5;
  // Two digits before the point are the minutes, so at least one must be left for the degrees.
  // Three are enough for either coordinate, which admits a field that lost its leading zeros:
  // "852.687" becomes "8 52.687".
  if (point < 3 || point > most || letter.size() != 1) return {};
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (i != point && !IsDigit(field[i])) return {};
  }
  if (point + 1 == field.size()) return {};  // a point with no decimals
  const char hemisphere = Upper(letter[0]);
  if ((latitude ? std::string_view("NS") : std::string_view("EW")).find(hemisphere) ==
      std::string_view::npos) {
    return {};
  }
  // The cut is two digits before the point: in "4152.687" the point is at 4, which gives "41" and
  // "52.687".
  return std::string(field.substr(0, point - 2)) + " " + std::string(field.substr(point - 2)) +
         hemisphere;
}

// Both coordinates or nothing: one misshapen field makes the whole pair empty.
std::optional<std::string> NmeaFields(std::string_view lat, std::string_view ns,
                                      std::string_view lon, std::string_view ew) {
  const std::string a = NmeaCoordinate(lat, ns, true);
  const std::string b = NmeaCoordinate(lon, ew, false);
  if (a.empty() || b.empty()) return std::nullopt;
  return a + " " + b;
}

int HexValue(char c) {
  c = Upper(c);
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `text` must start with the '$', which is dropped unread; FromNmea sees to that. A checksum is
// verified when there is a '*', but its absence is no error. The checks then run from the general
// to the particular, so that each failure names the first thing that is wrong.
Result<std::string> NmeaSentence(std::string_view text) {
  std::string_view body = text.substr(1);
  const std::size_t star = body.find('*');
  if (star != std::string_view::npos) {
    const std::string_view sum = Trim(body.substr(star + 1));
    body = body.substr(0, star);
    // Stays -1 unless both characters are hexadecimal digits; "4A" gives 4 * 16 + 10 = 74.
    int given = -1;
    if (sum.size() == 2 && HexValue(sum[0]) >= 0 && HexValue(sum[1]) >= 0) {
      given = HexValue(sum[0]) * 16 + HexValue(sum[1]);
    }
    // Over the sentence in capitals, as NMEA writes it: its letters are
    // read in either case.
    unsigned computed = 0;
    // An exclusive or of single bytes stays below 256, so two hexadecimal digits and the closing
    // zero fit in `expected`.
    for (const char c : body) computed ^= static_cast<unsigned char>(Upper(c));
    char expected[3];
    std::snprintf(expected, sizeof expected, "%02X", computed);
    if (given < 0) {
      return Failure{"NMEA sentence $" + std::string(body.substr(0, 5)) + ": its checksum *" +
                     std::string(sum) + " is not two hexadecimal digits"};
    }
    if (static_cast<unsigned>(given) != computed) {
      return Failure{"NMEA sentence $" + std::string(body.substr(0, 5)) + ": the checksum *" +
                     std::string(sum) + " does not match the sentence (*" + expected +
                     "): a character was lost or changed on the way"};
    }
  }
  const std::vector<std::string_view> f = Split(body, ',');
  const std::string_view name = f[0];
  const std::string shown = "$" + std::string(name);
  // Two letters for the talker and three for the type, so that any talker's GGA, RMC or GLL is
  // taken. A leading P marks a maker's own sentence, which has no such type. The length is tested
  // first, as an empty name has no first letter.
  if (name.size() != 5 || name[0] == 'P') {
    return Failure{"not a position: " + shown +
                   " is not an NMEA sentence that holds one ($GPGGA, $GPRMC, "
                   "$GPGLL)"};
  }
  const std::string type = Lower(name.substr(2));
  // Where the position's four fields start, and the field that says whether
  // the receiver had a fix, with the value that says it had none.
  std::size_t at = 0, status = 0;
  std::string_view none;
  if (type == "gga") {
    // Counted with the sentence's name as field 0: in a GGA sentence field 1 is the time, 2 to 5
    // are the position and 6 is the fix quality.
    at = 2, status = 6, none = "0";
  } else if (type == "rmc") {
    at = 3, status = 2, none = "V";
  } else if (type == "gll") {
    at = 1, status = 6, none = "V";
  } else {
    return Failure{"not a position: an NMEA " + shown +
                   " sentence holds no position (GGA, RMC and GLL sentences do)"};
  }
  // Guards the reads of f[at] to f[at + 3] below. The status field may lie beyond them, so it has
  // its own test of the size.
  if (f.size() < at + 4) {
    return Failure{"NMEA sentence " + shown + ": cut short before its position"};
  }
  if (status < f.size() && Lower(Trim(f[status])) == Lower(none)) {
    return Failure{"NMEA sentence " + shown + ": the receiver had no fix (" +
                   (type == "gga" ? "quality 0" : "status V, void") + ")"};
  }
  // Tested before the shape of the fields, so that blank ones are reported as a missing fix and
  // not as badly written coordinates.
  if (Trim(f[at]).empty() || Trim(f[at + 2]).empty()) {
    return Failure{"NMEA sentence " + shown + ": no position in it (the receiver had no fix)"};
  }
  std::optional<std::string> position = NmeaFields(f[at], f[at + 1], f[at + 2], f[at + 3]);
  if (!position) {
    return Failure{"NMEA sentence " + shown + ": the position fields " + std::string(f[at]) + "," +
                   std::string(f[at + 1]) + "," + std::string(f[at + 2]) + "," +
                   std::string(f[at + 3]) + " are not ddmm.mmm,N,dddmm.mmm,W"};
  }
  return std::move(*position);
}

// ---- Map links.

std::string PercentDecoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A '%' without two hexadecimal digits after it is kept as it stands. What has been decoded is
    // not decoded again: "%252c" becomes "%2c".
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A signed decimal number at s[i], taken; empty when none is there.
std::string TakeNumber(std::string_view s, std::size_t& i) {
  // `i` moves only past what is returned. When a sign has no digit after it, `i` goes back, so the
  // caller finds the sign still there.
  const std::size_t from = i;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  const std::size_t digits = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  if (i == digits) {
    i = from;
    return {};
  }
  // The point belongs to the number only when a digit follows: "41." gives "41" and leaves `i` on
  // the point.
  if (i + 1 < s.size() && s[i] == '.' && IsDigit(s[i + 1])) {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  return std::string(s.substr(from, i - from));
}

// Two numbers at s[i] with `between` (one of its characters, blanks around
// allowed) between them, ended by the end or a character of `end`.
std::optional<std::string> PairAt(std::string_view s, std::size_t i, std::string_view between,
                                  std::string_view end) {
  while (i < s.size() && s[i] == ' ') ++i;
  const std::string a = TakeNumber(s, i);
  while (i < s.size() && s[i] == ' ') ++i;
  if (a.empty() || i >= s.size() || between.find(s[i]) == std::string_view::npos) {
    return std::nullopt;
  }
  ++i;
  while (i < s.size() && s[i] == ' ') ++i;
  const std::string b = TakeNumber(s, i);
  while (i < s.size() && s[i] == ' ') ++i;
  // What follows the second number decides too: in "12, 5th avenue" the 't' is not in `end`, so a
  // street address is not read as the position 12, 5.
  if (b.empty() || (i < s.size() && end.find(s[i]) == std::string_view::npos)) return std::nullopt;
  return a + " " + b;
}

// The value of a query key (q=, ll=, ...) given at the start or after ?, &,
// # or ;, as a pair of numbers.
std::optional<std::string> KeyPair(std::string_view s, std::string_view key) {
  // Goes on to the next occurrence when one has the wrong character before it or no pair after it.
  // The test of the character before keeps "ll=" from matching inside "sll=".
  for (std::size_t at = s.find(key); at != std::string_view::npos; at = s.find(key, at + 1)) {
    if (at > 0 && std::string_view("?&#;/").find(s[at - 1]) == std::string_view::npos) continue;
    std::size_t i = at + key.size();
    if (s.substr(i, 4) == "loc:") i += 4;
    if (std::optional<std::string> pair = PairAt(s, i, ",", "&#;/?(")) return pair;
  }
  return std::nullopt;
}

// ---- Words and wrappings.

bool IsMarkByte(char c) {
  // ' " and the last bytes of ° º ′ ″ ’ ”.
  return std::string_view("'\"\xB0\xBA\xB2\xB3\x99\x9D").find(c) != std::string_view::npos;
}

bool IsHemisphereLetter(char c) {
  return std::string_view("NSEWnsew").find(c) != std::string_view::npos;
}

}  // namespace

std::string PlainSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Each branch adds one less than the length of its sequence to `i`, as the loop adds the last
  // one. No replacement is longer than what it replaces, so the reserved room is enough.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
    const auto starts = [&](std::string_view bytes) {
      return rest.substr(0, bytes.size()) == bytes;
    };
    if (starts("\xC2\xA0")) {
      out += ' ';
      i += 1;
    } else if (starts("\xE2\x80") && rest.size() > 2 &&
               (static_cast<unsigned char>(rest[2]) <= 0x8A || rest[2] == '\xAF')) {
      out += ' ';  // en quad to hair space, narrow no-break space
      i += 2;
    } else if (starts("\xE2\x81\x9F") || starts("\xE3\x80\x80")) {
      out += ' ';  // medium mathematical, ideographic space
      i += 2;
    } else if ((starts("\xE2\x80") && rest.size() > 2 &&
                static_cast<unsigned char>(rest[2]) >= 0x8B &&
                static_cast<unsigned char>(rest[2]) <= 0x8D) ||
               starts("\xE2\x81\xA0") || starts("\xEF\xBB\xBF")) {
      i += 2;  // zero-width space and joiners, word joiner, byte order mark
    } else if (starts("\xE2\x88\x92")) {
      out += '-';
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

Result<std::optional<std::string>> FromNmea(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text[0] == '$') {
    Result<std::string> sentence = NmeaSentence(text);
    if (!sentence) return sentence.error();
    return std::optional<std::string>(std::move(*sentence));
  }
  const std::vector<std::string_view> f = Split(text, ',');
  // Without a '$' the text may be anything with commas in it, so a mismatch here is an empty
  // result and not a Failure: "4152.687,N,08737.788,W" gives "41 52.687N 087 37.788W".
  if (f.size() != 4) return std::optional<std::string>();
  return NmeaFields(f[0], f[1], f[2], f[3]);
}

Result<std::optional<std::string>> FromMapLink(std::string_view text) {
  const std::string lower = Lower(Trim(text));
  if (lower.find("://") == std::string::npos && !lower.starts_with("geo:") &&
      !lower.starts_with("www.")) {
    return std::optional<std::string>();
  }
  // Decoded before any search, so that a comma written as "%2c" separates the numbers like a plain
  // one.
  const std::string s = PercentDecoded(lower);
  // Google's place: !3d<lat>!4d<lon>.
  if (const std::size_t at = s.find("!3d"); at != std::string::npos) {
    // Tried before "/@", because a link to a place can hold both, and the "@" pair is only the
    // middle of the map's view.
    std::size_t i = at + 3;
    const std::string lat = TakeNumber(s, i);
    if (!lat.empty() && s.compare(i, 3, "!4d") == 0) {
      i += 3;
      const std::string lon = TakeNumber(s, i);
      if (!lon.empty()) return std::optional<std::string>(lat + " " + lon);
    }
  }
  for (const std::string_view key :
       {"q=", "query=", "ll=", "sll=", "daddr=", "destination=", "center=", "saddr="}) {
    // The order of the list decides, not the order in the link: "?ll=1,2&q=3,4" gives "3 4".
    if (std::optional<std::string> pair = KeyPair(s, key)) return pair;
  }
  if (const std::size_t at = s.find("/@"); at != std::string::npos) {
    // A comma may end this pair, since the zoom follows it, as in "/@41.88,-87.62,15z".
    if (std::optional<std::string> pair = PairAt(s, at + 2, ",", ",/?&#")) return pair;
  }
  if (s.starts_with("geo:")) {
    // Comes after the keys, so that "geo:0,0?q=41.8,-87.6" gives the position asked for and not
    // the 0,0 before it.
    if (std::optional<std::string> pair = PairAt(s, 4, ",", ",;?")) return pair;
  }
  const std::size_t mlat = s.find("mlat="), mlon = s.find("mlon=");
  if (mlat != std::string::npos && mlon != std::string::npos) {
    // Two separate indices, as the keys may stand in either order and apart from each other.
    std::size_t i = mlat + 5, j = mlon + 5;
    const std::string lat = TakeNumber(s, i), lon = TakeNumber(s, j);
    if (!lat.empty() && !lon.empty()) return std::optional<std::string>(lat + " " + lon);
  }
  if (const std::size_t at = s.find("map="); at != std::string::npos) {
    std::size_t i = at + 4;
    // The first number is the zoom, read only to step over it: "map=15/41.88/-87.62" gives "41.88
    // -87.62".
    if (!TakeNumber(s, i).empty() && i < s.size() && s[i] == '/') {
      if (std::optional<std::string> pair = PairAt(s, i + 1, "/", "&#?")) return pair;
    }
  }
  if (std::optional<std::string> pair = KeyPair(s, "cp=")) return pair;
  if (const std::size_t at = s.find("cp="); at != std::string::npos) {
    if (std::optional<std::string> pair = PairAt(s, at + 3, "~", "&#")) return pair;
  }
  // The text has passed the test for a link by now, so finding nothing is an error and not "some
  // other kind of text".
  return Failure{
      "a map link with no position in it (looked for @lat,lon, q=lat,lon, ll=lat,lon, "
      "geo:lat,lon, map=zoom/lat/lon, mlat= and mlon=)"};
}

std::string Unwrapped(std::string_view text) {
  std::string_view s = Trim(text);
  // A heading.
  for (const std::string_view heading : {"coordinates", "coordinate", "position", "location"}) {
    if (Lower(s.substr(0, heading.size())) == heading && s.size() > heading.size() &&
        s[heading.size()] == ':') {
      s = Trim(s.substr(heading.size() + 1));
    }
  }
  // Brackets around the whole.
  for (bool again = true; again && s.size() >= 2;) {
    const std::size_t kind = std::string_view("([{").find(s.front());
    // `kind` picks the closing bracket that matches the opening one, and is used only when it was
    // found. One pair goes in each round: "([41, -87])" becomes "41, -87".
    again = kind != std::string_view::npos && s.back() == ")]}"[kind];
    if (again) s = Trim(s.substr(1, s.size() - 2));
  }

  // The words, each an ASCII letter run: [begin, end) in `s`.
  struct Word {
    std::size_t begin, end;
    std::string lower;
  };
  std::vector<Word> words;
  for (std::size_t i = 0; i < s.size();) {
    if (!IsAsciiLetter(s[i])) {
      ++i;
      continue;
    }
    std::size_t n = i;
    while (n < s.size() && IsAsciiLetter(s[n])) ++n;
    words.push_back({i, n, Lower(s.substr(i, n - i))});
    i = n;
  }
  const auto isLat = [](const std::string& w) { return w == "lat" || w == "latitude"; };
  const auto isLon = [](const std::string& w) {
    return w == "lon" || w == "long" || w == "lng" || w == "longitude";
  };
  std::string working(s);
  const auto after = [&](std::size_t i) {
    while (i < s.size() && s[i] == ' ') ++i;
    return i;
  };
  if (words.size() >= 2 && words[0].begin == 0 && isLat(words[0].lower) && isLon(words[1].lower) &&
      s.substr(words[0].end, words[1].begin - words[0].end).find_first_not_of("/, ") ==
          std::string_view::npos) {
    // A heading of both: "lat/lon: 41.8, -87.6", "Lat, Long = ...".
    std::size_t i = after(words[1].end);
    if (i < s.size() && (s[i] == ':' || s[i] == '=')) ++i;
    working = std::string(Trim(s.substr(i)));
  } else {
    // A label: a word at the start or after a blank, comma, semicolon or
    // bracket, and then ':', '=' or a blank. Where its value ends.
    const auto valueStart = [&](const Word& w) -> std::size_t {
      // Zero means "not a label"; it cannot be a real answer, as a value starts after at least one
      // letter.
      if (w.begin > 0 &&
          std::string_view(" \t,;([{&?").find(s[w.begin - 1]) == std::string_view::npos) {
        return 0;
      }
      const std::size_t i = after(w.end);
      if (i < s.size() && (s[i] == ':' || s[i] == '=')) return i + 1;
      return i > w.end ? i : 0;
    };
    const Word* lat = nullptr;
    const Word* lon = nullptr;
    std::size_t latValue = 0, lonValue = 0;
    // The first label of each kind counts; later ones are passed over.
    for (const Word& w : words) {
      const std::size_t v = valueStart(w);
      if (v == 0) continue;
      if (isLat(w.lower) && lat == nullptr) {
        lat = &w;
        latValue = v;
      } else if (isLon(w.lower) && lon == nullptr) {
        lon = &w;
        lonValue = v;
      }
    }
    if (lat != nullptr && lon != nullptr) {
      // A value runs up to the other label or to the end of the text, less the separators left
      // hanging there.
      const auto value = [&](std::size_t from, std::size_t to) {
        std::string_view v = Trim(s.substr(from, to > from ? to - from : 0));
        while (!v.empty() && (v.back() == ',' || v.back() == ';' || v.back() == '&')) {
          v = Trim(v.substr(0, v.size() - 1));
        }
        return std::string(v);
      };
      // The latitude is written first whatever the order in the text: "lon=-87.6&lat=41.8" becomes
      // "41.8 -87.6". If either value is empty, `working` keeps the whole text.
      const bool latFirst = lat->begin < lon->begin;
      const std::string a = value(latValue, latFirst ? lon->begin : s.size());
      const std::string b = value(lonValue, latFirst ? s.size() : lat->begin);
      if (!a.empty() && !b.empty()) working = a + " " + b;
    }
  }

  // Semicolons as commas; words as letters and marks; a letter run
  // together between two numbers set apart.
  std::string out;
  const std::string_view w = working;
  const bool prefixLetters = !w.empty() && IsHemisphereLetter(w[0]);
  // Tells the "s" of seconds from the "S" of south: "41d52m30s" becomes 41d52'30", while in
  // "41.8s" no minutes came before and the letter stays. It must be cleared wherever a coordinate
  // ends, or the next one's south would turn into seconds.
  bool minutesSeen = false;  // in this coordinate, a minutes mark
  for (std::size_t i = 0; i < w.size();) {
    const char c = w[i];
    if (c == ';') {
      out += ',';
      ++i;
      minutesSeen = false;
      continue;
    }
    if (!IsAsciiLetter(c)) {
      if (c == '\'' || (c == '\xB2' && i > 0 && w[i - 1] == '\x80')) minutesSeen = true;
      if (c == ',') minutesSeen = false;
      out += c;
      ++i;
      continue;
    }
    std::size_t n = i;
    while (n < w.size() && IsAsciiLetter(w[n])) ++n;
    const std::string word = Lower(w.substr(i, n - i));
    // Looks at the text already written, not at the input, so that blanks between a number and its
    // unit do not matter.
    const std::size_t last = out.find_last_not_of(' ');
    const bool afterNumber = last != std::string::npos && IsDigit(out[last]);
    // Drops the blanks before the mark, so that "41 deg" becomes "41°".
    const auto mark = [&](std::string_view m) {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      out += m;
    };
    if (word == "north" || word == "south" || word == "east" || word == "west") {
      out += Upper(word[0]);
      minutesSeen = false;
    } else if (afterNumber &&
               (word == "deg" || word == "degs" || word == "degree" || word == "degrees")) {
      mark("\xC2\xB0");
    } else if (afterNumber && (word == "min" || word == "mins" || word == "minute" ||
                               word == "minutes" || (word == "m" && IsDigit(out.back())))) {
      mark("'");
      minutesSeen = true;
    } else if (afterNumber &&
               (word == "sec" || word == "secs" || word == "second" || word == "seconds" ||
                (word == "s" && IsDigit(out.back()) && minutesSeen))) {
      mark("\"");
      minutesSeen = false;
    } else if (word.size() == 1 && IsHemisphereLetter(word[0]) && i > 0 && n < w.size() &&
               (IsDigit(w[i - 1]) || IsMarkByte(w[i - 1])) && IsDigit(w[n])) {
      // 41.878113N87.629799W, N41.87W87.62: the letter goes with the
      // number its style puts it on.
      if (prefixLetters) out += ' ';
      // A text that starts with a hemisphere letter has its letters before the numbers, so the
      // blank goes before this one: "N41.87W87.62" becomes "N41.87 W87.62". Otherwise it goes
      // after.
      out += w[i];
      if (!prefixLetters) out += ' ';
      minutesSeen = false;
    } else {
      out += w.substr(i, n - i);
      if (word.size() == 1 && IsHemisphereLetter(word[0])) minutesSeen = false;
    }
    i = n;
  }
  return out;
}

}  // namespace kalderun
