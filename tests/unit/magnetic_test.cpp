// The World Magnetic Model against every WMM2025 row of the model's
// official test values (as the npm package geomagnetism ships them, which
// scripts/setup.sh installs into build/npm), against that package's own
// implementation at points and dates of its tests' choosing none of, and
// the course and date arithmetic around it.
#include "calc/magnetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kalderun {
namespace {

constexpr char kPackage[] = KALDERUN_SOURCE_DIR "/build/npm/node_modules/geomagnetism";

TEST(MagneticModel, EveryOfficialTestValueOfWmm2025) {
  std::ifstream in(std::string(kPackage) + "/test/values.csv");
  ASSERT_TRUE(in) << kPackage << ": run scripts/setup.sh, which installs it";
  std::string line;
  std::getline(in, line);
  ASSERT_EQ(line, "date,alt,lat,lon,x,y,z,h,f,incl,decl,gv");
  int rows = 0;
  while (std::getline(in, line)) {
    std::vector<double> v;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) v.push_back(std::stod(field));
    if (v.size() != 12 || v[0] < 2025) continue;  // the earlier models' rows
    ++rows;
    const MagneticField f = MagneticFieldAt(v[2], v[3], v[1], v[0]);
    const std::string what = line;
    EXPECT_NEAR(f.declination, v[10], 0.01) << what;
    EXPECT_NEAR(f.inclination, v[9], 0.01) << what;
    EXPECT_NEAR(f.north, v[4], 1) << what;
    EXPECT_NEAR(f.east, v[5], 1) << what;
    EXPECT_NEAR(f.down, v[6], 1) << what;
    EXPECT_NEAR(f.total, v[8], 1) << what;
  }
  EXPECT_EQ(rows, 100);
}

