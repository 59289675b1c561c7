/*
 * Turns names and positions into the byte-exact lines of the two DAT files. DatText does the
 * groundwork: it maps UTF-8 to upper-case CP437 bytes, falls back on Transliterate and leaves no
 * comma, so the line builders can join fields with commas. Shortening comes after that, when one
 * byte is one character and the bounds count columns. Positions are rounded once to a whole number
 * of small units and then split, so no field can round up to 60. The functions share no state, and
 * AsUtf8 stands apart as the step that makes raw table text valid UTF-8.
 */
#include "dat_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "calc/cp437.h"
#include "calc/utf8.h"
#include "row_selection.h"

namespace kalderun::tool {

namespace {

// Base letters of U+00C0..U+017F, upper case (two-letter ones apart).
constexpr std::string_view kLatinBase =
    "AAAAAAACEEEEIIIIDNOOOOOXOUUUUYTSAAAAAAACEEEEIIIIDNOOOOO?OUUUUYTY"
    "AAAAAACCCCCCCCDDDDEEEEEEEEEEGGGGGGGGHHHHIIIIIIIIIIIIJJKKKLLLLLLL"
    "LLLNNNNNNNNNOOOOOOOORRRRRRSSSSSSSSTTTTTTUUUUUUUUUUUUWWYYYZZZZZZS";

// An ASCII spelling, upper case; empty for marks that carry no letter.
std::string_view Transliterate(char32_t cp) {
  // These cases come before the table lookup at the end, because some of them, such as U+00C6 and
  // U+0152, lie in the table's range but need two letters.
  switch (cp) {
    case 0xC6:
    case 0xE6:
      return "AE";
    case 0xDE:
    case 0xFE:
      return "TH";
    case 0xDF:
      return "SS";
    case 0x132:
    case 0x133:
      return "IJ";
    case 0x152:
    case 0x153:
      return "OE";
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x2032:
    case 0x02B9:
    case 0x02BB:
    case 0x02BC:
    case 0x02BD:
    case 0x00B4:
    case 0x02BE:
    case 0x02BF:
      return "'";
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x201F:
    case 0x2033:
      return "\"";
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212:
      return "-";
    case 0x2026:
      return "...";
    case 0x00A9:
      return "(C)";
    case 0x00AE:
      return "(R)";
    case 0x2122:
      return "TM";
    case 0x00A0:
    case 0x202F:
    case 0x3000:
      return " ";
    // Zero-width characters and the byte order mark vanish without a blank, so they do not split a
    // word.
    case 0x200B:
    case 0x200C:
    case 0x200D:
    case 0xFEFF:
      return "";
    default:
      break;
  }
  if (cp >= 0x2000 && cp <= 0x200A) return " ";
  if (cp >= 0x0300 && cp <= 0x036F) return "";  // combining accents
  // The table has 192 letters, one for each code point of the range. U+0141 has index 0x141 - 0xC0
  // = 129, which gives "L".
  if (cp >= 0xC0 && cp <= 0x17F) return kLatinBase.substr(cp - 0xC0, 1);
  return "?";
}

char32_t UpperCodePoint(char32_t cp) {
  if (cp >= 'a' && cp <= 'z') return cp - 'a' + 'A';
  // In this block the small letters lie 0x20 above the capitals. U+00F7 is the division sign in
  // the middle of them and has no capital.
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
  return cp;
}

bool IsBlank(char c) {
  return c == ' ';
}

// text with the whole word `word` at its end left out (and the blank
// before it), unless nothing would be left.
std::string DropFinalWord(std::string text, std::string_view word) {
  // The length test comes first: it keeps a text that is the word alone, and keeps the index of
  // the blank from running below zero.
  if (text.size() > word.size() && text.ends_with(word) &&
      text[text.size() - word.size() - 1] == ' ') {
    text.resize(text.size() - word.size() - 1);
  }
  return text;
}

// Every whole-word occurrence of `from` (words separated by blanks) made `to`.
std::string ReplaceWords(const std::string& text, std::string_view from, std::string_view to) {
  // The added blanks let the first and the last word match like the others, so "FIELD" is found in
  // "OLD FIELD" but not in "SPRINGFIELD".
  std::string padded = " " + text + " ";
  const std::string key = " " + std::string(from) + " ";
  const std::string with = " " + std::string(to) + " ";
  std::size_t pos = 0;
  while ((pos = padded.find(key, pos)) != std::string::npos) {
    padded.replace(pos, key.size(), with);
    // In " FIELD FIELD " the first replacement gives " FLD FIELD " and the search goes on at the
    // blank after FLD, which the second match needs.
    pos += with.size() - 1;  // the trailing blank may start the next word
  }
  return padded.substr(1, padded.size() - 2);
}

// Fixed-point parts of |value| in units of 1/scale, rounded half away from zero.
long long ScaledUnits(double value, long long scale) {
  // The sign is lost here, so the files' fields carry no hemisphere; callers must keep to the
  // north and west.
  return std::llround(std::fabs(value) * static_cast<double>(scale));
}

// "deg,min.mmmm" (four decimals of a minute).
std::string DegreesMinutes(double value) {
  // Rounding before the split lets a carry reach the degrees: 41.99999999 gives 25200000 units and
  // "42,0.0000", not "41,60.0000". 87.9048 gives 52742880 units, a rest of 542880 and
  // "87,54.2880".
  const long long units = ScaledUnits(value, 600000);  // 1/10000 minute
  const long long degrees = units / 600000;
  const long long rest = units % 600000;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%lld,%lld.%04lld", degrees, rest / 10000, rest % 10000);
  return buffer;
}

// "deg,min,sec.ss" (two decimals of a second).
std::string DegreesMinutesSeconds(double value) {
  // 41.9786 gives 15112296 units: 41 degrees, a rest of 352296 with 58 minutes in it, and 4296
  // hundredths, written "41,58,42.96".
  const long long units = ScaledUnits(value, 360000);  // 1/100 second
  const long long degrees = units / 360000;
  const long long minutes = units % 360000 / 6000;
  const long long hundredths = units % 6000;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%lld,%lld,%lld.%02lld", degrees, minutes, hundredths / 100,
                hundredths % 100);
  return buffer;
}

}  // namespace

