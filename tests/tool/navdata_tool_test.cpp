// kalderun-navdata's pure parts: the CSV records, the texts and lines of the
// DAT files, the selection of rows and the command line.
#include "navdata_tool.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "tool_test_util.h"

namespace kalderun::tool {
namespace {

using test::Ok;
using test::ReadFile;
using test::ToolFixture;
using Records = std::vector<std::vector<std::string>>;

// Unwraps the result of Next() through Ok and copies each record until Next() yields an empty
// optional, which marks the end of the input. For text that must fail, call CsvReader directly, as
// UnterminatedQuoteIsAnInputError does, so that the error can be inspected.
Records ReadAll(std::string_view bytes) {
  CsvReader reader(bytes);
  Records records;
  while (auto record = Ok(reader.Next())) records.push_back(*record);
  return records;
}

// Pins the CSV dialect. A quote opens a quoted field only at the field's start; inside one, commas
// and line ends are data and a doubled quote stands for one. Text after the closing quote is
// appended to the field, so "a"b gives ab.
TEST(Csv, Records) {
  struct Case {
    const char* name;
    std::string bytes;
    Records records;
  };
  // An empty line yields no record, whereas a,, yields three fields, two of them empty. LF and
  // CRLF both end a record, but a CR without LF stays in the field. The last record needs no line
  // end, and a leading byte order mark must not become part of the first column name.
  const Case cases[] = {
      {"plain", "a,b,c\n", {{"a", "b", "c"}}},
      {"quoted comma and quote", "\"a,b\",\"c\"\"d\",\"\"\r\n", {{"a,b", "c\"d", ""}}},
      {"empty fields", "a,,\n", {{"a", "", ""}}},
      {"empty lines are no records", "x\n\r\n\ny\n", {{"x"}, {"y"}}},
      {"line end inside quotes", "\"two\nlines\",z\nnext", {{"two\nlines", "z"}, {"next"}}},
      {"byte order mark", "\xEF\xBB\xBFid,name\n", {{"id", "name"}}},
      {"no final line end", "a,b", {{"a", "b"}}},
      {"text after a closing quote", "\"a\"b,c\n", {{"ab", "c"}}},
      {"quote inside an unquoted field", "a\"b,c\n", {{"a\"b", "c"}}},
      {"lone CR kept", "a\rb,c\n", {{"a\rb", "c"}}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.bytes), c.records) << c.name;
}

TEST(Csv, RecordLineCountsLinesInsideQuotes) {
  CsvReader reader("h\n\"a\nb\"\n\nc\n");
  ASSERT_TRUE(reader.Next());
  ASSERT_TRUE(reader.Next());
  EXPECT_EQ(reader.RecordLine(), 2u);
  ASSERT_TRUE(reader.Next());
  EXPECT_EQ(reader.RecordLine(), 5u);
}

TEST(Csv, UnterminatedQuoteIsAnInputError) {
  CsvReader reader("id,name\n1,\"open\n2,x\n");
  ASSERT_TRUE(reader.Next());
  // The result is kept without Ok because the error itself is under test. The assertion that
  // follows must stop the test on success, before error() is read.
  const ToolResult<std::optional<CsvRecord>> record = reader.Next();
  ASSERT_FALSE(record) << "no error";
  EXPECT_EQ(record.error().code, kExitInput);
  EXPECT_EQ(record.reason(), "line 2, column 2: unterminated quote");
}

// The whole text has to be one finite number. Surrounding blanks and a leading plus are accepted,
// but trailing characters, an inner blank, nan, inf and a value too large for a double (1e999)
// give nullopt. Blank text is nullopt too and not 0, which would be a valid coordinate.
TEST(Numbers, ParseDecimal) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"42.357398986816406", 42.357398986816406},
      {"-87.9", -87.9},
      {" 12 ", 12.0},
      {"+5", 5.0},
      {".5", 0.5},
      {"1e2", 100.0},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {"abc", std::nullopt},
      {"41.5x", std::nullopt},
      {"4 1", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"1e999", std::nullopt},
  };
  // The values are compared exactly, without a tolerance, so parsing must give the same double as
  // the compiler does for the literal.
  for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << '"' << c.text << '"';
}

