// kalderun-navdata: the DAT files' text encoding (CP437, upper case, no
// commas) and their line formats.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kalderun::tool {

// UTF-8 text made fit for a DAT text field: upper case; CP437 bytes for the
// characters the code page has, ASCII spellings for the others (accents
// dropped, typographic quotes and dashes made plain, '?' when nothing fits);
// a comma becomes ';' (the files have no quoting); control codes become
// blanks; runs of blanks become one and none lead or trail.
std::string DatText(std::string_view utf8);

// Text that is valid UTF-8 as it is; any other read as Latin-1 (the NASR
// tables are ASCII, with now and then a Latin-1 letter) and made UTF-8.
// Each control character (C0, DEL, C1) becomes a blank.
std::string AsUtf8(std::string_view text);

// Bounded to at most `bound` bytes, then without trailing blanks.
std::string FitText(std::string_view text, std::size_t bound);

inline constexpr std::size_t kVorNameBound = 16;
inline constexpr std::size_t kAirportText1Bound = 39;
inline constexpr std::size_t kAirportText2Bound = 16;

// One VOR.DAT line, without the line end: the ident in characters 1 to 3
// (cut or padded with blanks), a blank, the name (DatText, fitted to 16),
// then latitude degrees and minutes and longitude degrees and minutes, the
// minutes with four decimals. lat is degrees north (>= 0), lon degrees east
// positive (<= 0), written west positive as the file counts it.
std::string VorLine(std::string_view ident, std::string_view name, double lat, double lon);

// AirportText1: the ident, a blank and the name, fitted to 39 characters.
// A final word "AIRPORT" is left out; a name still too long loses an
// alternative name after " / ", "AIRPORT/" or "AIRPORT,", then common words are
// abbreviated (INTL, RGNL, MUNI...) until it fits, and what is left is cut.
std::string AirportText1(std::string_view ident, std::string_view name);
// AirportText2: the place and the state (the part of the region code after
// the country, "US-IL" -> "IL"), fitted to 16 characters by shortening the
// place so that the state stays. A region code with no plain state
// ("US-U-A") gives the place alone.
std::string AirportText2(std::string_view municipality, std::string_view isoRegion);
// One AIRPORT.DAT line, without the line end: the two texts, latitude
// degrees, minutes and seconds, longitude degrees, minutes and seconds (the
// seconds with two decimals) and the final comma. lat and lon as VorLine's.
std::string AirportLine(std::string_view text1, std::string_view text2, double lat, double lon);

}  // namespace kalderun::tool
