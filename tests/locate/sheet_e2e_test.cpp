// The briefing sheet as its readers see it: the built binary's PDF read
// back by poppler (pdfinfo, pdftotext), its PNG by cairo's own PNG reader,
// its SVG by xmllint; over the bundled data with its longest names.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <regex>
#include <set>
#include <sstream>

#include "locate/sheet.h"
#include "locate/target.h"
#include "locate_fixtures.h"
#include "support/fixtures.h"
#include "support/ok.h"
#include "support/temp_dir.h"

namespace kalderun::locate {
namespace {

using kalderun::test::TempDir;
using nlohmann::json;
using test::RunOutput;

const std::string kData = std::string(KALDERUN_SOURCE_DIR) + "/data";

class Sheet : public ::testing::Test {
 protected:
  RunOutput Run(const std::string& command) {
    return test::RunShell(dir_.Path().string(), command, dir_ / "stderr");
  }
  // `kalderun COMMAND` over the bundled data with the given words.
  RunOutput Command(const std::string& command, const std::string& words) {
    return Run("\"$KALDERUN\" " + command + " --data \"" + kData + "\" " + words);
  }
  RunOutput Locate(const std::string& words) { return Command("locate", words); }
  // `layout`: the text line by line as it stands on the page (a table's
  // rows whole), else in poppler's reading order.
  std::string PageText(const std::string& pdf, int page, bool layout = false) {
    const std::string n = std::to_string(page);
    return Collapse(Run("pdftotext " + std::string(layout ? "-layout " : "") + "-f " + n + " -l " +
                        n + " " + pdf + " -")
                        .out);
  }
  // Blanks and line ends as single blanks: a table cell may wrap.
  static std::string Collapse(const std::string& text) {
    std::string out;
    for (char c : text) {
      const bool blank = c == ' ' || c == '\n' || c == '\f' || c == '\t';
      if (blank && (out.empty() || out.back() == ' ')) continue;
      out += blank ? ' ' : c;
    }
    return out;
  }
  static int Pages(const std::string& info) {
    std::smatch m;
    const std::regex pages("Pages: +([0-9]+)");
    return std::regex_search(info, m, pages) ? std::stoi(m[1]) : -1;
  }
  // Each target's text: its page and the pages that continue it.
  std::vector<std::string> TargetTexts(const std::string& pdf) {
    std::vector<std::string> targets;
    const int pages = Pages(Run("pdfinfo " + pdf).out);
    for (int page = 1; page <= pages; ++page) {
      const std::string n = std::to_string(page);
      const std::string raw = Run("pdftotext -f " + n + " -l " + n + " " + pdf + " -").out;
      const std::string text = Collapse(raw);
      const std::string title = raw.substr(0, raw.find('\n'));
      if (targets.empty() || title.find("(continued)") == std::string::npos) {
        targets.push_back(text);
      } else {
        targets.back() += " " + text;
      }
    }
    return targets;
  }