// Texts are upper-cased first in effect, then written in CP437. A capital that CP437 lacks falls
// back to its plain letters, typographic marks become ASCII ones, runs of white space shrink to
// one blank, and the ends are trimmed. A comma becomes a semicolon because commas separate the
// fields of a DAT line.
TEST(Texts, DatText) {
  struct Case {
    const char* utf8;
    // Some expected texts are split into two literals because a \x escape takes in every hex digit
    // that follows: "\xA5A" would be read as one escape, so the A has to start a new literal.
    const char* cp437;
  };
  // Undecodable input is replaced byte by byte: the cut sequence E2 82 gives two question marks. A
  // well-formed character without a CP437 counterpart, such as U+4E2D, gives just one, although it
  // takes three bytes.
  const Case cases[] = {
      {"Chicago O'Hare", "CHICAGO O'HARE"},
      {"Do\u00F1a Ana",
       "DO\xA5"
       "A ANA"},                                     // n tilde: CP437 has the capital
      {"Montezuma Co\u00F6p", "MONTEZUMA CO\x99P"},  // o diaeresis
      {"Caf\u00E9", "CAF\x90"},
      {"\u00C6r\u00F8", "\x92RO"},                // AE in CP437, O stroke spelled O
      {"Utqia\u0121vik", "UTQIAGVIK"},            // g dot: not in CP437
      {"Ke\u0101hole", "KEAHOLE"},                // a macron
      {"On\u00EB:dag\u00F6:h", "ONE:DAG\x99:H"},  // capital E diaeresis is not in CP437
      {"Stra\u00DFe", "STRASSE"},
      {"n\u0303", "N"},  // combining tilde
      {"Winona\u2013Montgomery", "WINONA-MONTGOMERY"},
      {"Mac\u2019s Field", "MAC'S FIELD"},
      {"Hawai\u02BBi", "HAWAI'I"},
      {"\u201CBig\u201D", "\"BIG\""},
      {"31\u00B034'",
       "31\xF8"
       "34'"},  // degree sign
      {"Smith, Inc", "SMITH; INC"},
      {"  two  \t blanks\r\n", "TWO BLANKS"},
      {"a\x1A"
       "b",
       "A B"},  // 1Ah would end the file
      {"\xFF"
       "ab",
       "?AB"},            // not UTF-8
      {"ab\xC3", "AB?"},  // cut sequence
      {"\xE2\x82", "??"},
      {"\u4E2D", "?"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DatText(c.utf8), c.cp437) << c.utf8;
}

// A VOR line is the ident in exactly three columns, a blank, the name, then latitude and longitude
// as whole degrees and minutes with four decimals. Short idents are padded and long ones cut, so
// AB is followed by two blanks and an empty ident with an empty name leaves four.
TEST(Lines, VorLine) {
  struct Case {
    const char* ident;
    const char* name;
    double lat, lonWest;
    const char* line;
  };
  // Names are cut to 16 characters and lose a trailing blank: "Truth Or Consequences" ends at
  // CONSEQU, while "Abcdefghijklmno pq" is cut just after its blank and so ends at the O. For the
  // minutes, 41.5099983 leaves 0.5099983 * 60 = 30.5999.
  const Case cases[] = {
      {"CGT", "Chicago Heights", 41.50999832153320, 87.57150268554688,
       "CGT CHICAGO HEIGHTS,41,30.5999,87,34.2902"},
      {"AB", "x", 0, 0, "AB  X,0,0.0000,0,0.0000"},
      {"ABCD", "Name", 1.5, 2.25, "ABC NAME,1,30.0000,2,15.0000"},
      {"", "", 10, 20, "    ,10,0.0000,20,0.0000"},
      // 59.99996 minutes round to a whole degree; 59.99994 do not.
      {"RND", "Carry", 40 + 59.99996 / 60, 100 + 59.99994 / 60, "RND CARRY,41,0.0000,100,59.9999"},
      {"TCS", "Truth Or Consequences", 33.2, 107.2, "TCS TRUTH OR CONSEQU,33,12.0000,107,12.0000"},
      {"CUT", "Abcdefghijklmno pq", 1, 1, "CUT ABCDEFGHIJKLMNO,1,0.0000,1,0.0000"},
      {"OHW", "O\"Hare, West", 41.98, 87.95, "OHW O\"HARE; WEST,41,58.8000,87,57.0000"},
      {"FAR", "Far", 89.9999999, 179.9999999, "FAR FAR,90,0.0000,180,0.0000"},
  };
  for (const Case& c : cases) {
    // The table holds western longitudes as positive numbers, whereas VorLine takes east as
    // positive, hence the minus sign. The line itself carries no sign. A table value of 0 is
    // passed as -0.0 and must still print as 0,0.0000.
    EXPECT_EQ(VorLine(c.ident, c.name, c.lat, -c.lonWest), c.line) << c.ident;
  }
}

// AirportText1 joins ident and shortened name, AirportText2 joins place and state. Both have a
// fixed maximum length, so the cases sit on or near the limits.
TEST(Lines, AirportTexts) {
  struct Case {
    const char* ident;
    const char* name;
    const char* text1;
  };
  // The limit is 39 characters with the ident. The word Airport and what follows it are dropped
  // unless it comes first. Long words are abbreviated only when the text is too long: KORD fits at
  // 33 and keeps INTERNATIONAL, KMSP would need 41 and gets INTL. X3 starts at 47; RGNL brings it
  // to 43 and MEML to exactly 39. What is still too long is cut, as for US-12345.
  const Case text1Cases[] = {
      {"KORD", "Chicago O'Hare International Airport", "KORD CHICAGO O'HARE INTERNATIONAL"},
      {"KMSP", "Minneapolis\u2013Saint Paul International Airport / Wold\u2013Chamberlain Field",
       "KMSP MINNEAPOLIS-SAINT PAUL INTL"},
      {"KHEZ", "Natchez\u2013Adams County Airport / Hardy-Anders Field",
       "KHEZ NATCHEZ-ADAMS COUNTY"},
      {"K5T6", "Do\u00F1a Ana County International Jetport",
       "K5T6 DO\xA5"
       "A ANA COUNTY INTL JETPORT"},
      {"K8A0", "Albertville Regional Airport/Thomas J Brumlik Field", "K8A0 ALBERTVILLE REGIONAL"},
      {"KHUF", "Terre Haute Regional Airport, Hulman Field", "KHUF TERRE HAUTE REGIONAL"},
      {"K35A", "Union County, Troy Shelton Field", "K35A UNION COUNTY; TROY SHELTON FIELD"},
      {"0IS3", "Cady Aerial Restricted Landing Area", "0IS3 CADY AERIAL RLA"},
      {"X1", "Airport", "X1 AIRPORT"},
      {"X2", "Airport Lake Seaplane Base", "X2 AIRPORT LAKE SEAPLANE BASE"},
      {"X3", "Lake Wobegon Regional Memorial Seaplane Base",
       "X3 LAKE WOBEGON RGNL MEML SEAPLANE BASE"},
      {"US-12345", "Abcdefghij Klmnopqrst Uvwxyzabcd Efghijkl",
       "US-12345 ABCDEFGHIJ KLMNOPQRST UVWXYZAB"},
      {"K1", "", "K1"},
  };
  for (const Case& c : text1Cases) EXPECT_EQ(AirportText1(c.ident, c.name), c.text1) << c.name;

  struct Case2 {
    const char* place;
    const char* region;
    const char* text2;
  };
  // The limit is 16 characters. A two-letter state with its blank takes three, leaving 13 for the
  // place: "TRUTH OR CONS" plus " NM". Cutting "SPRINGFIELD; WEST" at 13 leaves a dangling
  // semicolon and blank, which are removed. The unassigned region US-U-A gives no state, so the
  // place stands alone.
  const Case2 text2Cases[] = {
      {"Chicago", "US-IL", "CHICAGO IL"},
      {"Truth or Consequences", "US-NM", "TRUTH OR CONS NM"},
      {"Springfield, West", "US-IL", "SPRINGFIELD IL"},
      {"Sabinal", "US-U-A", "SABINAL"},
      {"", "US-IL", "IL"},
      {"Toronto", "CA-ON", "TORONTO ON"},
      {"A very long place name", "", "A VERY LONG PLAC"},
      {"Pepeekeo, Hawai\u02BBi", "US-HI", "PEPEEKEO; HAW HI"},
  };
  for (const Case2& c : text2Cases) {
    EXPECT_EQ(AirportText2(c.place, c.region), c.text2) << c.place;
  }
}

TEST(Lines, AirportLine) {
  // Airport positions are degrees, minutes and seconds with two decimals, and the line ends with a
  // comma. For 41.9786, 0.9786 * 60 = 58.716 minutes, and 0.716 * 60 = 42.96 seconds.
  EXPECT_EQ(AirportLine("KORD CHICAGO O'HARE INTERNATIONAL", "CHICAGO IL", 41.9786, -87.9048),
            "KORD CHICAGO O'HARE INTERNATIONAL,CHICAGO IL,41,58,42.96,87,54,17.28,");
  EXPECT_EQ(AirportLine("A", "B", 0, 0), "A,B,0,0,0.00,0,0,0.00,");
  // 59.996 seconds round up through the minutes to the degree.
  EXPECT_EQ(AirportLine("A", "B", 41 + 59.0 / 60 + 59.996 / 3600, -(87 + 59.994 / 3600)),
            "A,B,42,0,0.00,87,0,59.99,");
}

// The idents of the lines of a DAT file (the text before the first blank).
std::vector<std::string> Idents(const FileResult& result) {
  std::vector<std::string> idents;
  for (const std::string& line : test::CrLfLines(result.bytes)) {
    // Cutting at the first blank also removes the padding of short idents, so "AB  SHORT IDENT"
    // gives AB.
    idents.push_back(line.substr(0, line.find(' ')));
  }
  return idents;
}

// Runs the navaids and airports fixtures through Convert with the given selection. The expected
// idents and counts in the tests below depend on the rows of these two files, so a row added there
// can change several tests.
Conversion ConvertFixtures(const Selection& selection) {
  return Ok(Convert(ReadFile(ToolFixture("navaids.csv")), ReadFile(ToolFixture("airports.csv")),
                    selection));
}

// Builds the selection through the real option parser, so a test with no arguments gets the same
// defaults as the command line.
Selection Select(const std::vector<std::string>& args) {
  return Ok(ParseOptions(args)).selection;
}

using Counts = std::array<std::size_t, kSkipKinds>;  // malformed, no position, south, east, region

TEST(Selection, DefaultIsTheContiguousUs) {
  const Conversion c = ConvertFixtures(Select({}));
  EXPECT_EQ(Idents(c.vor), (std::vector<std::string>{"CGT", "OHW", "DMN", "GIJ", "AB", "TCS"}));
  // Counts has kSkipKinds elements and only five are listed; the rest are zero. The NASR test
  // fills all seven.
  EXPECT_EQ(c.vor.skipped, (Counts{1, 2, 1, 1, 1}));
  // No heliport, closed field or balloon port; no Canadian row; PANC (Alaska),
  // US-8681 (tagged Alaska), UA02 (unassigned, in Alaska) and IL99 (tagged
  // Illinois, at 55 N) are outside; the unassigned US-12988 in Texas is in.
  EXPECT_EQ(Idents(c.airports),
            (std::vector<std::string>{"KORD", "KMDW", "KGYY", "IL01", "IL05", "0CD5", "67KS",
                                      "K5A6", "TN01", "K5T6", "KMSP", "NM01", "US-12988", "LONGP",
                                      "3A5", "3MT7"}));
  // The four outside the region are the rows named above. Airports of an unselected type or
  // another country are left out without being counted, so kept and skipped do not add up to the
  // rows of the file.
  EXPECT_EQ(c.airports.skipped, (Counts{1, 2, 1, 1, 4}));
  EXPECT_EQ(c.vor.kept, 6u);
  EXPECT_EQ(c.airports.kept, 16u);
}

TEST(Selection, FixtureLinesWithQuotesCommasAndNonAscii) {
  const Conversion c = ConvertFixtures(Select({}));
  const auto vor = test::CrLfLines(c.vor.bytes);
  // The sizes are asserted before lines are picked by index, since a short result would otherwise
  // be read past its end.
  ASSERT_EQ(vor.size(), 6u);
  EXPECT_EQ(vor[1], "OHW O\"HARE; WEST,41,58.8000,87,57.0000");
  EXPECT_EQ(vor[2],
            "DMN DO\xA5"
            "A ANA,32,12.0000,106,42.0000");
  EXPECT_EQ(vor[4], "AB  SHORT IDENT,40,0.0000,100,0.0000");
  const auto airports = test::CrLfLines(c.airports.bytes);
  ASSERT_EQ(airports.size(), 16u);
  EXPECT_EQ(airports[0], "KORD CHICAGO O'HARE INTERNATIONAL,CHICAGO IL,41,58,42.96,87,54,17.28,");
  EXPECT_EQ(airports[3], "IL01 SMITH \"ACE\" FIELD; INC,SPRINGFIELD IL,41,30,0.00,87,42,0.00,");
  EXPECT_EQ(airports[5], "0CD5 PI\xA5ON CANYON,MODEL CO,37,29,25.80,104,8,38.40,");
  EXPECT_EQ(airports[6], "67KS MONTEZUMA CO\x99P,MONTEZUMA KS,37,35,13.20,100,26,2.04,");
  EXPECT_EQ(airports[7], "K5A6 WINONA-MONTGOMERY COUNTY,WINONA MS,33,27,54.00,89,43,44.40,");
  EXPECT_EQ(airports[8], "TN01 PUKO'O STRIP,ONE CITY TN,35,0,0.00,90,0,0.00,");
  EXPECT_EQ(airports[12], "US-12988 TWO RIVERS RANCH,SABINAL,29,6,55.48,99,27,42.62,");
}

// A file saved in Latin-1 rather than UTF-8 is read as Latin-1, as the NASR
// table is: the DAT files get the letters, the database valid UTF-8.
TEST(Selection, Latin1TextsAreMadeUtf8) {
  // Keeps the header line of the fixture and puts a single row under it, so the row's fields must
  // follow the column order of that fixture.
  const auto withRow = [](const std::string& file, const std::string& row) {
    const std::string bytes = ReadFile(ToolFixture(file));
    return bytes.substr(0, bytes.find('\n') + 1) + row + "\n";
  };
  // The literal is split after \xE9 in Montréal because the next letter, a, is a hex digit and
  // would join the escape.
  const std::string airports =
      withRow("airports.csv",
              "1,\"KORD\",\"large_airport\",\"Caf\xE9 Field\",41.9786,-87.9048,680,\"NA\",\"US\","
              "\"US-IL\",\"Montr\xE9"
              "al\",\"yes\",\"KORD\",\"ORD\",\"KORD\",,,,");
  const std::string navaids = withRow(
      "navaids.csv",
      "1,\"CGT_VORTAC\",\"CGT\",\"Chicago H\xE9ights\",\"VORTAC\",114200,41.51,-87.5715,600,"
      "\"US\",114200,\"091X\",,,,-2.0,-3.0,\"BOTH\",\"HIGH\",");
  const Conversion c = Ok(Convert(navaids, airports, Select({})));
  ASSERT_EQ(c.airportRecords.size(), 1u);
  // The same source byte E9 ends in two encodings: the record holds it as UTF-8 for the database,
  // while the DAT line below holds the capital letter as CP437 byte 90.
  EXPECT_EQ(c.airportRecords[0].name, "Caf\u00E9 Field");
  EXPECT_EQ(c.airportRecords[0].municipality, "Montr\u00E9al");
  EXPECT_EQ(test::CrLfLines(c.airports.bytes)[0],
            "KORD CAF\x90 FIELD,MONTR\x90"
            "AL IL,41,58,42.96,87,54,17.28,");
  ASSERT_EQ(c.stations.size(), 1u);
  EXPECT_EQ(c.stations[0].name, "Chicago H\u00E9ights");
  EXPECT_EQ(test::CrLfLines(c.vor.bytes)[0], "CGT CHICAGO H\x90IGHTS,41,30.6000,87,34.2900");
}

TEST(Selection, AirportTypes) {
  // The types given replace the default ones and are not added to them, so no ordinary airport
  // appears here.
  EXPECT_EQ(Idents(ConvertFixtures(Select({"--types", "heliport,closed"})).airports),
            (std::vector<std::string>{"IL02", "IL03"}));
  EXPECT_EQ(Idents(ConvertFixtures(Select({"--types=balloonport", "--states", "IL"})).airports),
            (std::vector<std::string>{"IL04"}));
  // The count is the 20 airports of the default types in all states plus the heliport, the closed
  // field and the balloon port seen above.
  EXPECT_EQ(ConvertFixtures(Select({"--types", "all", "--states", "all"})).airports.kept, 23u);
}

TEST(Selection, States) {
  // GIJ lies among Illinois airports but is tied to KGYY, in Indiana.
  Conversion c = ConvertFixtures(Select({"--states", "IL,in"}));
  EXPECT_EQ(Idents(c.vor), (std::vector<std::string>{"CGT", "OHW", "GIJ"}));
  // Of the seven stations kept with all states, three remain here; DMN, AB, TCS and ANC make up
  // the four.
  EXPECT_EQ(c.vor.skipped[static_cast<std::size_t>(Skip::kOutsideRegion)], 4u);
  // Named states carry no box: IL99, tagged Illinois, is kept.
  EXPECT_EQ(Idents(c.airports),
            (std::vector<std::string>{"KORD", "KMDW", "KGYY", "IL01", "IL05", "IL99"}));

  c = ConvertFixtures(Select({"--states", "IN"}));
  EXPECT_EQ(Idents(c.vor), (std::vector<std::string>{"GIJ"}));
  EXPECT_EQ(Idents(c.airports), (std::vector<std::string>{"KGYY"}));

  // Stations without a tie take the region of their nearest airports.
  c = ConvertFixtures(Select({"--states", "NM"}));
  EXPECT_EQ(Idents(c.vor), (std::vector<std::string>{"DMN", "TCS"}));

  c = ConvertFixtures(Select({"--states", "all"}));
  EXPECT_EQ(c.vor.kept, 7u);  // ANC as well
  // These are the 16 airports of the default selection plus the four it found outside its region,
  // which is why the last count below drops to zero. The other reasons do not depend on the region
  // and stay as they were.
  EXPECT_EQ(c.airports.kept, 20u);
  EXPECT_EQ(c.airports.skipped, (Counts{1, 2, 1, 1, 0}));
}

TEST(Selection, Box) {
  // The box is given as two latitudes and two longitudes, with west positive. Without --states it
  // replaces the default region instead of narrowing it.
  const Conversion c = ConvertFixtures(Select({"--box", "43,41,87,89"}));
  EXPECT_EQ(Idents(c.vor), (std::vector<std::string>{"CGT", "OHW", "GIJ"}));
  EXPECT_EQ(Idents(c.airports), (std::vector<std::string>{"KORD", "KMDW", "KGYY", "IL01", "IL05"}));
  // 20 airports pass when no region is set, and five of them lie in the box, which leaves 15.
  EXPECT_EQ(c.airports.skipped[static_cast<std::size_t>(Skip::kOutsideRegion)], 15u);

  // The edges are in the box: CGT on its south edge, OHW on its north and
  // west edges, GIJ on its east edge, each at the position the file gives.
  const Conversion edges = ConvertFixtures(Select({"--box", "41.50999832153320,41.98,87.4,87.95"}));
  EXPECT_EQ(Idents(edges.vor), (std::vector<std::string>{"CGT", "OHW", "GIJ"}));
}

TEST(Selection, OtherCountry) {
  // The default limit to the contiguous states belongs to the US only; another country is taken
  // whole.
  const Conversion c = ConvertFixtures(Select({"--country", "ca"}));
  EXPECT_EQ(test::CrLfLines(c.vor.bytes),
            (std::vector<std::string>{"YYZ TORONTO,43,36.0000,79,36.0000"}));
  EXPECT_EQ(test::CrLfLines(c.airports.bytes),
            (std::vector<std::string>{
                "CYYZ TORONTO LESTER B. PEARSON INTL,TORONTO ON,43,40,37.92,79,37,50.16,"}));
  // Only the malformed rows, which no country can be read from, count.
  EXPECT_EQ(c.airports.skipped, (Counts{1, 0, 0, 0, 0}));
}

// A missing column stops the conversion instead of giving rows with empty values. The message
// carries the file's name, the line and the column that was sought.
TEST(Selection, MissingColumnIsRefused) {
  struct Case {
    const char* navaids;
    const char* airports;
    const char* message;
  };
  const Case cases[] = {
      {"navaids_no_type.csv", "airports.csv", "navaids.csv: line 1: no column \"type\""},
      {"navaids.csv", "airports_no_region.csv", "airports.csv: line 1: no column \"iso_region\""},
  };
  // Convert gets the bytes and not the path, so messages use its default names:
  // navaids_no_type.csv is still reported as navaids.csv.
  for (const Case& c : cases) {
    const ToolResult<Conversion> converted =
        Convert(ReadFile(ToolFixture(c.navaids)), ReadFile(ToolFixture(c.airports)), Select({}));
    // A wrong success is recorded with ADD_FAILURE so that the remaining cases still run, and
    // error() is read only in the branch where there is one.
    if (converted) {
      ADD_FAILURE() << "no error for " << c.navaids << " " << c.airports;
    } else {
      EXPECT_EQ(converted.error().code, kExitInput);
      EXPECT_EQ(converted.reason(), c.message);
    }
  }
  // The last two arguments replace the default names in messages. An empty file has no header,
  // which is reported separately from a missing column.
  const ToolResult<Conversion> empty =
      Convert(ReadFile(ToolFixture("navaids.csv")), "", Select({}), "n.csv", "a.csv");
  if (empty) {
    ADD_FAILURE() << "no error for an empty file";
  } else {
    EXPECT_EQ(empty.reason(), "a.csv: no header line");
  }
  const std::string navaids = ReadFile(ToolFixture("navaids.csv"));
  const std::string header = navaids.substr(0, navaids.find('\n') + 1);
  // The first case fails in a data row, the second in the header itself. Both have to name the
  // line and field where the quote opens.
  const std::pair<std::string, std::string> broken[] = {
      {header + "1,\"open\n2,\n", "n.csv: line 2, column 2: unterminated quote"},
      {"\"open", "n.csv: line 1, column 1: unterminated quote"},
  };
  for (const auto& [bytes, message] : broken) {
    const ToolResult<Conversion> converted =
        Convert(bytes, ReadFile(ToolFixture("airports.csv")), Select({}), "n.csv");
    if (converted) {
      ADD_FAILURE() << "no error for " << bytes;
    } else {
      EXPECT_EQ(converted.error().code, kExitInput);
      EXPECT_EQ(converted.reason(), message);
    }
  }
}

TEST(Summary, NamesEveryReason) {
  // The reasons must add up to the skipped total: 1 + 2 + 1 + 1 + 1 = 6 for stations and 1 + 2 + 1
  // + 1 + 4 = 9 for airports.
  const Conversion c = ConvertFixtures(Select({}));
  EXPECT_EQ(Summary(c),
            "VOR.DAT: 6 kept, 6 skipped (1 malformed, 2 no position, 1 south of the equator, 1 "
            "east of Greenwich, 1 outside region); AIRPORT.DAT: 16 kept, 9 skipped (1 malformed, "
            "2 no position, 1 south of the equator, 1 east of Greenwich, 4 outside region), 2 "
            "idents from local codes");
  // Reasons with a zero count are left out, and with nothing skipped the brackets go as well.
  Conversion clean;
  clean.vor.kept = 3;
  clean.airports.kept = 5;
  EXPECT_EQ(
      Summary(clean),
      "VOR.DAT: 3 kept, 0 skipped; AIRPORT.DAT: 5 kept, 0 skipped, 0 idents from local codes");
}

// The local code rule: US-0001 and 03MT are written under their FAA local
// codes; KORD, whose row has no local code, keeps its ident.
TEST(Airports, LocalCodeIsTheIdent) {
  const Conversion c = ConvertFixtures(Select({}));
  EXPECT_EQ(c.localCodeIdents, 2u);
  const auto lines = test::CrLfLines(c.airports.bytes);
  // Lines and records run in parallel: entry i of airportRecords describes line i of AIRPORT.DAT.
  // The index pairs below depend on that.
  ASSERT_EQ(lines.size(), c.airportRecords.size());
  // The row has no municipality, so the second text is the state alone. The line shortens the
  // name, while the record further down keeps it in full.
  EXPECT_EQ(lines[14], "3A5 FLYING M RANCH,NV,38,36,40.68,119,0,6.12,");
  EXPECT_EQ(lines[15], "3MT7 CASCADE FIELD,CASCADE MT,47,16,1.92,111,42,0.00,");
  const AirportRecord& ord = c.airportRecords[0];
  EXPECT_EQ(ord.ident, "KORD");
  EXPECT_EQ(ord.icaoCode, "KORD");
  EXPECT_EQ(ord.localCode, std::nullopt);
  EXPECT_EQ(ord.elevation, 680.0);
  EXPECT_EQ(ord.state, "IL");
  const AirportRecord& ranch = c.airportRecords[14];
  EXPECT_EQ(ranch.ident, "3A5");
  EXPECT_EQ(ranch.localCode, "3A5");
  EXPECT_EQ(ranch.name, "Flying M Ranch Airport");  // the full name, as given
  EXPECT_EQ(ranch.municipality, std::nullopt);
  EXPECT_EQ(ranch.elevation, std::nullopt);
  EXPECT_EQ(c.airportRecords[12].state, std::nullopt);  // US-U-A
}

// What the database keeps of OurAirports' stations.
TEST(Stations, OurAirportsRecords) {
  const Conversion c = ConvertFixtures(Select({}));
  // One record per line of VOR.DAT, in the same order, so the indexes below are those of the
  // selection test.
  ASSERT_EQ(c.stations.size(), c.vor.kept);
  const StationRecord& cgt = c.stations[0];
  EXPECT_EQ(cgt.ident, "CGT");
  EXPECT_EQ(cgt.type, "VORTAC");
  // Records hold the frequency in MHz, whereas an OurAirports row gives kHz, for example 114200.
  EXPECT_EQ(cgt.freq, 114.2);
  EXPECT_EQ(cgt.channel, "91X");
  EXPECT_EQ(cgt.magVar, -2.0);  // the slaved variation first
  EXPECT_EQ(cgt.magVarYear, std::nullopt);
  EXPECT_EQ(cgt.state, "IL");
  EXPECT_EQ(cgt.country, "US");
  EXPECT_EQ(cgt.status, std::nullopt);
  EXPECT_EQ(cgt.source, "OurAirports");
  const StationRecord& ohw = c.stations[1];
  EXPECT_EQ(ohw.type, "VOR/DME");
  EXPECT_EQ(ohw.name, "O\"Hare, West");
  EXPECT_EQ(ohw.magVar, -3.0);
  EXPECT_EQ(ohw.channel, std::nullopt);
  EXPECT_EQ(c.stations[3].state, "IN");  // GIJ, tied to KGYY
  // The cycle date comes from the NASR table, so it stays empty when the stations are from
  // OurAirports.
  EXPECT_TRUE(c.stationsCycle.empty());
}

// Pairs the contents of each file with the name that messages are to use. With nasr set, the
// stations are taken from the NASR table instead of OurAirports' navaids.
Sources NasrSources(const std::string& nasr, const std::string& airports) {
  Sources sources;
  sources.airports = {airports, "airports.csv"};
  sources.nasr = CsvSource{nasr, "NAV_BASE.csv"};
  return sources;
}

TEST(Nasr, Selection) {
  const std::string nasr = ReadFile(ToolFixture("nasr.csv"));
  const std::string airports = ReadFile(ToolFixture("airports.csv"));
  const Conversion c = Ok(Convert(NasrSources(nasr, airports), Select({})));
  // Toronto and Tijuana lie inside the box; Whitehorse (YXY) north of it,
  // Fairbanks in Alaska; the Bahamas are no neighbour, AAT is a DME, SHD is
  // shut down.
  EXPECT_EQ(Idents(c.vor), (std::vector<std::string>{"JOT", "BOS", "LSU", "YYZ", "TIJ", "LAT"}));
  EXPECT_EQ(c.vor.skipped, (std::array<std::size_t, kSkipKinds>{1, 1, 0, 1, 2, 1, 1}));
  // An ident longer than the three columns of a VOR line is not cut here but left out and listed,
  // so that the user learns of it.
  EXPECT_EQ(c.longIdents, (std::vector<std::string>{"ABCD"}));
  // The table writes dates as 2026/01/22; the cycle is kept with hyphens.
  EXPECT_EQ(c.stationsCycle, "2026-01-22");
  const auto lines = test::CrLfLines(c.vor.bytes);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "JOT JOLIET,41,32.7851,88,19.1046");
  EXPECT_EQ(lines[5], "LAT JOS\x90 LATIN,41,0.0000,87,0.0000");

  ASSERT_EQ(c.stations.size(), 6u);
  const StationRecord& jot = c.stations[0];
  EXPECT_EQ(jot.name, "JOLIET");
  EXPECT_EQ(jot.type, "VOR/DME");
  EXPECT_EQ(jot.freq, 112.3);
  EXPECT_EQ(jot.channel, "70X");
  EXPECT_EQ(jot.elevation, 590.9);
  // Variation is signed, east positive: 2 E is stored as 2 and 16 W as -16.
  EXPECT_EQ(jot.magVar, 2.0);  // 2 E
  EXPECT_EQ(jot.magVarYear, 1965);
  EXPECT_EQ(jot.state, "IL");
  EXPECT_EQ(jot.country, "US");
  EXPECT_EQ(jot.status, "OPERATIONAL RESTRICTED");
  EXPECT_EQ(jot.publicUse, 1);
  EXPECT_EQ(jot.source, "FAA NASR");
  EXPECT_EQ(c.stations[1].magVar, -16.0);  // BOS, 16 W
  EXPECT_EQ(c.stations[3].country, "CA");
  EXPECT_EQ(c.stations[3].state, std::nullopt);
  const StationRecord& latin = c.stations[5];
  EXPECT_EQ(latin.name, "JOS\u00C9 LATIN");  // Latin-1 made UTF-8
  // Missing values stay nullopt, so they cannot be mistaken for a real 0, such as publicUse below.
  EXPECT_EQ(latin.magVar, std::nullopt);
  EXPECT_EQ(latin.magVarYear, std::nullopt);
  EXPECT_EQ(latin.elevation, std::nullopt);
  EXPECT_EQ(latin.channel, std::nullopt);
  EXPECT_EQ(latin.publicUse, 0);

  // Named states keep no neighbours.
  EXPECT_EQ(Idents(Ok(Convert(NasrSources(nasr, airports), Select({"--states", "IL,IN"}))).vor),
            (std::vector<std::string>{"JOT", "LAT"}));
}

