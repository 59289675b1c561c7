// DOS text lines and the comma fields of VOR.DAT and AIRPORT.DAT.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/dat_tables.h"
#include "support/fixtures.h"

namespace kalderun {
namespace {

using namespace std::string_literals;

// Asks AtEnd before each read, so empty input gives no line, and a line end at the very end of the
// text does not add an empty one.
std::vector<std::string> Lines(std::string_view bytes) {
  DosTextReader reader(bytes);
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
  return lines;
}

// The same text with every line end written as `end`.
std::string WithLineEnds(std::string_view crlf, const std::string& end) {
  // The last line gets an end as well, whether or not the source had one. That does not change
  // what the reader returns, since a final line end starts no further line.
  std::string out;
  for (const std::string& line : test::CrLfLines(crlf)) out += line + end;
  return out;
}

TEST(DosTextReader, LineEndsAndEndOfFile) {
  struct Case {
    const char* name;
    // A std::string, because some cases hold NUL characters: those literals need the s suffix, or
    // the text would stop at the first NUL.
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::string max(255, 'x');
  const std::string maxY(255, 'y');
  // CR LF counts as one line end, while any other CR or LF ends a line by itself, so CR CR LF
  // gives an empty line in between. 1Ah ends the file wherever it stands, and text before it on
  // the same line is kept. In new cases the character after \x1A must not be a hex digit, or the
  // compiler takes it into the escape.
  const Case cases[] = {
      {"empty file", "", {}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"no line end at the end", "a\r\nb", {"a", "b"}},
      {"CR alone", "a\rb\r", {"a", "b"}},
      {"LF alone", "a\nb\n", {"a", "b"}},
      {"lone LF in a CR LF file", "a\r\nb\nc\r\n", {"a", "b", "c"}},
      {"trailing empty line", "a\r\n\r\n", {"a", ""}},
      {"CR then CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"LF then CR", "a\n\rb", {"a", "", "b"}},
      {"1Ah between lines", "a\r\n\x1Ax\r\n", {"a"}},
      {"1Ah inside a line", "ab\x1Azz\r\nq\r\n", {"ab"}},
      {"1Ah first", "\x1Ax\r\n", {}},
      {"NUL is a character", "a\0b\r\n\0\r\n"s, {"a\0b"s, "\0"s}},
      {"255 characters kept whole", max + "\r\nb", {max, "b"}},
      {"the rest of a longer line skipped", max + "yyyy\r\nb", {max, "b"}},
      {"a long line ended by 1Ah", max + "yy\x1Ay", {max}},
      // Line ends far into a long line, either side of 512 characters.
      {"LF after 511", std::string(511, 'y') + "\nb", {maxY, "b"}},
      {"LF after 512", std::string(512, 'y') + "\nb", {maxY, "b"}},
      {"CR after 513", std::string(513, 'y') + "\rb", {maxY, "b"}},
      {"1Ah after 1500", std::string(1500, 'y') + "\x1A\r\nb", {maxY}},
      {"no line end in 2000", std::string(2000, 'y'), {maxY}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lines(c.bytes), c.lines) << c.name;
  }
}

TEST(DosTextReader, ReadingPastTheEndGivesEmptyLines) {
  // The z behind the 1Ah stays unread: the reader is at its end as soon as the "a" is returned. A
  // further read gives an empty line and leaves it there.
  DosTextReader reader("a\x1Az");
  EXPECT_EQ(reader.ReadLine(), "a");
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine(), "");
  EXPECT_TRUE(reader.AtEnd());
}

TEST(ParseVorLine, Fields) {
  struct Case {
    const char* line;
    const char* ident;
    const char* name;
    Real lat;
    Real lon;
  };
  // The first three characters are the ident, the fourth is skipped whatever it is, and the name
  // runs to the comma, cut to 16 characters. Degrees and minutes follow for each coordinate and
  // are added as degrees + minutes / 60, so -87 and -45 give -87.75. A blank before a number is
  // accepted; one behind it makes the field 0, as "41 " does, which leaves 30 / 60 = 0.5.
  const Case cases[] = {
      {"ABC ALPHA,41,30,87,45", "ABC", "ALPHA", 41.5, 87.75},
      // Minutes are the whole rest of the line: a trailing blank or a further
      // field makes them 0.
      {"ABC ALPHA,41,30,87,45 ", "ABC", "ALPHA", 41.5, 87},
      {"ABC ALPHA,41,30,87,45,9", "ABC", "ALPHA", 41.5, 87},
      {"ABC ALPHA,41.5,0,87.75,0", "ABC", "ALPHA", 41.5, 87.75},
      {"ABC ALPHA, 41, 30, 87, 45", "ABC", "ALPHA", 41.5, 87.75},
      {"ABC ALPHA,41 ,30,87,45", "ABC", "ALPHA", 0.5, 87.75},
      {"ABC ALPHA,4.1e1,3E1,-87,-45", "ABC", "ALPHA", 41.5, -87.75},
      {"ABC ALPHA,N41,30,87,45", "ABC", "ALPHA", 0.5, 87.75},
      {"ABCxALPHA,41,30,87,45", "ABC", "ALPHA", 41.5, 87.75},
      {"ABC  ALPHA,41,30,87,45", "ABC", " ALPHA", 41.5, 87.75},
      {"ABC ABCDEFGHIJKLMNOPQRST,41,30,87,45", "ABC", "ABCDEFGHIJKLMNOP", 41.5, 87.75},
      {"ABC ,41,30,87,45", "ABC", "", 41.5, 87.75},
      // Missing commas: the field before is empty and the rest stays, so the
      // minutes of the longitude read what is left.
      {"ABC ALPHA", "ABC", "", 0, 0},
      {"ABC 45", "ABC", "", 0, 0.75},
      {"ABC X,41", "ABC", "X", 0, 41.0 / 60},
      {"ABC X,41,30", "ABC", "X", 41, 0.5},
      {"ABC X,41,30,87", "ABC", "X", 41.5, 87.0 / 60},
      {"", "", "", 0, 0},
      {"AB", "AB", "", 0, 0},
      {"ABC", "ABC", "", 0, 0},
      {"ABC ", "ABC", "", 0, 0},
      {"ABC \x8E\x99,41,30,87,45", "ABC", "\x8E\x99", 41.5, 87.75},
  };
  for (const Case& c : cases) {
    const VorStation s = ParseVorLine(c.line);
    EXPECT_EQ(s.ident, c.ident) << c.line;
    EXPECT_EQ(s.name, c.name) << c.line;
    // A tolerance is needed because values such as 41.0 / 60 have no exact binary form.
    EXPECT_NEAR(s.lat, c.lat, 1e-12) << c.line;
    EXPECT_NEAR(s.lon, -c.lon, 1e-12) << c.line;  // the file counts west positive
  }
}

// 246 nines with the largest exponent pass the real type's range (and fit
// in a line of 255 characters): such a field reads as 0, so no station or
// airport lies at an infinite position.
TEST(ParseLines, NumberBeyondTheRealTypeReadsAsZero) {
  const std::string huge = std::string(246, '9') + "e63";
  // Only the field that is out of range turns to 0 and its neighbours still count: 0 degrees and
  // 30 minutes give 0.5, and the longitude is untouched.
  const VorStation station = ParseVorLine("ABC ," + huge + ",30,87,45");
  EXPECT_EQ(station.lat, 0.5);
  EXPECT_EQ(station.lon, -87.75);
  const std::string vorLine = "ABC X,41,30,87," + huge;
  // Here the huge number is the longitude's minutes, the field that takes the rest of the line;
  // the 87 degrees remain.
  const VorStation lastField = ParseVorLine(vorLine);
  EXPECT_EQ(lastField.lat, 41.5);
  EXPECT_EQ(lastField.lon, -87);
  const std::string airportLine = "A,B," + huge + ",30,0,87,45,0,";
  const AirportLine airport = ParseAirportLine(airportLine);
  EXPECT_EQ(airport.lat, 0.5);
  EXPECT_EQ(airport.lon, -87.75);
}

TEST(ParseAirportLine, Fields) {
  struct Case {
    const char* line;
    const char* text1;
    const char* text2;
    Real lat;
    Real lon;
  };
  // Every field here needs a comma behind it, the last one too, unlike the minutes at the end of a
  // VOR line. 41,30,36 is 41 + 30 / 60 + 36 / 3600 = 41.51; without the final comma the longitude
  // loses its 36 seconds and stays 87.75. The texts are cut to 39 and 16 characters, and the cut
  // may leave a blank at the end.
  const Case cases[] = {
      {"FIELD ONE,PLACE,41,30,0,87,45,0,", "FIELD ONE", "PLACE", 41.5, 87.75},
      {"FIELD ONE,PLACE,41,30,0,87,45,0", "FIELD ONE", "PLACE", 41.5, 87.75},
      // Seconds count only with a comma behind them.
      {"A,B,41,30,36,87,45,36,", "A", "B", 41.51, 87.76},
      {"A,B,41,30,36,87,45,36", "A", "B", 41.51, 87.75},
      {"A,B,41,30,36,87,45,36,XYZ,1", "A", "B", 41.51, 87.76},
      {"A,B,41.5,0,0,87.75,0,0,", "A", "B", 41.5, 87.75},
      {"A,B, 41, 30, 0, 87, 45, 0,", "A", "B", 41.5, 87.75},
      {"A,B,41 ,30,0,87,45,0,", "A", "B", 0.5, 87.75},
      {"A,B,41,30,0,87,45 ,0,", "A", "B", 41.5, 87},
      {"A,B,,,,,,,", "A", "B", 0, 0},
      {"O'HARE INTERNATIONAL AIRPORT OF CHICAGO CITY,CHICAGO HEIGHTS IL,41,58,48,87,54,36,",
       "O'HARE INTERNATIONAL AIRPORT OF CHICAGO", "CHICAGO HEIGHTS ", 41.98, 87.91},
      // Missing commas leave fields empty.
      {"", "", "", 0, 0},
      {"ONLY TEXT", "", "", 0, 0},
      {"NAME,CITY", "NAME", "", 0, 0},
      {"NAME,CITY,41", "NAME", "CITY", 0, 0},
      {"NAME,CITY,41,", "NAME", "CITY", 41, 0},
      {"NAME,CITY,41,30,0,87,", "NAME", "CITY", 41.5, 87},
      {"\x80\xFF,\x01\x02,41,30,0,87,45,0,", "\x80\xFF", "\x01\x02", 41.5, 87.75},
  };
  for (const Case& c : cases) {
    const AirportLine a = ParseAirportLine(c.line);
    EXPECT_EQ(a.text1, c.text1) << c.line;
    EXPECT_EQ(a.text2, c.text2) << c.line;
    EXPECT_NEAR(a.lat, c.lat, 1e-12) << c.line;
    EXPECT_NEAR(a.lon, -c.lon, 1e-12) << c.line;  // the file counts west positive
  }
}

TEST(ParseAirportTexts, TextsAloneAsTheLoaderTakesThem) {
  // Both are longer than the limits of 39 and 16 characters, so the case that uses them tests the
  // cut; the case after it fills the limits exactly and must lose nothing.
  const std::string longText1 = std::string(50, 'L');
  const std::string longText2 = std::string(20, 'P');
  const struct {
    std::string line;
    std::string text1;
    std::string text2;
  } cases[] = {
      {"FIELD ONE,PLACE,41,30,0,87,45,0,", "FIELD ONE", "PLACE"},
      {"FIELD ONE,PLACE", "FIELD ONE", ""},
      {"FIELD ONE,", "FIELD ONE", ""},
      {"NO COMMA AT ALL", "", ""},
      {"", "", ""},
      {",,", "", ""},
      {"A,,41", "A", ""},
      {longText1 + "," + longText2 + ",1,2,3,4,5,6,", std::string(39, 'L'), std::string(16, 'P')},
      {std::string(39, 'L') + "," + std::string(16, 'P') + ",", std::string(39, 'L'),
       std::string(16, 'P')},
  };
  for (const auto& c : cases) {
    // Old contents in both strings show that the call replaces them even where the field is empty
    // or its comma is missing.
    std::string text1 = "stale";
    std::string text2 = "stale";
    ParseAirportTexts(c.line, text1, text2);
    EXPECT_EQ(text1, c.text1) << c.line;
    EXPECT_EQ(text2, c.text2) << c.line;
    // The full parser must give the same two texts, so a change to the limits or to the comma rule
    // has to reach both functions.
    const AirportLine loaded = ParseAirportLine(c.line);
    EXPECT_EQ(loaded.text1, c.text1) << c.line;
    EXPECT_EQ(loaded.text2, c.text2) << c.line;
  }
}

TEST(NavDataFiles, LfOnlyAndCrOnlyFilesReadAsCrLf) {
  for (const char* name : {"vor.dat", "airport.dat", "vor_long_line.dat"}) {
    const std::string crlf = test::ReadFixture(name);
    const std::vector<std::string> lines = Lines(crlf);
    // With fewer than two lines no line end inside the file would be tested, and the comparisons
    // below would prove little.
    ASSERT_GE(lines.size(), 2u) << name;
    EXPECT_EQ(Lines(WithLineEnds(crlf, "\n")), lines) << name;
    EXPECT_EQ(Lines(WithLineEnds(crlf, "\r")), lines) << name;
  }
}

TEST(NavDataFiles, OverLongLineIsCutAndTheNextLineIsIntact) {
  const std::vector<std::string> lines = Lines(test::ReadFixture("vor_long_line.dat"));
  // Exactly three: the surplus of an over-long line is dropped and must not come back as a line of
  // its own.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 255u);
  EXPECT_EQ(lines[1], std::string(255, 'Z'));
  // The cut drops the "45" at characters 256 and 257: the minutes read as
  // a run of zeros.
  EXPECT_EQ(ParseVorLine(lines[0]).lon, -87);
  // The line after the cut one parses in full, so skipping stopped at the line end and took
  // nothing from what follows.
  const VorStation next = ParseVorLine(lines[2]);
  EXPECT_EQ(next.name, "BRAVO");
  EXPECT_EQ(next.lat, 41.5);
  EXPECT_EQ(next.lon, -87.75);
}

TEST(NavDataFiles, EndOfFileCharacterStopsReading) {
  const std::vector<std::string> lines = Lines(test::ReadFixture("vor_eof_mid.dat"));
  // The file goes on behind its 1Ah character, and none of that may appear as a second line.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(ParseVorLine(lines[0]).name, "ALPHA");
}

TEST(NavDataFiles, BinaryGarbageGivesBoundedLines) {
  const std::string bytes = test::ReadFixture("binary.bin");
  // Checks the fixture itself: without a NUL byte in it the test would not show that NUL passes
  // through as an ordinary character.
  ASSERT_NE(bytes.find('\0'), std::string::npos);
  const std::vector<std::string> lines = Lines(bytes);
  EXPECT_GE(lines.size(), 10u);
  std::size_t kept = 0;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), kLineBound);
    // None of the characters that end a line or the file may be left in a line's text.
    EXPECT_EQ(line.find_first_of("\r\n\x1A"), std::string::npos);
    kept += line.size();
    // Both parsers get every line, though it fits neither format: fields may come out empty or as
    // 0, but the texts must keep to their limits.
    const VorStation s = ParseVorLine(line);
    EXPECT_LE(s.ident.size(), 3u);
    EXPECT_LE(s.name.size(), 16u);
    const AirportLine a = ParseAirportLine(line);
    EXPECT_LE(a.text1.size(), 39u);
    EXPECT_LE(a.text2.size(), 16u);
  }
  // No line in this fixture is over-long, so every byte that does not end a
  // line is kept.
  std::size_t ends = 0;
  // CR and LF are counted singly, so a CR LF pair adds two and the sum covers the whole file. A
  // 1Ah in the fixture would break this sum, as it ends the reading and is counted on neither
  // side; a replacement fixture must have none.
  for (char c : bytes) ends += (c == '\r' || c == '\n') ? 1 : 0;
  EXPECT_EQ(kept + ends, bytes.size());
}

}  // namespace
}  // namespace kalderun