  TempDir dir_;
};

// Reads a value from the same database the binary uses, to compare with the sheet's footer. A
// missing key gives an empty string, which a search would find in any text, so the caller must
// rule that out first.
std::string Metadata(const char* key) {
  sqlite3* db = nullptr;
  sqlite3_open_v2((kData + "/navdata.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT value FROM metadata WHERE key = ?", -1, &st, nullptr);
  sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
  std::string value;
  // The text belongs to the statement and is gone once that is finalized, so it is copied into
  // value before then.
  if (sqlite3_step(st) == SQLITE_ROW)
    value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return value;
}

// A corner on the quarter-degree grid in both written forms, from the
// JSON's decimal degrees: 41°45'00.0"N 088°00'00.0"W and 41°45.000'N ...
std::string CornerDms(double lat, double lon) {
  char text[80];
  // Rounded to whole minutes before being split, so the minutes cannot come out as 60: 41.75 gives
  // 2505, that is 41 and 45. Corners on the quarter-degree grid are whole minutes, which is why
  // the seconds are a fixed 00.0. The sign is carried by the letter alone.
  const long la = std::lround(std::fabs(lat) * 60), lo = std::lround(std::fabs(lon) * 60);
  std::snprintf(text, sizeof text, "%02ld\xC2\xB0%02ld'00.0\"%c %03ld\xC2\xB0%02ld'00.0\"%c",
                la / 60, la % 60, lat < 0 ? 'S' : 'N', lo / 60, lo % 60, lon < 0 ? 'W' : 'E');
  return text;
}
std::string CornerDdm(double lat, double lon) {
  char text[80];
  const long la = std::lround(std::fabs(lat) * 60), lo = std::lround(std::fabs(lon) * 60);
  std::snprintf(text, sizeof text, "%02ld\xC2\xB0%02ld.000'%c %03ld\xC2\xB0%02ld.000'%c", la / 60,
                la % 60, lat < 0 ? 'S' : 'N', lo / 60, lo % 60, lon < 0 ? 'W' : 'E');
  return text;
}

TEST_F(Sheet, APdfPageForEachTargetHoldsWhatACrewNeeds) {
  // The cell of Chicago's quarter B, a station fix, the airport with the
  // longest name in the data, and a line that is no target.
  dir_.Write("targets.txt", "ORD 309B\nJOT270015\n44.8848 -93.2223\nnot a target\n");
  const RunOutput pdf = Locate("--format pdf --input targets.txt > sheet.pdf");
  EXPECT_EQ(pdf.code, 1) << pdf.err;  // the last line is refused, and has its page
  const std::vector<std::string> targets = TargetTexts("sheet.pdf");
  ASSERT_EQ(targets.size(), 4u);
  const std::vector<json> answers =
      test::JsonLines(Locate("--format json --input targets.txt").out);
  ASSERT_EQ(answers.size(), 4u);

  const std::string cycle = Metadata("stations_cycle"), snapshot = Metadata("airports_snapshot");
  ASSERT_FALSE(cycle.empty());
  ASSERT_FALSE(snapshot.empty());
  for (std::size_t t = 0; t < 3; ++t) {
    const json& a = answers[t];
    const std::string& text = targets[t];
    SCOPED_TRACE(a["input"].get<std::string>());
    EXPECT_NE(
        text.find(a["label"].get<std::string>() + " quarter " + a["quarter"].get<std::string>()),
        std::string::npos);
    EXPECT_NE(text.find(a["chart"].get<std::string>()), std::string::npos);
    const json& cell = a["cell"];
    for (const auto& [ns, ew] :
         {std::pair{"north", "west"}, {"north", "east"}, {"south", "west"}, {"south", "east"}}) {
      EXPECT_NE(text.find(CornerDms(cell[ns], cell[ew])), std::string::npos) << ns << ew;
      EXPECT_NE(text.find(CornerDdm(cell[ns], cell[ew])), std::string::npos) << ns << ew;
    }
    EXPECT_NE(text.find(a["lat_dms"].get<std::string>()), std::string::npos);
    EXPECT_NE(text.find(a["gars"].get<std::string>()), std::string::npos);
    EXPECT_NE(text.find(a["mgrs"].get<std::string>()), std::string::npos);
    ASSERT_EQ(a["stations"].size(), 3u);
    for (const json& s : a["stations"]) {
      char freq[16];
      std::snprintf(freq, sizeof freq, "%.2f", s["freq"].get<double>());
      EXPECT_NE(text.find(" " + s["ident"].get<std::string>() + " "), std::string::npos);
      EXPECT_NE(text.find(s["name"].get<std::string>()), std::string::npos);
      EXPECT_NE(text.find(freq), std::string::npos) << freq;
      EXPECT_NE(text.find(std::to_string(s["radial_magnetic"].get<int>())), std::string::npos);
    }
    // Every airport by ident, those that do not fit on a following page.
    ASSERT_GT(a["airports"].size(), 20u);
    for (const json& airport : a["airports"]) {
      EXPECT_NE(text.find(" " + airport["ident"].get<std::string>() + " "), std::string::npos)
          << airport["ident"];
    }
    EXPECT_EQ(text.find("more not shown"), std::string::npos);
    for (const std::string& footer : {cycle, snapshot, std::string("kalderun ") + KALDERUN_VERSION,
                                      std::string("Not for navigation")}) {
      EXPECT_NE(text.find(footer), std::string::npos) << footer;
    }
  }
  EXPECT_NE(targets[2].find("Minneapolis\xE2\x80\x93Saint Paul International Airport / "
                            "Wold\xE2\x80\x93"
                            "Chamberlain Field"),
            std::string::npos);
  const std::string& refused = targets[3];
  EXPECT_NE(refused.find("Target not read: not a target"), std::string::npos) << refused;
  EXPECT_NE(refused.find("line 4"), std::string::npos) << refused;
}

// What the text answer warns of or notes is on the target's page too; a
// whole cell's page names and shades no quarter.
TEST_F(Sheet, APageSaysWhatTheAnswerWarnsOfAndNamesTheWholeCell) {
  dir_.Write("targets.txt", "ORD 309\nSTL 001\n41.878113N 87.629799E\n-41.5 -87.3\n");
  ASSERT_EQ(Locate("--format pdf --input targets.txt > w.pdf").code, 0);
  const std::vector<std::string> pages = TargetTexts("w.pdf");
  const std::vector<json> answers =
      test::JsonLines(Locate("--format json --input targets.txt").out);
  ASSERT_EQ(pages.size(), 4u);
  ASSERT_EQ(answers.size(), 4u);
  std::size_t said = 0;
  for (std::size_t t = 0; t < answers.size(); ++t) {
    SCOPED_TRACE(answers[t]["input"].get<std::string>());
    for (const char* kind : {"warnings", "notes"}) {
      for (const json& w : answers[t][kind]) {
        EXPECT_NE(pages[t].find(w.get<std::string>()), std::string::npos) << pages[t];
        ++said;
      }
    }
  }
  EXPECT_EQ(said, 5u);  // a note, east and off the charts, south and off the charts
  EXPECT_EQ(pages[0].rfind("ORD 309 (whole cell) \xE2\x80\x94 CHICAGO sectional", 0), 0u)
      << pages[0];

  Outcome whole;
  whole.input = "ORD 309";
  const Locator locator(test::JolietData(), LocateSettings{});
  whole.answer =
      kalderun::test::Ok(AnswerTarget(locator, kalderun::test::Ok(ReadTarget("ORD 309", locator))));
  const briefing::Page page = SheetPage(whole, locator.Settings(), {});
  ASSERT_TRUE(page.cell.has_value());
  EXPECT_FALSE(page.cell->quarter.has_value());
  whole.answer = kalderun::test::Ok(
      AnswerTarget(locator, kalderun::test::Ok(ReadTarget("ORD 309A", locator))));
  EXPECT_EQ(SheetPage(whole, locator.Settings(), {}).cell->quarter, 'A');
}

// Every word's box from pdftotext -bbox.
struct Word {
  double x0, y0, x1, y1;
  std::string text;
};
std::vector<Word> Words(const std::string& html) {
  std::vector<Word> words;
  const std::regex word(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
      "yMax=\"([0-9.]+)\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator();
       ++it) {
    words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                     std::stod((*it)[4]), (*it)[5]});
  }
  return words;
}

TEST_F(Sheet, NoWordRunsOffThePageOrCoversAnother) {
  // The longest airport name, a cell on a chart's edge under no chart to
  // the north, a cell 180 NM from any station, a cell with the most
  // airports; a 40-leg square that runs over a page, a parallel track over
  // a quarter and an area's cells; on both papers.
  const std::pair<const char*, const char*> runs[] = {
      {"locate", "44.8848 -93.2223"},
      {"locate", "48.2 -90.0"},
      {"locate", "24.2 -77.3"},
      {"locate", "41.6 -87.9"},
      {"locate", "33.0920 -111.9780"},
      {"pattern", "square \"41.5 -87.3\" --spacing 1.5 --legs 40 --speed 90"},
      {"pattern", "parallel \"ORD 309B\" --spacing 1"},
      {"pattern", "sector JOT270015 --radius 2"},
      {"cells", "--radius 12 JOT270015"},
      // The pages a crew found hard to read, and a crowded cell.
      {"pattern", "parallel \"ORD 309\" --spacing 1"},
      {"pattern", "square \"41.5 -87.3\" --spacing 1.5 --legs 9 --first 045"},
      {"pattern", "square \"24.2 -60\" --spacing 1.5 --legs 9"},
      {"locate", "44.5 -117"},
      {"locate", "ORD 245"},
      {"locate", "SAT 164"},
      {"locate", "ORD 277"},
      {"cells", "--route \"JOT; 41.9 -87.9; 41.3 -88.4\" --width 3"},
  };
  for (const char* paper : {"letter", "a4"}) {
    for (const auto& [command, words] : runs) {
      SCOPED_TRACE(std::string(paper) + " " + command + " " + words);
      const RunOutput r =
          Command(command, "--format pdf --paper " + std::string(paper) + " " + words + " > s.pdf");
      ASSERT_EQ(r.code, 0) << r.err;
      const bool a4 = std::string(paper) == "a4";
      const double width = a4 ? 595.28 : 612, height = a4 ? 841.89 : 792;
      const std::string html = Run("pdftotext -bbox s.pdf -").out;
      // Page by page.
      for (std::size_t at = html.find("<page"); at != std::string::npos;) {
        const std::size_t next = html.find("<page", at + 1);
        const std::vector<Word> page = Words(html.substr(at, next - at));
        at = next;
        ASSERT_GT(page.size(), 20u);
        for (const Word& w : page) {
          EXPECT_TRUE(w.x0 >= 35 && w.x1 <= width - 35 && w.y0 >= 35 && w.y1 <= height - 35)
              << w.text << " at " << w.x0 << "," << w.y0 << " " << w.x1 << "," << w.y1;
        }
        for (std::size_t i = 0; i < page.size(); ++i) {
          for (std::size_t j = i + 1; j < page.size(); ++j) {
            const Word& a = page[i];
            const Word& b = page[j];
            // Boxes of neighbouring lines touch: only a real overlap counts.
            const double dx = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
            const double dy = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
            EXPECT_FALSE(dx > 0.5 && dy > 1.5)
                << "'" << a.text << "' and '" << b.text << "' at " << a.x0 << "," << a.y0;
          }
        }
      }
    }
  }
}

TEST_F(Sheet, NamesOfAMegabyteAreCutAndNoTableIsDropped) {
  // One word of a million letters and one of a million letters and blanks.
  std::filesystem::create_directory(dir_ / "big");
  std::filesystem::copy_file(kData + "/navdata.sqlite", dir_ / "big/navdata.sqlite");
  test::ExecuteSql(dir_ / "big/navdata.sqlite",
                   "UPDATE stations SET name = replace(hex(zeroblob(500000)), '0', 'W') "
                   "WHERE ident = 'JOT';"
                   "UPDATE airports SET name = replace(hex(zeroblob(500000)), '00', 'Ab ') "
                   "WHERE ident = 'C09'");
  const RunOutput r = Run("\"$KALDERUN\" locate --data big --format pdf JOT270005 > big.pdf");
  ASSERT_EQ(r.code, 0) << r.err;
  // Airports run on to a further page; every page holds its share.
  const int pages = Pages(Run("pdfinfo big.pdf").out);
  ASSERT_GE(pages, 1);
  EXPECT_LE(pages, 3);
  std::string text;
  for (int page = 1; page <= pages; ++page) text += PageText("big.pdf", page);
  EXPECT_NE(text.find("Nearest VOR stations"), std::string::npos) << text.substr(0, 2000);
  EXPECT_NE(text.find("Airports within"), std::string::npos);
  EXPECT_NE(text.find("WWWWWWWWWW"), std::string::npos);
  EXPECT_NE(text.find("\xE2\x80\xA6"), std::string::npos);  // cut, and said to be
  EXPECT_EQ(text.find("Not on this page"), std::string::npos);
  EXPECT_LT(text.size(), 30000u);
}

TEST_F(Sheet, LetterByDefaultA4WhenAsked) {
  ASSERT_EQ(Locate("--format pdf \"ORD 309\" > l.pdf").code, 0);
  EXPECT_NE(Run("pdfinfo l.pdf").out.find("612 x 792 pts (letter)"), std::string::npos);
  ASSERT_EQ(Locate("--format pdf --paper A4 \"ORD 309\" > a.pdf").code, 0);
  EXPECT_NE(Run("pdfinfo a.pdf").out.find("595.28 x 841.89 pts (A4)"), std::string::npos);
  const RunOutput legal = Locate("--format pdf --paper legal \"ORD 309\"");
  EXPECT_EQ(legal.code, 2);
  EXPECT_NE(legal.err.find("letter or a4"), std::string::npos) << legal.err;
}

// Owns the surface and destroys it once, so it must not be copied. When the file cannot be read,
// cairo returns a surface in an error state rather than null; check cairo_surface_status before
// asking for pixels.
struct Pixels {
  explicit Pixels(const std::string& path)
      : surface(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Pixels() { cairo_surface_destroy(surface); }
  int Width() const { return cairo_image_surface_get_width(surface); }
  int Height() const { return cairo_image_surface_get_height(surface); }
  // Red, green, blue 0..255.
  void At(int x, int y, int& r, int& g, int& b) const {
    // The stride is in bytes and may be more than four times the width, so the row is found
    // through a byte pointer first and then read as 32-bit pixels. A pixel is a native-endian word
    // with red in bits 16 to 23; the top byte is passed over.
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
    r = static_cast<int>((p >> 16) & 255);
    g = static_cast<int>((p >> 8) & 255);
    b = static_cast<int>(p & 255);
  }
  cairo_surface_t* surface;
};

// The test measures the picture itself: it finds the cell's frame by colour, takes the middle of
// its lines as the cell's edges, and checks that the red mark sits where the JSON's latitude and
// longitude fall between them.
TEST_F(Sheet, ThePngMarksTheTargetWhereTheScalePutsIt) {
  for (const char* target : {"41.6 -87.9", "24.2 -77.3", "47.01 -122.24", "ORD 309D"}) {
    SCOPED_TRACE(target);
    const RunOutput answer = Locate(std::string("--format json ") + target);
    ASSERT_EQ(answer.code, 0) << answer.err;
    const json a = json::parse(answer.out);
    ASSERT_EQ(Locate(std::string("--format png ") + target + " > t.png").code, 0);
    const Pixels png(dir_ / "t.png");
    ASSERT_EQ(cairo_surface_status(png.surface), CAIRO_STATUS_SUCCESS);
    // Letter at 150 pixels to the inch: large enough to read.
    EXPECT_EQ(png.Width(), 1275);
    EXPECT_EQ(png.Height(), 1650);

    // The cell's frame is the one thing drawn in its blue (0, 51, 153).
    const auto frame = [&](int x, int y) {
      int r = 0, g = 0, b = 0;
      png.At(x, y, r, g, b);
      return r < 20 && std::abs(g - 51) < 20 && std::abs(b - 153) < 20;
    };
    // The bounds start inside out, so the first frame pixel sets all four. If none is found, right
    // stays -1 and the ASSERT_LT stops the test before the bounds are used.
    int left = png.Width(), right = -1, top = png.Height(), bottom = -1;
    for (int y = 0; y < png.Height(); ++y) {
      for (int x = 0; x < png.Width(); ++x) {
        if (!frame(x, y)) continue;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
    ASSERT_LT(left, right);
    // The line's own width, from a row between two minute ticks.
    const int row = top + (bottom - top) * 53 / 100;
    int thickness = 0;
    while (frame(left + thickness, row)) ++thickness;
    ASSERT_GT(thickness, 0);
    // The cell's edge is taken along the middle of the line, half its thickness in from the
    // outside. right is the index of the last pixel, whose far side is at right + 1: with a
    // thickness of 4, left 100 gives 102 and right 899 gives 898.
    const double x0 = left + thickness / 2.0, x1 = right + 1 - thickness / 2.0;
    const double y0 = top + thickness / 2.0, y1 = bottom + 1 - thickness / 2.0;

    // A minute of longitude to one of latitude as on the earth.
    const json& cell = a["cell"];
    const double north = cell["north"], south = cell["south"], west = cell["west"],
                 east = cell["east"];
    // A degree of longitude shrinks with the cosine of the latitude. For the cell from 41.5 to
    // 41.75 the middle is 41.625, so a quarter degree each way must be drawn about 0.75 times as
    // wide as high.
    const double ratio =
        (east - west) * std::cos((north + south) / 2 * std::numbers::pi / 180) / (north - south);
    EXPECT_NEAR((x1 - x0) / (y1 - y0), ratio, 0.01);

    // The red mark's centre, inside the frame.
    double sx = 0, sy = 0, count = 0;
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) {
        int r = 0, g = 0, b = 0;
        png.At(x, y, r, g, b);
        if (r > 200 && g < 80 && b < 80) sx += x + 0.5, sy += y + 0.5, ++count;
      }
    }
    ASSERT_GT(count, 20);
    const double lat = a["lat"], lon = a["lon"];
    // Position along an edge is proportional. For 41.6 -87.9 in the cell 41.5 to 41.75 and -88 to
    // -87.75, the mark is 0.1 / 0.25 = 0.4 of the width from the left and 0.15 / 0.25 = 0.6 of the
    // height from the top. Rows grow downwards, so latitude is measured from the north edge.
    EXPECT_NEAR(sx / count, x0 + (lon - west) / (east - west) * (x1 - x0), 1.5);
    EXPECT_NEAR(sy / count, y0 + (north - lat) / (north - south) * (y1 - y0), 1.5);
  }
}

TEST_F(Sheet, SvgAndPngAreOnePageOrAFileEach) {
  dir_.Write("targets.txt", "ORD 309B\nnot a target\n48.2 -90.0\n24.2 -77.3\n");
  const RunOutput svg = Locate("--format svg --input targets.txt > first.svg");
  EXPECT_EQ(svg.code, 1);
  EXPECT_NE(svg.err.find("2 more left out"), std::string::npos) << svg.err;
  EXPECT_EQ(Run("xmllint --noout first.svg").code, 0);

  for (const char* format : {"svg", "png", "pdf"}) {
    SCOPED_TRACE(format);
    const std::string folder = std::string("sheets-") + format;
    const RunOutput files =
        Locate("--format " + std::string(format) + " --output " + folder + " --input targets.txt");
    EXPECT_EQ(files.code, 1) << files.err;  // the refused line has no file
    const std::string ext = std::string(".") + format;
    EXPECT_EQ(files.out, folder + "/001-ORD309B" + ext + "\n" + folder + "/003-GRB013A" + ext +
                             "\n" + folder + "/004-MIA383B" + ext + "\n");
    for (const char* name : {"001-ORD309B", "003-GRB013A", "004-MIA383B"}) {
      const std::string path = folder + "/" + name + ext;
      if (std::string(format) == "svg") {
        EXPECT_EQ(Run("xmllint --noout " + path).code, 0) << path;
      } else if (std::string(format) == "png") {
        EXPECT_EQ(dir_.Read(path).substr(0, 8), "\x89PNG\r\n\x1A\n") << path;
      } else {
        EXPECT_EQ(TargetTexts(path).size(), 1u) << path;
      }
    }
  }
  EXPECT_EQ(Locate("--format json --output x ORD 309").code, 2);
  dir_.Write("plain", "");
  const RunOutput notFolder = Locate("--format png --output plain ORD 309");
  EXPECT_EQ(notFolder.code, 4);
  EXPECT_NE(notFolder.err.find("not a folder"), std::string::npos) << notFolder.err;
}

TEST_F(Sheet, DatFilesSayTheirDatesAreNotRecorded) {
  dir_.Write("VOR.DAT", kalderun::test::ReadFixture("vor.dat"));
  dir_.Write("AIRPORT.DAT", kalderun::test::ReadFixture("airport.dat"));
  // Calls Run rather than Command, which would add --data for the bundled database; here the two
  // DAT files in the working folder are the data.
  const RunOutput r = Run("\"$KALDERUN\" locate --data . --format pdf 41.6 -87.9 > d.pdf");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string text = PageText("d.pdf", 1);
  EXPECT_NE(text.find("not recorded"), std::string::npos) << text;
  EXPECT_NE(text.find("Not for navigation"), std::string::npos) << text;
}

TEST_F(Sheet, AReaderThatStopsEndsTheRunQuietly) {
  // head leaves after 100 bytes, so the binary is left writing to a closed pipe. PIPESTATUS, a
  // bash array counted from 0, gives at 2 the exit code of the third command, the binary; the
  // pipeline's own status would be that of head.
  const RunOutput r =
      Run("seq 200 | sed \"s/.*/41.6 -87.9/\" | \"$KALDERUN\" locate --data \"" + kData +
          "\" --format pdf | head -c 100 >/dev/null; exit ${PIPESTATUS[2]}");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
}

TEST_F(Sheet, APatternsPagesHoldEveryWaypointAndLeg) {
  // 40 legs: more than a page holds, so the waypoints run on.
  const std::string square = "square \"41.5 -87.3\" --spacing 1.5 --legs 40 --speed 90";
  ASSERT_EQ(Command("pattern", square + " --format pdf > sq.pdf").code, 0);
  const RunOutput csv = Command("pattern", square + " --format csv");
  ASSERT_EQ(csv.code, 0) << csv.err;
  const int pages = Pages(Run("pdfinfo sq.pdf").out);
  EXPECT_GE(pages, 2);
  std::string text;
  // The pages are joined because a waypoint may stand on any of them. layout is true so that the
  // cells of a table row stay side by side, which the search for name, latitude and longitude
  // together depends on.
  for (int page = 1; page <= pages; ++page) text += PageText("sq.pdf", page, true) + " ";
  EXPECT_NE(text.find("Square pattern"), std::string::npos);
  EXPECT_NE(text.find("Not for navigation"), std::string::npos);
  // seq,name,description,lat,lon,lat_dm,lon_dm,course_true,distance
  std::istringstream lines(csv.out);
  std::string line;
  std::getline(lines, line);
  int rows = 0;
  while (std::getline(lines, line)) {
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
    ASSERT_GE(f.size(), 7u) << line;
    ++rows;
    SCOPED_TRACE(line);
    EXPECT_NE(text.find(" " + f[1] + " " + f[5] + " " + f[6]), std::string::npos);
    // getline gives no field after a trailing comma, so a row with an empty distance splits into
    // fewer than nine fields, and no course is looked for.
    if (f.size() == 9) {
      EXPECT_NE(text.find(f[7]), std::string::npos);
    }
  }
  EXPECT_EQ(rows, 41);

  for (const char* other : {"parallel \"ORD 309B\" --spacing 1", "sector JOT270015 --radius 2"}) {
    SCOPED_TRACE(other);
    ASSERT_EQ(Command("pattern", std::string(other) + " --format svg > p.svg").code, 0);
    EXPECT_EQ(Run("xmllint --noout p.svg").code, 0);
    ASSERT_EQ(Command("pattern", std::string(other) + " --format pdf > p.pdf").code, 0);
    const std::string first = PageText("p.pdf", 1);
    EXPECT_NE(first.find(" P01 "), std::string::npos) << first;
    EXPECT_NE(first.find("pattern"), std::string::npos) << first;
  }
}

TEST_F(Sheet, CellsGiveAnAreaPageThenAPagePerCell) {
  const std::string circle = "--radius 12 JOT270015";
  const std::vector<json> cells = test::JsonLines(Command("cells", circle + " --format json").out);
  ASSERT_GE(cells.size(), 3u);
  const std::size_t count = cells.size() - 1;  // the summary last
  ASSERT_EQ(Command("cells", circle + " --format pdf > c.pdf").code, 0);
  const std::vector<std::string> pages = TargetTexts("c.pdf");
  ASSERT_EQ(pages.size(), count + 1);
  const std::string& area = pages[0];
  EXPECT_NE(area.find("Search area"), std::string::npos) << area;
  for (std::size_t k = 0; k < count; ++k) {
    const std::string label = cells[k]["label"];
    EXPECT_NE(area.find(label), std::string::npos) << label;
    const std::string& page = pages[k + 1];
    EXPECT_NE(
        page.find("Cell " + std::to_string(k + 1) + " of " + std::to_string(count) + ": " + label),
        std::string::npos)
        << page;
  }
  const RunOutput files = Command("cells", circle + " --format png --output out");
  EXPECT_EQ(files.code, 0) << files.err;
  EXPECT_EQ(files.out.rfind("out/000-area.png\n", 0), 0u) << files.out;
  EXPECT_EQ(std::count(files.out.begin(), files.out.end(), '\n'), static_cast<long>(count) + 1);
  const RunOutput svg = Command("cells", circle + " --format svg > a.svg");
  EXPECT_EQ(svg.code, 0);
  EXPECT_NE(svg.err.find(std::to_string(count) + " more left out"), std::string::npos) << svg.err;
  EXPECT_EQ(Run("xmllint --noout a.svg").code, 0);
}

// A disk that fills while a sheet is written: a real full tmpfs where a
// folder can be mounted, and a file size limit (EFBIG) anywhere. The sheet
// written before is kept byte for byte, as are the others of the folder, no
// other file is left, and the run stops at the first with the reason, for
// locate's and cells' writers alike.
TEST_F(Sheet, AFullDiskKeepsTheSheetWrittenBefore) {
  dir_.Write("targets.txt", "ORD 309B\n48.2 -90.0\n24.2 -77.3\n");
  struct Case {
    const char* command;
    const char* words;
    const char* first;  // the file the second run writes first
    const char* limit;  // KB, below the size of that file
  };
  const Case cases[] = {
      {"locate", "--format pdf --input targets.txt", "001-ORD309B.pdf", "16"},
      {"cells", "--format pdf --radius 5 \"41.6 -87.9\"", "000-area.pdf", "16"},
      {"locate", "--format gpx --input targets.txt", "001-targets.gpx", "1"},
      {"cells", "--format fpl --radius 5 \"41.6 -87.9\"", "001-cells.fpl", "1"},
  };
  const std::string data = " --data \"" + kData + "\" --output out ";
  for (const Case& c : cases) {
    // Mounted in a namespace of its own, so that nothing outlives the run.
    dir_.Write("tmpfs.sh",
               "set -u\nrm -rf out; mkdir out\n"
               "exec unshare -m bash -c '\n"
               "  mount -t tmpfs -o size=1m tmpfs out 2>/dev/null || exit 99\n"
               "  \"$KALDERUN\" " +
                   std::string(c.command) + data + c.words +
                   " >/dev/null || exit 98\n"
                   "  cp out/" +
                   c.first +
                   " before; ls -A out >left-before\n"
                   "  cd out; cksum * >../sums-before; cd ..\n"
                   "  dd if=/dev/zero of=out/filler bs=4k 2>/dev/null\n"
                   "  \"$KALDERUN\" " +
                   c.command + data + c.words +
                   " >second.out\n"
                   "  echo $? >second.code\n"
                   "  rm out/filler; ls -A out >left; cp out/" +
                   c.first +
                   " after\n"
                   "  cd out; cksum * >../sums-after'\n");
    dir_.Write("limit.sh",
               "set -u\nrm -rf out; mkdir out\n"
               "\"$KALDERUN\" " +
                   std::string(c.command) + data + c.words +
                   " >/dev/null || exit 98\n"
                   "cp out/" +
                   c.first +
                   " before; ls -A out >left-before\n"
                   "  cd out; cksum * >../sums-before; cd ..\n"
                   "(trap \"\" XFSZ; ulimit -f " +
                   c.limit + "; exec \"$KALDERUN\" " + c.command + data + c.words +
                   " >second.out)\n"
                   "echo $? >second.code\n"
                   "ls -A out >left; cp out/" +
                   c.first +
                   " after\n"
                   "cd out; cksum * >../sums-after\n");
    for (const auto& [script, reason] :
         {std::pair{"tmpfs.sh", "No space left on device"}, {"limit.sh", "File too large"}}) {
      SCOPED_TRACE(std::string(c.command) + " " + script);
      ::unlink((dir_ / "second.code").c_str());
      const RunOutput r = Run(std::string("bash ") + script + " 2>second.err");
      if (r.code == 99) {
        std::cout << "no tmpfs could be mounted here: the full disk is the file size limit only\n";
        continue;
      }
      ASSERT_EQ(r.code, 0) << dir_.Read("second.err");
      const std::string before = dir_.Read("before");
      ASSERT_GT(before.size(), 1024u);
      EXPECT_EQ(dir_.Read("second.code"), "1\n");
      EXPECT_EQ(dir_.Read("after"), before);
      // Every file as it was, and no other (no temporary one, none made empty).
      EXPECT_EQ(dir_.Read("sums-after"), dir_.Read("sums-before"));
      EXPECT_EQ(dir_.Read("left"), dir_.Read("left-before"));
      EXPECT_EQ(dir_.Read("second.out"), "");
      const std::string err = dir_.Read("second.err");
      EXPECT_NE(err.find("cannot write out/" + std::string(c.first) + ": " + reason),
                std::string::npos)
          << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
  }
}

// The --output folder is made when it is missing, for every command and
// format that writes files into it.
TEST_F(Sheet, TheOutputFolderIsMadeWhenMissing) {
  const struct {
    const char* command;
    const char* words;
    const char* first;
  } cases[] = {
      {"locate", "--format pdf \"ORD 309B\"", "001-ORD309B.pdf"},
      {"locate", "--format gpx \"ORD 309B\"", "001-targets.gpx"},
      {"locate", "--format fpl \"ORD 309B\"", "001-targets.fpl"},
      {"cells", "--format fpl --radius 5 \"41.6 -87.9\"", "001-cells.fpl"},
      {"pattern", "--format gpx sector JOT270015 --radius 2", "001-pattern.gpx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.words);
    std::filesystem::remove_all(dir_.Path() / "new");
    const RunOutput r = Command(c.command, std::string(c.words) + " --output new");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("new/" + std::string(c.first) + "\n", 0), 0u) << r.out;
    EXPECT_GT(std::filesystem::file_size(dir_.Path() / "new" / c.first), 100u);
  }
}

// A link planted under a sheet's name (in a folder another user can write)
// is replaced by the sheet, never written through: neither the file it
// points to nor a file it would make.
TEST_F(Sheet, ALinkPlantedUnderASheetsNameIsNotFollowed) {
  struct Case {
    const char* command;
    const char* words;
    const char* name;
  };
  const Case cases[] = {
      {"locate", "--format png \"ORD 309B\"", "001-ORD309B.png"},
      {"locate", "--format pdf \"ORD 309B\"", "001-ORD309B.pdf"},
      {"cells", "--format svg --radius 5 \"41.6 -87.9\"", "000-area.svg"},
      {"cells", "--format fpl --radius 5 \"41.6 -87.9\"", "001-cells.fpl"},
  };
  for (const Case& c : cases) {
    for (const bool dangling : {false, true}) {
      SCOPED_TRACE(std::string(c.command) + " " + c.name + (dangling ? " dangling" : ""));
      std::filesystem::remove_all(dir_.Path() / "out");
      std::filesystem::remove(dir_.Path() / "victim");
      std::filesystem::create_directory(dir_.Path() / "out");
      if (!dangling) dir_.Write("victim", "root only\n");
      std::filesystem::create_symlink("../victim", dir_.Path() / "out" / c.name);
      const RunOutput r = Command(c.command, std::string(c.words) + " --output out");
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(std::filesystem::exists(dir_.Path() / "victim"), !dangling);
      if (!dangling) {
        EXPECT_EQ(dir_.Read("victim"), "root only\n");
      }
      const std::filesystem::path sheet = dir_.Path() / "out" / c.name;
      EXPECT_FALSE(std::filesystem::is_symlink(sheet));
      EXPECT_GT(std::filesystem::file_size(sheet), 1000u);
    }
  }
}

// A name that is not UTF-8 (Latin-1 "Cal\xe9") is drawn as U+FFFD: every
// target has its page with its tables, and the run answers.
TEST_F(Sheet, ANameThatIsNotUtf8IsDrawnOnEveryPage) {
  std::filesystem::create_directory(dir_.Path() / "d");
  std::filesystem::copy_file(kData + "/navdata.sqlite", dir_.Path() / "d" / "navdata.sqlite");
  // The airport nearest the targets.
  test::ExecuteSql(dir_ / "d/navdata.sqlite",
                   "UPDATE airports SET name = CAST(X'43616ce9' AS TEXT) WHERE id = (SELECT id "
                   "FROM airports ORDER BY (lat - 41.6) * (lat - 41.6) + (lon + 87.9) * (lon + "
                   "87.9) LIMIT 1)");
  dir_.Write("targets.txt", "41.6 -87.9\n41.61 -87.91\n41.59 -87.89\n");
  const RunOutput pdf =
      Run("\"$KALDERUN\" locate --data d --format pdf --input targets.txt > l.pdf");
  EXPECT_EQ(pdf.code, 0) << pdf.err;
  EXPECT_EQ(pdf.err, "");
  const int targetPages = Pages(Run("pdfinfo l.pdf").out);
  ASSERT_GE(targetPages, 3);
  std::string text;
  for (int page = 1; page <= targetPages; ++page) text += PageText("l.pdf", page);
  for (const char* target : {"41.6 -87.9", "41.61 -87.91", "41.59 -87.89"}) {
    EXPECT_NE(text.find(std::string("Target ") + target + ":"), std::string::npos) << target;
  }
  std::size_t names = 0;
  for (std::size_t at = text.find("Cal\xEF\xBF\xBD"); at != std::string::npos;
       at = text.find("Cal\xEF\xBF\xBD", at + 1)) {
    ++names;
  }
  EXPECT_GE(names, 3u) << text;
  const RunOutput cells =
      Run("\"$KALDERUN\" cells --data d --radius 5 \"41.6 -87.9\" --format pdf > c.pdf");
  EXPECT_EQ(cells.code, 0) << cells.err;
  EXPECT_EQ(cells.err, "");
  const int pages = Pages(Run("pdfinfo c.pdf").out);
  EXPECT_GE(pages, 2);
  std::string all;
  for (int page = 1; page <= pages; ++page) all += PageText("c.pdf", page);
  EXPECT_NE(all.find("Cal\xEF\xBF\xBD"), std::string::npos);
}

// The peak memory of a command run alone (its own and its children's), in KB.
long PeakKilobytes(const std::string& folder, const std::string& command) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("KALDERUN", KALDERUN_BINARY, 1);
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    ::execl("/bin/bash", "bash", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return usage.ru_maxrss;
}

// cells writes each page as it is drawn: a thousand pages take about the
// memory of a few.
TEST_F(Sheet, CellsHoldOnePageAtATime) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers keep freed memory back";
#endif
  const std::string cells = "exec \"$KALDERUN\" cells --data \"" + kData +
                            "\" --quarters --format pdf \"41.6 -87.9\" > /dev/null --radius ";
  const long few = PeakKilobytes(dir_.Path().string(), cells + "5");
  const long many = PeakKilobytes(dir_.Path().string(), cells + "120");
  std::cout << "peak memory: " << few << " KB for a few pages, " << many << " KB for about "
            << "1100\n";
  EXPECT_LT(many - few, 20 * 1024);
}

// The points of each path the SVG strokes in a colour at a width, as cairo
// writes them: style="...stroke-width:W;...stroke:rgb(R%,G%,B%)..." d="M x y L x y ...".
std::vector<std::vector<std::pair<double, double>>> SvgPaths(const std::string& svg,
                                                             const std::string& width,
                                                             const std::string& rgb) {
  std::vector<std::vector<std::pair<double, double>>> paths;
  const std::regex path("<path style=\"fill:none;stroke-width:" + width + ";[^\"]*stroke:rgb\\(" +
                        rgb + "\\);[^\"]*\" d=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), path); it != std::sregex_iterator();
       ++it) {
    // Each M starts a piece of its own; the numbers after L and C are
    // points (a curve's control points with them).
    std::istringstream d((*it)[1]);
    for (std::string token; d >> token;) {
      if (token == "M") {
        paths.emplace_back();
      } else if (token != "L" && token != "C" && token != "Z" && !paths.empty()) {
        double y = 0;
        d >> y;
        paths.back().emplace_back(std::stod(token), y);
      }
    }
  }
  // cairo ends a closed piece with a move to its start: no piece.
  std::erase_if(paths, [](const auto& piece) { return piece.size() < 2; });
  return paths;
}

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
Box Bounds(const std::vector<std::pair<double, double>>& points) {
  Box b{1e9, 1e9, -1e9, -1e9};
  for (const auto& [x, y] : points) {
    b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
    b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
  }
  return b;
}
bool Within(const Word& w, const Box& b) {
  return w.x0 >= b.x0 - 0.3 && w.x1 <= b.x1 + 0.3 && w.y0 >= b.y0 - 0.3 && w.y1 <= b.y1 + 0.3;
}
bool Meets(const Word& w, const Box& b) {
  return w.x0 < b.x1 && b.x0 < w.x1 && w.y0 < b.y1 && b.y0 < w.y1;
}
// A label of words in a row ("ORD 309") whose first word lies within the box.
bool LabelWithin(const std::vector<Word>& words, const std::string& label, const Box& b) {
  std::vector<std::string> parts;
  std::istringstream in(label);
  for (std::string p; in >> p;) parts.push_back(p);
  for (std::size_t i = 0; i + parts.size() <= words.size(); ++i) {
    bool all = true;
    for (std::size_t k = 0; k < parts.size() && all; ++k) all = words[i + k].text == parts[k];
    if (all && Within(words[i], b)) return true;
  }
  return false;
}

class Drawings : public Sheet {
 protected:
  // The first page of a sheet as PDF words and SVG geometry.
  void Draw(const std::string& command, const std::string& words, const std::string& paper) {
    const std::string flags = " --paper " + paper + " " + words;
    const RunOutput pdf = Command(command, "--format pdf" + flags + " > d.pdf");
    ASSERT_EQ(pdf.code, 0) << pdf.err;
    const RunOutput svg = Command(command, "--format svg" + flags + " > d.svg");
    ASSERT_EQ(svg.code, 0) << svg.err;
    const std::string html = Run("pdftotext -f 1 -l 1 -bbox d.pdf -").out;
    words_ = Words(html);
    svg_ = dir_.Read("d.svg");
    // The cell drawing's frame and the map's border.
    const auto frames = SvgPaths(svg_, "1.44", "0%,20%,60%");
    frame_ = frames.empty() ? std::nullopt : std::optional<Box>(Bounds(frames.front()));
    const auto borders = SvgPaths(svg_, "0.8", "40%,40%,40%");
    map_ = borders.empty() ? std::nullopt : std::optional<Box>(Bounds(borders.back()));
    const auto own = SvgPaths(svg_, "1.6", "10%,10%,10%");
    own_ = own.empty() ? std::nullopt : std::optional<Box>(Bounds(own.front()));
    // Marks: the target's ring and cross, stations' hexagons, airports'
    // rings, each piece's box.
    marks_.clear();
    for (const auto& [width, rgb] :
         {std::pair{"1.5", "100%,0%,0%"}, {"1.1", "0%,50%,60%"}, {"0.9", "45%,20%,55%"}}) {
      for (const auto& piece : SvgPaths(svg_, width, rgb)) marks_.push_back(Bounds(piece));
    }
    // The note under the drawings, as one text.
    note_.clear();
    bool in = false;
    for (const Word& w : words_) {
      if (w.text == "Not" && !in) in = true;
      if (in) note_ += w.text + " ";
      if (in && !w.text.empty() && w.text.back() == '.') break;
    }
    if (note_.find("want of room") == std::string::npos) note_.clear();
  }
  // On a drawing, or named in the note beside it.
  bool Labelled(const std::string& label) const {
    return (frame_ && LabelWithin(words_, label, *frame_)) ||
           (map_ && LabelWithin(words_, label, *map_)) ||
           note_.find(" " + label + ",") != std::string::npos ||
           note_.find(" " + label + ".") != std::string::npos;
  }
  void NoWordCrossesAFrame() const {
    for (const Word& w : words_) {
      for (const Box& m : marks_) {
        const Box inner{m.x0 + 0.3, m.y0 + 0.3, m.x1 - 0.3, m.y1 - 0.3};
        EXPECT_FALSE(w.x0 < inner.x1 && inner.x0 < w.x1 && w.y0 < inner.y1 && inner.y0 < w.y1)
            << "'" << w.text << "' at " << w.x0 << "," << w.y0 << " covers a mark at " << m.x0
            << "," << m.y0;
      }
      for (const std::optional<Box>& b : {frame_, map_, own_}) {
        if (!b) continue;
        const Box inner{b->x0 + 0.5, b->y0 + 0.5, b->x1 - 0.5, b->y1 - 0.5};
        EXPECT_FALSE(Meets(w, inner) && !Within(w, *b))
            << "'" << w.text << "' at " << w.x0 << "," << w.y0 << " crosses the frame " << b->x0
            << "," << b->y0 << " " << b->x1 << "," << b->y1;
      }
    }
  }