TEST(Nasr, BadInputNamesFileLineAndColumn) {
  const std::string nasr = ReadFile(ToolFixture("nasr.csv"));
  const std::string airports = ReadFile(ToolFixture("airports.csv"));
  // The NASR fixture has CRLF line ends. The pieces cut from it here leave them off, and the cases
  // add them back.
  const std::size_t endOfHeader = nasr.find("\r\n");
  const std::string header = nasr.substr(0, endOfHeader);
  std::string noFreq = nasr;
  // The 7 is the length of ,"FREQ" with its comma and quotes. Should the fixture lose that column,
  // find returns npos and replace throws std::out_of_range.
  noFreq.replace(noFreq.find(",\"FREQ\""), 7, ",\"FREQX\"");
  const std::string jot =
      nasr.substr(endOfHeader + 2, nasr.find("\r\n", endOfHeader + 2) - endOfHeader - 2);
  std::string otherDate = jot;
  // The first 12 characters are the quoted date: ten for YYYY/MM/DD and two quotes. The same 12
  // are cut off below to put in a malformed date.
  otherDate.replace(0, 12, "\"2026/02/19\"");
  struct Case {
    std::string bytes;
    std::string message;
  };
  const Case cases[] = {
      {noFreq, "NAV_BASE.csv: line 1: no column \"FREQ\""},
      {airports,
       "NAV_BASE.csv: line 1, column 1: \"id\" where the NASR navaid table has \"EFF_DATE\""},
      // Blank lines before the header: the header's own line is named.
      {"\r\n\r\n" + noFreq, "NAV_BASE.csv: line 3: no column \"FREQ\""},
      {"\n" + airports,
       "NAV_BASE.csv: line 2, column 1: \"id\" where the NASR navaid table has \"EFF_DATE\""},
      {nasr + "\"2026/01/22\",\"OPN\",\"VOR\",\"IL\",\"open\r\n",
       "NAV_BASE.csv: line 18, column 5: unterminated quote"},
      {header + "\r\n" + jot + "\r\n" + otherDate + "\r\n",
       "NAV_BASE.csv: line 3, column 1 (EFF_DATE): 2026/02/19 differs from the date on line 2"},
      {header + "\r\n\"22 Jan 2026\"" + jot.substr(12) + "\r\n",
       "NAV_BASE.csv: line 2, column 1 (EFF_DATE): \"22 Jan 2026\" is not a date YYYY/MM/DD"},
  };
  // Convert runs with the default selection throughout, so only the NASR bytes differ between
  // cases.
  for (const Case& c : cases) {
    const ToolResult<Conversion> converted = Convert(NasrSources(c.bytes, airports), Select({}));
    if (converted) {
      ADD_FAILURE() << "no error for " << c.message;
    } else {
      EXPECT_EQ(converted.error().code, kExitInput);
      EXPECT_EQ(converted.reason(), c.message);
    }
  }
}