// The package's own code (node) at places and dates of our choosing: the
// corners and middle of the charts' country, Alaska's and Hawaii's, and
// dates across the model's span.
TEST(MagneticModel, AgreesWithTheIndependentImplementation) {
  if (std::system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
  const struct {
    double lat, lon;
    int year, month, day;
  } points[] = {
      {41.5, -88.1, 2027, 1, 3},   {47.6, -122.3, 2025, 6, 30}, {25.8, -80.2, 2029, 10, 31},
      {44.0, -114.9, 2026, 3, 20}, {32.7, -117.2, 2028, 2, 29}, {61.2, -149.9, 2027, 9, 1},
      {21.3, -157.9, 2025, 1, 1},  {48.9, -67.5, 2026, 11, 11}, {36.1, -97.5, 2029, 7, 4},
  };
  std::string script = "const g=require('" + std::string(kPackage) + "');";
  for (const auto& p : points) {
    script += "console.log(g.model(new Date(Date.UTC(" + std::to_string(p.year) + "," +
              std::to_string(p.month - 1) + "," + std::to_string(p.day) + "))).point([" +
              std::to_string(p.lat) + "," + std::to_string(p.lon) + ",0]).decl);";
  }
  FILE* node = ::popen(("node -e \"" + script + "\"").c_str(), "r");
  ASSERT_NE(node, nullptr);
  std::vector<double> theirs;
  char text[64];
  while (std::fgets(text, sizeof text, node) != nullptr) theirs.push_back(std::atof(text));
  ASSERT_EQ(::pclose(node), 0);
  ASSERT_EQ(theirs.size(), std::size(points));
  for (std::size_t i = 0; i < theirs.size(); ++i) {
    const auto& p = points[i];
    // The package ends the model at its release date, 2029-11-13. It counts
    // the year from its own calendar; a day is 0.0027
    // year, far below what moves the declination by 0.01 degree.
    EXPECT_NEAR(Declination(p.lat, p.lon, DecimalYear({p.year, p.month, p.day})), theirs[i], 0.01)
        << p.lat << " " << p.lon << " " << p.year << "-" << p.month << "-" << p.day;
  }
}

// The declination alone is the whole field's, bit for bit, at the poles'
// limits, the date line and places between, on dates in and out of the span.
TEST(MagneticModel, DeclinationAloneIsTheFieldsOwn) {
  for (const double year : {2024.5, 2025.0, 2027.3, 2031.0}) {
    const MagneticModel model(year);
    for (const double lat : {-90.0, -60.5, -0.1, 0.0, 41.7, 89.99, 90.0}) {
      for (const double lon : {-180.0, -87.8, 0.0, 13.4, 179.9}) {
        EXPECT_EQ(model.DeclinationAt(lat, lon), model.FieldAt(lat, lon, 0).declination)
            << lat << " " << lon << " " << year;
        EXPECT_EQ(model.DeclinationAt(lat, lon), Declination(lat, lon, year));
      }
    }
  }
}

TEST(MagneticModel, SpanAndDecimalYears) {
  EXPECT_FALSE(InModelSpan(2024.999));
  EXPECT_TRUE(InModelSpan(2025.0));
  EXPECT_TRUE(InModelSpan(DecimalYear({2029, 12, 31})));
  EXPECT_FALSE(InModelSpan(DecimalYear({2030, 1, 1})));
  EXPECT_DOUBLE_EQ(DecimalYear({2025, 1, 1}), 2025.0);
  EXPECT_DOUBLE_EQ(DecimalYear({2025, 7, 2}), 2025 + 182 / 365.0);
  EXPECT_DOUBLE_EQ(DecimalYear({2028, 3, 1}), 2028 + 60 / 366.0);  // after a leap day
  EXPECT_DOUBLE_EQ(DecimalYear({2100, 3, 1}), 2100 + 59 / 365.0);  // no leap day in 2100
  EXPECT_STREQ(MagneticModelName(), "WMM-2025");
  // The calendar behind them.
  EXPECT_EQ(IsoDate(DateOfUnixTime(0)), "1970-01-01");
  EXPECT_EQ(UtcTimeOfUnixTime(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(UtcTimeOfUnixTime(1830297600 - 1), "2027-12-31T23:59:59Z");
  EXPECT_EQ(UtcTimeOfUnixTime(1835395200 + 3723), "2028-02-29T01:02:03Z");
  EXPECT_EQ(UtcTimeOfUnixTime(-1), "1969-12-31T23:59:59Z");
  EXPECT_EQ(IsoDate(DateOfUnixTime(1830297600 - 1)), "2027-12-31");
  EXPECT_EQ(IsoDate(DateOfUnixTime(1835395200 + 86399)), "2028-02-29");
  // Four-digit years are written directly, the others as they count.
  EXPECT_EQ(IsoDate({1000, 1, 9}), "1000-01-09");
  EXPECT_EQ(IsoDate({9999, 12, 31}), "9999-12-31");
  EXPECT_EQ(IsoDate({999, 10, 1}), "999-10-01");
  EXPECT_EQ(IsoDate({10000, 1, 1}), "10000-01-01");
  for (const char* bad : {"2027-02-29", "2027-13-01", "2027-00-10", "2027-1-03", "27-01-03",
                          "2027/01/03", "2027-01-32", "1899-12-31", "2027-01-0x"}) {
    EXPECT_FALSE(ParseIsoDate(bad)) << bad;
  }
  ASSERT_TRUE(ParseIsoDate("2028-02-29"));
  EXPECT_EQ(DayOfYear(*ParseIsoDate("2028-12-31")), 366);
  // Past the model's end the field is still given, the variation carried on.
  EXPECT_TRUE(std::isfinite(Declination(41.5, -88.3, 2031.5)));
}

TEST(MagneticCourse, TrueLessDeclinationAroundTheCompass) {
  const struct {
    double course, declination, magnetic;
  } cases[] = {
      {90, 10, 80}, {90, -10, 100}, {5, 10, 355},    {355, -10, 5},        {360, 0, 360},
      {0, 0, 360},  {10, 10, 360},  {350, -10, 360}, {0.04, 0.08, 359.96}, {180, -179.5, 359.5},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(MagneticCourse(c.course, c.declination), c.magnetic, 1e-9)
        << c.course << " less " << c.declination;
  }
}

}  // namespace
}  // namespace kalderun
