// Sunrise, sunset and the end of civil twilight against an independent
// computation, Debian's python3-ephem (scripts/setup.sh installs it), the
// sun's centre at the same heights without its own refraction model:
// within a minute over latitudes 25 to 49 N, at the charts' east and west
// edges and between, at both solstices, an equinox and the year's first and
// last days (where a sunset west of Greenwich falls on the next UTC day).
#include "calc/solar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace kalderun {
namespace {

constexpr char kPython[] = "/usr/bin/python3";  // Debian's, where python3-ephem is
constexpr double kTolerance = 0.25;             // minutes

std::string Output(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return out;
  }
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  status = ::pclose(pipe);
  return out;
}

TEST(SunTimes, WithinAMinuteOfEphem) {
  int status = 0;
  Output(std::string(kPython) + " -c 'import ephem' 2>/dev/null", status);
  if (status != 0) GTEST_SKIP() << "python3-ephem is not installed (scripts/setup.sh installs it)";
  const CalendarDate dates[] = {
      {2027, 6, 21}, {2027, 12, 21}, {2027, 3, 20}, {2027, 1, 1}, {2028, 12, 31}};
  const double lats[] = {25, 29, 33, 37, 41, 45, 49};
  const double lons[] = {-67.5, -88.0, -104.5, -124.5};
  // ephem's events around the place's solar noon, as minutes after 0 h UTC
  // of the date.
  std::string script =
      "import ephem\n"
      "def m(lat, lon, day, horizon, rising):\n"
      "    o = ephem.Observer()\n"
      "    o.lat, o.lon, o.pressure, o.horizon = str(lat), str(lon), 0, horizon\n"
      "    o.date = ephem.Date(day) + (0.5 - lon / 360.0)\n"
      "    s = ephem.Sun()\n"
      "    t = o.previous_rising(s, use_center=True) if rising else o.next_setting(s, "
      "use_center=True)\n"
      "    return (t - ephem.Date(day)) * 1440\n";
  for (const CalendarDate& d : dates) {
    for (const double lat : lats) {
      for (const double lon : lons) {
        const std::string args = std::to_string(lat) + ", " + std::to_string(lon) + ", '" +
                                 std::to_string(d.year) + "/" + std::to_string(d.month) + "/" +
                                 std::to_string(d.day) + "'";
        script += "print(m(" + args + ", '-0:50', True), m(" + args + ", '-0:50', False), m(" +
                  args + ", '-6', False))\n";
      }
    }
  }
  const std::string out = Output(std::string(kPython) + " -c \"" + script + "\"", status);
  ASSERT_EQ(status, 0) << out;
  const char* p = out.c_str();
  int rows = 0;
  double worst = 0;
  for (const CalendarDate& d : dates) {
    for (const double lat : lats) {
      for (const double lon : lons) {
        char* end = nullptr;
        const double rise = std::strtod(p, &end);
        const double set = std::strtod(end, &end);
        const double dusk = std::strtod(end, &end);
        ASSERT_NE(end, p);
        p = end;
        const SunTimes ours = SunTimesOn(d, lat, lon);
        const std::string what = IsoDate(d) + " " + std::to_string(lat) + " " + std::to_string(lon);
        ASSERT_TRUE(ours.sunrise && ours.sunset && ours.civilDusk) << what;
        // The bar is a minute; the equations at the event's own time
        // come within a few seconds, so a quarter of one holds them to it.
        EXPECT_NEAR(*ours.sunrise, rise, kTolerance) << what << " sunrise";
        EXPECT_NEAR(*ours.sunset, set, kTolerance) << what << " sunset";
        EXPECT_NEAR(*ours.civilDusk, dusk, kTolerance) << what << " end of civil twilight";
        worst = std::max({worst, std::fabs(*ours.sunrise - rise), std::fabs(*ours.sunset - set),
                          std::fabs(*ours.civilDusk - dusk)});
        ++rows;
      }
    }
  }
  EXPECT_EQ(rows, 140);
  std::printf("largest difference from ephem: %.3f minutes\n", worst);
}

TEST(SunTimes, NoEventWhereTheSunDoesNotReachTheHeight) {
  // Midsummer at 70 N: the sun never sets; midwinter: it never rises.
  const SunTimes summer = SunTimesOn({2027, 6, 21}, 70, 20);
  EXPECT_FALSE(summer.sunrise);
  EXPECT_FALSE(summer.sunset);
  EXPECT_FALSE(summer.civilDusk);
  const SunTimes winter = SunTimesOn({2027, 12, 21}, 70, 20);
  EXPECT_FALSE(winter.sunrise);
  EXPECT_FALSE(winter.sunset);
  // At 62 N in June the sun sets but civil twilight lasts the night.
  const SunTimes white = SunTimesOn({2027, 6, 21}, 62, 25);
  EXPECT_TRUE(white.sunset);
  EXPECT_FALSE(white.civilDusk);
}

}  // namespace
}  // namespace kalderun