// The change report pairs a removed and an added station close together as
// one renamed.
TEST(Changes, StationsByIdentifier) {
  // BB2 is one minute of latitude from BBB, which is one nautical mile. DDD is three minutes of
  // longitude from CCC, and at 43 N that is 3 * cos(43°) = 2.2 miles. The limit for a rename lies
  // between the two.
  const std::string oldVor =
      "AAA ALPHA,41,0,87,0\r\nBBB BRAVO,42,0,88,0\r\nCCC CHARLIE,43,0,89,0\r\n";
  const std::string newVor =
      "AAA ALPHA,41,0,87,0\r\nBB2 BRAVO,42,1,88,0\r\nDDD DELTA,43,0,89,3\r\nEEE ECHO,30,0,90,0\r\n";
  const ChangeReport report = CompareWithOld(oldVor, newVor, std::string("A,B,1,0,0,1,0,0,\r\n"),
                                             "A,B,1,0,0,1,0,0,\r\nC,D,1,0,0,1,0,0,\r\n");
  EXPECT_EQ(report.oldStations, 3u);
  EXPECT_EQ(report.newStations, 4u);
  // BB2 lies a mile from BBB; DDD 2.2 miles from CCC, too far.
  EXPECT_EQ(report.renamed, (std::vector<std::pair<std::string, std::string>>{{"BBB", "BB2"}}));
  EXPECT_EQ(report.removed, (std::vector<std::string>{"CCC"}));
  EXPECT_EQ(report.added, (std::vector<std::string>{"DDD", "EEE"}));
  // A renamed station counts neither as added nor as removed: 3 - 1 + 2 = 4. Airports are compared
  // by number only, without idents.
  EXPECT_EQ(ChangeReportText(report),
            "VOR.DAT: 3 -> 4 stations, 2 added, 1 removed, 1 renamed\n"
            "VOR.DAT: added: DDD EEE\n"
            "VOR.DAT: removed: CCC\n"
            "VOR.DAT: renamed: BBB->BB2\n"
            "AIRPORT.DAT: 1 -> 2 airports (+1)\n");
  // nullopt means that there was no old file, so the report gives just the new total and no list
  // of additions.
  EXPECT_EQ(ChangeReportText(CompareWithOld(std::nullopt, newVor, std::nullopt, "")),
            "VOR.DAT: new, 4 stations\nAIRPORT.DAT: new, 0 airports\n");
}