std::string DatText(std::string_view utf8) {
  std::string raw;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = DecodeUtf8(utf8, pos);
    if (cp < 32 || cp == 127) {
      // A blank and not nothing, so that words parted by a tab or a line end stay apart.
      raw += ' ';
    } else if (cp == ',') {
      raw += ';';
    } else if (cp < 128) {
      raw += static_cast<char>(UpperCodePoint(cp));
    } else {
      const char32_t upper = UpperCodePoint(cp);
      // CP437 has bytes for both of these, but U+00DF is to be spelled "SS", and a no-break space
      // must become a plain blank or the pass below would not merge it.
      const auto code = upper == 0xDF || upper == 0xA0 ? std::nullopt : UnicodeToCp437(upper);
      if (code) {
        raw += static_cast<char>(*code);
      } else {
        // U+00E9 becomes U+00C9, which the code page has; U+00E0 becomes U+00C0, which it lacks,
        // and ends here as "A".
        raw += Transliterate(upper);
      }
    }
  }
  // Blanks are merged in a second pass because they also come from control codes and
  // transliterated spaces, and a dropped mark can bring two together.
  std::string out;
  for (char c : raw) {
    if (IsBlank(c) && (out.empty() || IsBlank(out.back()))) continue;
    out += c;
  }
  while (!out.empty() && IsBlank(out.back())) out.pop_back();
  return out;
}

std::string AsUtf8(std::string_view text) {
  bool valid = true;
  for (std::size_t pos = 0; pos < text.size() && valid;) {
    const std::size_t at = pos;
    // The decoder's replacement character marks a bad sequence, unless the text itself holds that
    // character, which its three bytes show. One bad sequence makes the whole text Latin-1.
    valid =
        DecodeUtf8(text, pos) != kReplacementCharacter || text.substr(at, 3) == kReplacementUtf8;
  }
  std::string out;
  if (valid) {
    out = text;
  } else {
    // Latin-1 bytes are the code points U+0000 to U+00FF.
    for (const char c : text) AppendUtf8(out, static_cast<unsigned char>(c));
  }
  // A control character (C0, DEL, C1) is no part of a name: a blank, as in
  // the DAT files.
  std::string clean;
  for (std::size_t pos = 0; pos < out.size();) {
    const std::size_t at = pos;
    const char32_t c = DecodeUtf8(out, pos);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      clean += ' ';
    } else {
      // Copies the character's own bytes, from where it began to where the decoder stopped.
      clean.append(out, at, pos - at);
    }
  }
  return clean;
}