  // Each cell's name on the map ("ORD 309": letters, then three digits)
  // lies within one cell, in its upper left, well clear of its right edge,
  // so that two never read as one. The page's own cell (`own`) may stand
  // beside its cell with a leader when the cell has no room.
  void CellLabelsAtTheirCorners(const std::string& own = "") const {
    ASSERT_TRUE(map_);
    std::vector<Box> cells;
    // The part of each cell the map shows.
    for (const auto& [width, rgb] : {std::pair{"0.6", "60%,60%,60%"}, {"1.6", "10%,10%,10%"}}) {
      for (const auto& piece : SvgPaths(svg_, width, rgb)) {
        Box b = Bounds(piece);
        b = {std::max(b.x0, map_->x0), std::max(b.y0, map_->y0), std::min(b.x1, map_->x1),
             std::min(b.y1, map_->y1)};
        if (b.x0 < b.x1 && b.y0 < b.y1) cells.push_back(b);
      }
    }
    ASSERT_FALSE(cells.empty());
    const std::regex chart("[A-Z]{3}"), grid("[0-9]{3}");
    int seen = 0;
    for (std::size_t i = 0; i + 1 < words_.size(); ++i) {
      const Word& a = words_[i];
      const Word& b = words_[i + 1];
      if (!std::regex_match(a.text, chart) || !std::regex_match(b.text, grid)) continue;
      if (!map_ || !Within(a, *map_) || std::fabs(a.y0 - b.y0) > 0.5) continue;
      const auto holder = std::find_if(cells.begin(), cells.end(), [&](const Box& c) {
        return a.x0 >= c.x0 && a.x0 < c.x1 && a.y0 >= c.y0 && a.y0 < c.y1;
      });
      ASSERT_NE(holder, cells.end()) << a.text << " " << b.text;
      ++seen;
      const std::string label = a.text + " " + b.text;
      EXPECT_TRUE(b.x1 <= holder->x1 + 0.3 && a.y1 <= holder->y1 + 0.3) << label;
      if (label == own) continue;
      EXPECT_LT(a.x0 - holder->x0, (holder->x1 - holder->x0) / 2) << label;
      EXPECT_LT(a.y0 - holder->y0, (holder->y1 - holder->y0) / 2) << label;
      EXPECT_LE(b.x1, holder->x1 - 4) << label;
    }
    EXPECT_GE(seen, 4);
  }