TEST(CommandLine, Options) {
  // Without options, the input paths lie under the current directory, and the selection is the
  // contiguous US, made of both a set of regions and a box.
  Options o = Ok(ParseOptions({}));
  EXPECT_EQ(o.navaidsPath, "./navaids.csv");
  EXPECT_EQ(o.airportsPath, "./airports.csv");
  EXPECT_EQ(o.outputDir, ".");
  EXPECT_EQ(o.selection.country, "US");
  ASSERT_TRUE(o.selection.regions.has_value());
  EXPECT_EQ(o.selection.regions->size(), 50u);  // 48 states, DC and the unassigned
  EXPECT_EQ(o.selection.regions->count("US-AK"), 0u);
  EXPECT_EQ(o.selection.regions->count("US-HI"), 0u);
  EXPECT_EQ(o.selection.boxes.size(), 1u);
  EXPECT_EQ(o.selection.airportTypes, DefaultAirportTypes());

  o = Ok(ParseOptions(
      {"-i", "in/", "--airports=x.csv", "-o", "out", "--country", "ca", "-s", "on,CA-QC"}));
  // The slash at the end of in/ is not doubled. A path given for one file is used as it stands and
  // not placed under the input directory.
  EXPECT_EQ(o.navaidsPath, "in/navaids.csv");
  EXPECT_EQ(o.airportsPath, "x.csv");
  EXPECT_EQ(o.outputDir, "out");
  EXPECT_EQ(o.selection.country, "CA");
  // A bare code takes the prefix of the chosen country, so on becomes CA-ON; a full code such as
  // CA-QC is kept.
  EXPECT_EQ(o.selection.regions, (std::set<std::string>{"CA-ON", "CA-QC"}));
  EXPECT_TRUE(o.selection.boxes.empty());

  o = Ok(ParseOptions({"--box", "43,41,87,89"}));
  EXPECT_FALSE(o.selection.regions.has_value());  // a box alone takes the whole US
  ASSERT_EQ(o.selection.boxes.size(), 1u);
  const GeoBox& b = o.selection.boxes[0];
  // GeoBox has signed longitudes, east positive, so 87 and 89 west become east -87 and west -89.
  // The latitudes were given north first and are put in order.
  EXPECT_EQ((std::array<double, 4>{b.south, b.north, b.west, b.east}),
            (std::array<double, 4>{41, 43, -89, -87}));

  o = Ok(ParseOptions({"--states", "contiguous", "--box", "30,40,80,90"}));
  // The box that comes with contiguous stays, and the given one is added to it.
  EXPECT_EQ(o.selection.boxes.size(), 2u);
  o = Ok(ParseOptions({"-i", "in", "--airports-date", "2026-08-07", "-n"}));
  EXPECT_EQ(o.nasrPath, "in/NAV_BASE.csv");
  // nasrPath is filled in even when --nasr is absent; nasrGiven tells a path the user asked for
  // from this default.
  EXPECT_FALSE(o.nasrGiven);
  EXPECT_EQ(o.airportsDate, "2026-08-07");
  EXPECT_TRUE(o.dryRun);
  o = Ok(ParseOptions({"--nasr", "x.csv", "--dry-run"}));
  EXPECT_EQ(o.nasrPath, "x.csv");
  EXPECT_TRUE(o.nasrGiven);
  EXPECT_EQ(o.airportsDate, "unknown");
  EXPECT_TRUE(Ok(ParseOptions({"--help"})).help);
  EXPECT_TRUE(Ok(ParseOptions({"-V"})).version);
}

TEST(CommandLine, Errors) {
  // Bad arguments must give kExitUsage, distinct from the kExitInput of bad files. The cases cover
  // unknown options, missing or unwanted values, malformed codes, options that contradict each
  // other, and boxes with too few numbers or a latitude beyond 90.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"stray"},
      {"--input"},
      {"--help=yes"},
      {"--country", "USA"},
      {"--states", "I L"},
      {"--states", ""},
      {"--states", "contiguous", "--country", "CA"},
      {"--box", "41,43,-87,-89"},  // longitudes are west positive
      {"--box", "41,43,87"},
      {"--box", "41,95,87,89"},
      {"--types", "small,jetport"},
      {"--airports-date", "2026/08/07"},
      {"--dry-run=yes"},
      {"--nasr"},
  };
  for (const auto& args : cases) {
    const ToolResult<Options> parsed = ParseOptions(args);
    if (parsed) {
      ADD_FAILURE() << "accepted " << ::testing::PrintToString(args);
    } else {
      EXPECT_EQ(parsed.error().code, kExitUsage) << ::testing::PrintToString(args);
    }
  }
}

}  // namespace
}  // namespace kalderun::tool
