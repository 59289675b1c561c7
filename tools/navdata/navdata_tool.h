// kalderun-navdata: makes VOR.DAT and AIRPORT.DAT from the OurAirports open
// data (navaids.csv and airports.csv). The parsing, selection and formatting
// are pure functions here; only RunNavdataTool touches files.
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kalderun::tool {

// A failure that ends the tool: the message (without the program name) and
// the exit code.
struct ToolError : std::runtime_error {
  ToolError(int exit_code, const std::string& message)
      : std::runtime_error(message), code(exit_code) {}
  int code;
};

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitInput = 1;     // unreadable input, missing column, broken CSV
inline constexpr int kExitUsage = 2;     // bad command line
inline constexpr int kExitWrite = 3;     // an output file could not be written
inline constexpr int kExitNoResult = 4;  // the selection makes no usable file

// RFC 4180 records: fields separated by commas, optionally double-quoted
// ("" is a quote inside quotes; quoted fields may hold commas and line
// ends); records end at LF or CR LF. A UTF-8 byte order mark at the start
// is dropped. Empty lines are not records.
class CsvReader {
 public:
  explicit CsvReader(std::string_view bytes);
  // The next record, or nullopt at the end. An unterminated quote throws
  // ToolError (kExitInput).
  std::optional<std::vector<std::string>> Next();
  // The line on which the record last returned began (1-based).
  std::size_t RecordLine() const { return record_line_; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t record_line_ = 0;
};

// A decimal number as the data write it ("42.3574", "-87.9", "+1e2");
// blanks around it allowed. nullopt when empty, malformed or not finite.
std::optional<double> ParseDecimal(std::string_view text);

// UTF-8 text made fit for a DAT text field: upper case; CP437 bytes for the
// characters the code page has, ASCII spellings for the others (accents
// dropped, typographic quotes and dashes made plain, '?' when nothing fits);
// a comma becomes ';' (the files have no quoting); control codes become
// blanks; runs of blanks become one and none lead or trail.
std::string DatText(std::string_view utf8);

// Bounded to at most `bound` bytes, then without trailing blanks.
std::string FitText(std::string_view text, std::size_t bound);

inline constexpr std::size_t kVorNameBound = 16;
inline constexpr std::size_t kAirportText1Bound = 39;
inline constexpr std::size_t kAirportText2Bound = 16;

// One VOR.DAT line, without the line end: the ident in characters 1 to 3
// (cut or padded with blanks), a blank, the name (DatText, fitted to 16),
// then latitude degrees and minutes and longitude degrees and minutes, the
// minutes with four decimals. lat is north, lon_west west of Greenwich, both
// >= 0.
std::string VorLine(std::string_view ident, std::string_view name, double lat, double lon_west);

// AirportText1: the ident, a blank and the name, fitted to 39 characters.
// A final word "AIRPORT" is left out; a name still too long loses an
// alternative name after " / ", "AIRPORT/" or "AIRPORT,", then common words are
// abbreviated (INTL, RGNL, MUNI...) until it fits, and what is left is cut.
std::string AirportText1(std::string_view ident, std::string_view name);
// AirportText2: the place and the state (the part of the region code after
// the country, "US-IL" -> "IL"), fitted to 16 characters by shortening the
// place so that the state stays. A region code with no plain state
// ("US-U-A") gives the place alone.
std::string AirportText2(std::string_view municipality, std::string_view iso_region);
// One AIRPORT.DAT line, without the line end: the two texts, latitude
// degrees, minutes and seconds, longitude degrees, minutes and seconds (the
// seconds with two decimals) and the final comma.
std::string AirportLine(std::string_view text1, std::string_view text2, double lat,
                        double lon_west);

// A latitude/longitude box, edges included; longitudes west positive.
struct Box {
  double south = 0, north = 0, west = 0, east = 0;  // west >= east
  bool Contains(double lat, double lon_west) const;
};

// Which rows are kept.
struct Selection {
  std::string country = "US";                    // iso_country
  std::optional<std::set<std::string>> regions;  // iso_region codes; nullopt: all
  std::vector<Box> boxes;                        // a row must lie in every box
  std::set<std::string> airport_types;           // airports.csv type values
};

// The 48 contiguous states and DC, plus the unassigned US-U-A, all within
// the box around the contiguous United States.
Selection ContiguousUs();
std::set<std::string> DefaultAirportTypes();

// Why a row of the chosen country and type was left out.
enum class Skip {
  kMalformed,      // not as many fields as the header
  kNoPosition,     // latitude or longitude missing, not a number or impossible
  kSouth,          // south of the equator
  kEast,           // east of Greenwich
  kOutsideRegion,  // not in the chosen states or box
};
inline constexpr std::size_t kSkipKinds = 5;
const char* SkipName(Skip kind);

struct FileResult {
  std::string bytes;  // the file: CP437 text, CR LF line ends
  std::size_t kept = 0;
  std::array<std::size_t, kSkipKinds> skipped{};
  std::size_t Skipped() const;
};

struct Conversion {
  FileResult vor;
  FileResult airports;
};

// Converts the two CSV files. navaids.csv rows of type VOR, VOR-DME and
// VORTAC are stations; navaids carry no region, so a station takes the
// region of its associated airport, or else the one most of its five
// nearest airports of the country share. Throws ToolError (kExitInput) for a
// missing header or column or a broken CSV; `navaids_name` and
// `airports_name` name the files in the message.
Conversion Convert(std::string_view navaids_csv, std::string_view airports_csv,
                   const Selection& selection, std::string_view navaids_name = "navaids.csv",
                   std::string_view airports_name = "airports.csv");

// "VOR.DAT: 998 kept, 52 skipped (52 outside region); AIRPORT.DAT: ..."
std::string Summary(const Conversion& conversion);

// Command line.
struct Options {
  std::string navaids_path;
  std::string airports_path;
  std::string output_dir = ".";
  Selection selection;
  bool help = false;
  bool version = false;
};
// Throws ToolError (kExitUsage) for a bad command line.
Options ParseOptions(const std::vector<std::string>& args);
std::string HelpText();

// Writes every file (path, bytes) or none: each goes to a temporary file in
// its folder, and only when all are written and flushed are they renamed
// into place. Throws ToolError (kExitWrite) naming the file; the temporary
// files are removed.
void WriteFilesAtomically(const std::vector<std::pair<std::string, std::string>>& files);

// The whole tool: args without the program name; messages to `err`, help
// and version to `out`. Returns the exit code.
int RunNavdataTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kalderun::tool