  std::vector<Word> words_;
  std::string svg_;
  std::optional<Box> frame_, map_, own_;
  std::vector<Box> marks_;
  std::string note_;
};

TEST_F(Drawings, EveryLabelStandsInsideItsFrameAndNothingGoesUnnamed) {
  for (const char* paper : {"letter", "a4"}) {
    // Targets: the own cell named on the map.
    for (const char* target :
         {"44.5 -117", "ORD 245", "SAT 164", "ORD 277", "ORD 309", "41.6 -87.9"}) {
      SCOPED_TRACE(std::string(paper) + " locate " + target);
      Draw("locate", target, paper);
      ASSERT_TRUE(frame_ && map_);
      NoWordCrossesAFrame();
      const json a = json::parse(Locate(std::string("--format json ") + target).out);
      CellLabelsAtTheirCorners(a["label"]);
      EXPECT_TRUE(LabelWithin(words_, a["label"], *map_)) << a["label"];
    }
    // Patterns: every waypoint named, and every cell the track passes
    // through, found by locating points along each leg.
    for (const char* pattern :
         {"parallel \"ORD 309\" --spacing 1", "parallel \"ORD 309B\" --spacing 1",
          "square \"41.5 -87.3\" --spacing 1.5 --legs 9 --first 045",
          "square \"24.2 -60\" --spacing 1.5 --legs 9"}) {
      SCOPED_TRACE(std::string(paper) + " pattern " + pattern);
      Draw("pattern", pattern, paper);
      ASSERT_TRUE(frame_ && map_);
      NoWordCrossesAFrame();
      const std::vector<json> points =
          test::JsonLines(Command("pattern", std::string(pattern) + " --format json").out);
      ASSERT_FALSE(points.empty());
      const json& waypoints = points.front()["waypoints"];
      ASSERT_GT(waypoints.size(), 2u);
      std::string along;
      for (std::size_t i = 0; i < waypoints.size(); ++i) {
        const json& w = waypoints[i];
        EXPECT_TRUE(Labelled(w["name"])) << w["name"];
        if (i + 1 == waypoints.size()) break;
        const json& n = waypoints[i + 1];
        for (int k = 1; k < 40; ++k) {
          const double t = k / 40.0;
          along +=
              std::to_string(w["lat"].get<double>() * (1 - t) + n["lat"].get<double>() * t) + " " +
              std::to_string(w["lon"].get<double>() * (1 - t) + n["lon"].get<double>() * t) + "\n";
        }
      }
      dir_.Write("along.txt", along);
      std::set<std::string> crossed;
      for (const json& a : test::JsonLines(Locate("--format json --input along.txt").out)) {
        if (a.contains("label") && a["label"].is_string()) crossed.insert(a["label"]);
      }
      for (const std::string& label : crossed) EXPECT_TRUE(Labelled(label)) << label;
    }
    // Areas: every cell named on the map.
    for (const char* area :
         {"--radius 12 JOT270015", "--route \"JOT; 41.9 -87.9; 41.3 -88.4\" --width 3"}) {
      SCOPED_TRACE(std::string(paper) + " cells " + area);
      Draw("cells", area, paper);
      ASSERT_TRUE(map_);
      NoWordCrossesAFrame();
      const std::vector<json> cells =
          test::JsonLines(Command("cells", std::string(area) + " --format json").out);
      ASSERT_GE(cells.size(), 3u);
      for (std::size_t k = 0; k + 1 < cells.size(); ++k) {
        EXPECT_TRUE(Labelled(cells[k]["label"])) << cells[k]["label"];
      }
      CellLabelsAtTheirCorners();
    }
  }
}

// A pattern flown from a base: the map draws the transit from the base and
// back (dashed) and names the base beside its mark, or, off the map, beside
// the arrow toward it with its magnetic course and distance from the
// track's end; every label within its frame or listed.
TEST_F(Drawings, TheMapDrawsTheTransitFromTheBaseOrAnArrowTowardIt) {
  const struct {
    const char* base;
    bool onMap;
  } cases[] = {{"KJOT", true}, {"\"43 -89.5\"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    const std::string pattern =
        std::string("parallel \"ORD 309\" --spacing 2 --date 2027-01-03 --from ") + c.base;
    Draw("pattern", pattern, "letter");
    ASSERT_TRUE(frame_ && map_);
    NoWordCrossesAFrame();
    EXPECT_NE(svg_.find("stroke-dasharray:4,2.5;"), std::string::npos);
    const json p = json::parse(Command("pattern", pattern + " --format json").out);
    const json& back = p["transit"][1];
    std::ostringstream away;
    away.setf(std::ios::fixed);
    away.precision(1);
    away << p["base"]["name"].get<std::string>() << " " << back["course_magnetic"].get<double>()
         << "\xC2\xB0M " << back["distance"].get<double>() << " NM";
    const std::string label = c.onMap ? p["base"]["name"].get<std::string>() : away.str();
    EXPECT_TRUE(Labelled(label)) << label << " in " << note_;
    if (!c.onMap) {
      EXPECT_EQ(label.rfind("BASE ", 0), 0u) << label;
    }
  }
}

TEST_F(Drawings, NoLegOfTheTrackCrossesAWaypointsName) {
  for (const char* pattern : {"parallel \"ORD 309\" --spacing 1",
                              "square \"41.5 -87.3\" --spacing 1.5 --legs 9 --first 045"}) {
    SCOPED_TRACE(pattern);
    Draw("pattern", pattern, "letter");
    ASSERT_TRUE(frame_);
    // The track as the SVG strokes it, in the cell drawing.
    std::vector<std::pair<double, double>> track;
    for (const auto& path : SvgPaths(svg_, "1.3", "75%,0%,75%")) {
      const Box b = Bounds(path);
      if (b.x0 >= frame_->x0 && b.x1 <= frame_->x1 && b.y0 >= frame_->y0 && b.y1 <= frame_->y1) {
        track = path;
      }
    }
    ASSERT_GT(track.size(), 5u);
    int names = 0;
    const std::regex waypoint("P[0-9][0-9]");
    for (const Word& w : words_) {
      if (!std::regex_match(w.text, waypoint) || !Within(w, *frame_)) continue;
      ++names;
      // Each leg walked in steps of a tenth of a point, with the line's
      // own half-width round it.
      for (std::size_t i = 0; i + 1 < track.size(); ++i) {
        const auto [x1, y1] = track[i];
        const auto [x2, y2] = track[i + 1];
        const int steps = static_cast<int>(std::hypot(x2 - x1, y2 - y1) * 10) + 1;
        bool crossed = false;
        for (int k = 0; k <= steps && !crossed; ++k) {
          const double x = x1 + (x2 - x1) * k / steps, y = y1 + (y2 - y1) * k / steps;
          crossed = x > w.x0 - 0.65 && x < w.x1 + 0.65 && y > w.y0 - 0.65 && y < w.y1 + 0.65;
        }
        EXPECT_FALSE(crossed) << w.text << " crossed by the leg from " << x1 << "," << y1;
      }
    }
    EXPECT_GE(names, 9);
  }
}

TEST_F(Drawings, ACellsShadingStandsApartFromWhiteHoweverLittleIsCovered) {
  const std::string route = "--route \"JOT; 41.9 -87.9; 41.3 -88.4\" --width 3";
  const std::vector<json> cells = test::JsonLines(Command("cells", route + " --format json").out);
  ASSERT_GE(cells.size(), 3u);
  double least = 1;
  for (std::size_t k = 0; k + 1 < cells.size(); ++k)
    least = std::min(least, cells[k]["coverage"].get<double>());
  ASSERT_LT(least, 0.05);  // the case that shaded white
  Draw("cells", route, "letter");
  // The cells' fills: rgb(r%,r%,100%), each distinct from the white page.
  const std::regex fill("fill:rgb\\(([0-9.]+)%,([0-9.]+)%,100%\\)");
  int shaded = 0;
  for (auto it = std::sregex_iterator(svg_.begin(), svg_.end(), fill); it != std::sregex_iterator();
       ++it) {
    if (std::stod((*it)[1]) == std::stod((*it)[2]) && std::stod((*it)[1]) <= 92) ++shaded;
  }
  EXPECT_EQ(shaded, static_cast<int>(cells.size()) - 1);
}

TEST_F(Drawings, APatternOverAQuarterListsTheQuartersCornersAndADatumOffTheChartsIsDrawn) {
  const std::string quarter = "parallel \"ORD 309B\" --spacing 1";
  const json plan = test::JsonLines(Command("pattern", quarter + " --format json").out).front();
  ASSERT_EQ(plan["quarter"], "B");
  const json& cell = plan["cell"];
  ASSERT_EQ(Command("pattern", quarter + " --format pdf > q.pdf").code, 0);
  const std::string text = PageText("q.pdf", 1);
  for (const auto& [ns, ew] :
       {std::pair{"north", "west"}, {"north", "east"}, {"south", "west"}, {"south", "east"}}) {
    // Degrees and decimal minutes, to the thousandth: 41°37.500'N 087°52.500'W.
    char corner[80];
    const double lat = std::fabs(cell[ns].get<double>()) * 60;
    const double lon = std::fabs(cell[ew].get<double>()) * 60;
    std::snprintf(corner, sizeof corner, "%02d\xC2\xB0%06.3f'N %03d\xC2\xB0%06.3f'W",
                  static_cast<int>(lat / 60), std::fmod(lat, 60), static_cast<int>(lon / 60),
                  std::fmod(lon, 60));
    EXPECT_NE(text.find(corner), std::string::npos) << corner;
  }
  // The whole cell's south-west corner is not among them.
  EXPECT_EQ(text.find("41\xC2\xB0"
                      "30.000'N 088\xC2\xB0"
                      "00.000'W"),
            std::string::npos);

  // A datum on no chart: the track drawn in its grid cell, with no quarter
  // letters, which no chart gives it.
  Draw("pattern", "square \"24.2 -60\" --spacing 1.5 --legs 9", "letter");
  ASSERT_TRUE(frame_);
  int letters = 0, names = 0;
  for (const Word& w : words_) {
    if (!Within(w, *frame_)) continue;
    letters += w.text.size() == 1 && w.text[0] >= 'A' && w.text[0] <= 'D';
    names += std::regex_match(w.text, std::regex("P[0-9][0-9]"));
  }
  EXPECT_EQ(letters, 0);
  EXPECT_EQ(names, 10);
}

}  // namespace
}  // namespace kalderun::locate