std::string FitText(std::string_view text, std::size_t bound) {
  // Cutting can end just after a word, so the blanks are trimmed after the cut and not before.
  std::string out(text.substr(0, bound));
  while (!out.empty() && IsBlank(out.back())) out.pop_back();
  return out;
}

std::string VorLine(std::string_view ident, std::string_view name, double lat, double lon) {
  std::string id = DatText(ident).substr(0, 3);
  // Short identifiers are padded so that the name starts in column 5 on each line: "AB" becomes
  // "AB " and then the separating blank.
  id.resize(3, ' ');
  return id + " " + FitText(DatText(name), kVorNameBound) + "," + DegreesMinutes(lat) + "," +
         DegreesMinutes(-lon);  // the file counts west positive
}

std::string AirportText1(std::string_view ident, std::string_view name) {
  const std::string id = DatText(ident);
  std::string text = DropFinalWord(DatText(name), "AIRPORT");
  // Reads `text` anew at each call, so each length test below sees the shortening done so far.
  const auto joined = [&] { return text.empty() ? id : id + " " + text; };
  if (joined().size() > kAirportText1Bound) {
    // "NAME AIRPORT / OTHER NAME", "NAME AIRPORT/OTHER NAME" or "NAME
    // AIRPORT, OTHER NAME" (the comma is a semicolon by now): NAME alone.
    std::size_t alternative = std::string::npos;
    // The earliest mark wins; npos is the largest value, so a mark that is not found never does.
    for (std::string_view mark : {" / ", " AIRPORT/", " AIRPORT; "}) {
      alternative = std::min(alternative, text.find(mark));
    }
    if (alternative != std::string::npos) {
      // " / " leaves "NAME AIRPORT" before it, so the final word is dropped once more; the other
      // two marks start at the blank before AIRPORT.
      text = DropFinalWord(text.substr(0, alternative), "AIRPORT");
    }
  }
  static constexpr std::pair<std::string_view, std::string_view> kShort[] = {
      {"INTERNATIONAL", "INTL"}, {"REGIONAL", "RGNL"},
      {"MUNICIPAL", "MUNI"},     {"COUNTY", "CO"},
      {"MEMORIAL", "MEML"},      {"NATIONAL", "NATL"},
      {"EXECUTIVE", "EXEC"},     {"RESTRICTED LANDING AREA", "RLA"},
      {"AIR FORCE BASE", "AFB"}, {"AUXILIARY", "AUX"},
      {"SEAPLANE BASE", "SPB"},  {"AIRPORT", "ARPT"},
      {"AIRFIELD", "AFLD"},      {"FIELD", "FLD"},
      {"MOUNTAIN", "MTN"},       {"SAINT", "ST"},
  };
  for (const auto& [from, to] : kShort) {
    // Tested before each entry, so later words stay whole once the text fits. "KABC SPRINGFIELD
    // INTERNATIONAL MEMORIAL FIELD" has 45 characters; INTL brings it to 36, and MEMORIAL and
    // FIELD remain.
    if (joined().size() <= kAirportText1Bound) break;
    text = ReplaceWords(text, from, to);
  }
  return FitText(joined(), kAirportText1Bound);
}

std::string AirportText2(std::string_view municipality, std::string_view isoRegion) {
  const std::string place = DatText(municipality);
  const std::string state = DatText(StateOfRegion(isoRegion));
  if (state.empty()) return FitText(place, kAirportText2Bound);
  // With no room for a place the state stands alone; this also keeps the subtraction below from
  // wrapping round.
  if (state.size() + 1 >= kAirportText2Bound) return FitText(state, kAirportText2Bound);
  // A two-letter state leaves 13 characters: "COLORADO SPRINGS" with CO gives "COLORADO SPRI CO".
  // A semicolon left hanging by the cut is trimmed with the blanks.
  std::string cut = FitText(place, kAirportText2Bound - state.size() - 1);
  while (!cut.empty() && (cut.back() == ';' || IsBlank(cut.back()))) cut.pop_back();
  return cut.empty() ? state : cut + " " + state;
}

std::string AirportLine(std::string_view text1, std::string_view text2, double lat, double lon) {
  // The texts go in as they are, so they must already be free of commas, as AirportText1 and
  // AirportText2 leave them.
  return std::string(text1) + "," + std::string(text2) + "," + DegreesMinutesSeconds(lat) + "," +
         DegreesMinutesSeconds(-lon) + ",";  // the file counts west positive
}

}  // namespace kalderun::tool
