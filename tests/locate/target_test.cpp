// Reading targets: positions in the forms of GeographicLib's DMS decoder,
// station fixes in three forms, grid labels with and without quarter, and
// the reason given for each target that cannot be read.
#include "locate/target.h"

#include <gtest/gtest.h>

#include <GeographicLib/GARS.hpp>
#include <GeographicLib/MGRS.hpp>
#include <GeographicLib/UTMUPS.hpp>
#include <cmath>

#include "locate_fixtures.h"
#include "support/ok.h"
#include "support/sanitized.h"

namespace kalderun::locate {
namespace {

constexpr double kDegree = 1e-9;

LocateSettings Settings(bool wgs84) {
  LocateSettings settings;
  settings.model.wgs84 = wgs84;
  return settings;
}

const Locator& Joliet(bool wgs84 = false) {
  static const Locator kSphere(test::JolietData(), Settings(false));
  static const Locator kEllipsoid(test::JolietData(), Settings(true));
  return wgs84 ? kEllipsoid : kSphere;
}

struct PositionCase {
  const char* text;
  double lat, lon;
};

// Each text reads as its position.
template <std::size_t N>
void ExpectRead(const PositionCase (&cases)[N]) {
  for (const PositionCase& c : cases) {
    const Result<Position> p = ReadTarget(c.text, Joliet());
    ASSERT_TRUE(p.ok()) << c.text << ": " << kalderun::test::ReasonOf(p);
    EXPECT_NEAR(p->lat, c.lat, kDegree) << c.text;
    EXPECT_NEAR(p->lon, c.lon, kDegree) << c.text;
  }
}

TEST(ReadTarget, PositionForms) {
  const double lat = 41.5, lon = -87.3;
  const PositionCase cases[] = {
      {"41.5 -87.3", lat, lon},
      {"41.5, -87.3", lat, lon},
      {"41.5,-87.3", lat, lon},
      {"  41.5\t-87.3  ", lat, lon},
      {"41.5N 87.3W", lat, lon},
      {"N41.5 W87.3", lat, lon},
      {"87.3W 41.5N", lat, lon},
      {"41.5n 87.3w", lat, lon},
      {"41.5 N 87.3 W", lat, lon},
      {"N 41.5, W 87.3", lat, lon},
      {"41°30'N 87°18'W", lat, lon},
      {"41° 30' N, 87° 18' W", lat, lon},
      {"41d30'00\"N 087d18'00\"W", lat, lon},
      {"41:30:00N 087:18:00W", lat, lon},
      {"41°30′00″N 087°18′00″W", lat, lon},
      {"41°30.0'N 87°18.0'W", lat, lon},
      {"41.6667 -87.8333", 41.6667, -87.8333},
      {"-33.8688 +151.2093", -33.8688, 151.2093},
      {"33.8688S 151.2093E", -33.8688, 151.2093},
      {"41 30 N 87 18 W", lat, lon},  // degrees and minutes apart, each with its letter
      {"N 41° 30', W 87° 18'", lat, lon},
      {"90 0", 90, 0},
      {"0 -180", 0, -180},
      {"N10 W180", 10, -180},  // the antimeridian in the lettered forms
      {"10N 180E", 10, 180},
      {"180W, 10S", -10, -180},
  };
  ExpectRead(cases);
}

struct ErrorCase {
  const char* text;
  const char* reason;  // a part of the reason
};

// Each text is refused, with the reason given.
template <std::size_t N>
void ExpectRefused(const ErrorCase (&cases)[N]) {
  for (const ErrorCase& c : cases) {
    const Result<Position> read = ReadTarget(c.text, Joliet());
    EXPECT_FALSE(read.ok()) << c.text;
    const std::string why = kalderun::test::ReasonOf(read);
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << ": " << why;
  }
}

TEST(ReadTarget, TargetsThatCannotBeRead) {
  const ErrorCase cases[] = {
      {"", "empty"},
      {"41.5", "found 1 number: 41.5"},
      {"41,5 -87,3", "found 4 numbers: 41, 5, -87, 3"},    // decimal commas are not points
      {"41 30 87 18", "found 4 numbers: 41, 30, 87, 18"},  // 41.5 -87.3 or 41 30' 87 18'?
      {"not a target", "found 3 parts: not, a, target"},   // words are no numbers
      {"41° 30", "not a position"},  // one coordinate, not a latitude of 41 and a longitude 30'
      {"95 10", "95 is beyond 90, so it is no latitude"},
      {"95N 10W", "latitude 95N beyond 90"},
      {"41.5 200", "longitude beyond 180"},
      // GeographicLib reads these as numbers that are not numbers.
      {"nan, 50", "latitude not a number"},
      {"1.#QNAN -87.3", "latitude not a number"},
      {"41.5 nan", "longitude"},
      // More components than three, which GeographicLib's decoder does not
      // stop at.
      {"10 1:2:3:4:5:6:7", "colons"},
      {"10 1\"2:3:4", "colons"},
      {"50d30:10 10", "colons"},
      {"41.5N 42.5N", "two latitudes (41.5N, 42.5N) and no longitude"},
      {"87.5W 88E", "two longitudes"},
      {"hello world", "not a position"},
      {"XYZ270015", "no station XYZ"},
      {"JOT400015", "radial 400 beyond 360"},
      {"BDF 090/10", "BDF has no magnetic variation"},
      {"ORD 513", "chart ORD has no grid 513 (1 to 512)"},
      {"ORD 000", "chart ORD has no grid 0"},
      {"QQQ 100", "no sectional chart QQQ"},
      {"QQQ-100/B", "no sectional chart QQQ"},
      {"ORD 309E", "ORD 309 quarter E: the quarters are A, B, C and D"},
      {"ORD/309/Z", "ORD 309 quarter Z"},
      {"ORD--309B", "not a position"},  // one hyphen or slash between parts
      {"ORD 309-", "not a position"},
  };
  for (const ErrorCase& c : cases) {
    const Result<Position> read = ReadTarget(c.text, Joliet());
    EXPECT_FALSE(read.ok()) << c.text;
    const std::string why = kalderun::test::ReasonOf(read);
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << ": " << why;
  }
}

// The charts lie west of Greenwich: a longitude east of it is read only when
// a sign or a letter says so, and a pair that starts with a longitude is
// refused, not read as a latitude; with letters on both, either order reads.
TEST(ReadTarget, EastOfGreenwichOnlyWhenWrittenSo) {
  const ErrorCase refused[] = {
      {"41.878113 87.629799",
       "87.629799 has no sign or hemisphere letter; the charts lie west of Greenwich: write "
       "-87.629799 or 87.629799W (87.629799E for east)"},
      {"41.878113, 87.629799", "87.629799 has no sign or hemisphere letter"},
      {"41.878113N 87.629799", "87.629799 has no sign or hemisphere letter"},
      {"N41.878113 87.629799", "87.629799 has no sign or hemisphere letter"},
      {"41°52.687'N 87°37.788'", "87°37.788' has no sign or hemisphere letter"},
      {"-33.8688 151.2093", "151.2093 has no sign or hemisphere letter"},
      {"41.878113 179.9", "179.9 has no sign"},
      {"-87.629799, 41.878113",
       "-87.629799, 41.878113 looks like a longitude written first: write the latitude first "
       "(41.878113 -87.629799)"},
      {"-118.2437, 34.0522",
       "-118.2437 is beyond 90, so it is no latitude; if it is the longitude, write the latitude "
       "first (34.0522 -118.2437)"},
      {"118.2437 34.0522", "(34.0522 -118.2437)"},
  };
  ExpectRefused(refused);
  const PositionCase read[] = {
      {"41.878113 +87.629799", 41.878113, 87.629799},
      {"41.878113 87.629799E", 41.878113, 87.629799},
      {"41.878113N 87.629799E", 41.878113, 87.629799},
      {"87.629799W 41.878113N", 41.878113, -87.629799},
      {"87.629799E 41.878113N", 41.878113, 87.629799},
      {"41.878113 87.629799W", 41.878113, -87.629799},
      {"-41.5 -87.3", -41.5, -87.3},
      {"41.5 0", 41.5, 0},
      {"10 180", 10, 180},  // the same meridian either way
  };
  ExpectRead(read);
}

// The forms planners paste from receivers, packet radio, web pages and map
// links: each gives the point it writes, and so do others of its family.
TEST(ReadTarget, PastedForms) {
  const double dmLat = 41 + 52.687 / 60, dmLon = -(87 + 37.788 / 60);
  const double lat = 41 + 52 / 60.0 + 41.2 / 3600, lon = -(87 + 37 / 60.0 + 47.3 / 3600);
  const double ddLat = 41.878113, ddLon = -87.629799;
  const double aprsLat = 41 + 52.69 / 60, aprsLon = -(87 + 37.79 / 60);
  const PositionCase cases[] = {
      // NMEA fields and whole sentences, from any talker.
      {"4152.687,N,08737.788,W", dmLat, dmLon},
      {"4152.687, N, 08737.788, W", dmLat, dmLon},
      {"3347.18121,S,15112.5,E", -(33 + 47.18121 / 60), 151 + 12.5 / 60},
      {"$GPGGA,123519,4152.687,N,08737.788,W,1,08,0.9,545.4,M,46.9,M,,*50", dmLat, dmLon},
      {"$GPGGA,123519,4152.687,N,08737.788,W,1,08,0.9,545.4,M,46.9,M,,", dmLat, dmLon},
      {"$GPRMC,123519,A,4152.687,N,08737.788,W,022.4,084.4,230394,003.1,W*7D", dmLat, dmLon},
      {"$GPGLL,4152.687,N,08737.788,W,225444,A*3E", dmLat, dmLon},
      {"$gpgll,4152.687,n,08737.788,w,225444,a*3e", dmLat, dmLon},
      {"$GNGGA,001043.00,3347.18121,N,11808.46702,W,1,12,0.76,23.4,M,-33.9,M,,*4A\r",
       33 + 47.18121 / 60, -(118 + 8.46702 / 60)},
      {"$GNRMC,001031.00,A,4404.13993,N,12118.86023,W,0.146,,100117,,,A*7B", 44 + 4.13993 / 60,
       -(121 + 18.86023 / 60)},
      {"$GPGLL,3953.88008,N,10506.75318,W,034138.00,A,D*7D", 39 + 53.88008 / 60,
       -(105 + 6.75318 / 60)},
      // APRS, with or without the symbol after the longitude.
      {"4152.69N/08737.79W", aprsLat, aprsLon},
      {"4152.69N/08737.79W>", aprsLat, aprsLon},
      {"!4152.69N\\08737.79W-", aprsLat, aprsLon},
      {"=3347.18S/15112.50E_", -(33 + 47.18 / 60), 151 + 12.5 / 60},
      // Letters for units, words for hemispheres.
      {"41d52m41.2s N 87d37m47.3s W", lat, lon},
      {"41d 52m 41.2s N, 87d 37m 47.3s W", lat, lon},
      {"41D52M41.2S N 87D37M47.3S W", lat, lon},
      {"41.878113 deg N 87.629799 deg W", ddLat, ddLon},
      {"41.878113 North 87.629799 West", ddLat, ddLon},
      {"41 deg 52 min 41.2 sec North, 87 deg 37 min 47.3 sec West", lat, lon},
      {"41 degrees 52.687 minutes N 87 degrees 37.788 minutes W", dmLat, dmLon},
      {"33.8688 south 151.2093 east", -33.8688, 151.2093},
      // Wrapped and labelled.
      {"(41.878113, -87.629799)", ddLat, ddLon},
      {"[41.878113 -87.629799]", ddLat, ddLon},
      {"41.878113;-87.629799", ddLat, ddLon},
      {"41.878113 / -87.629799", ddLat, ddLon},
      {"41.878113/-87.629799", ddLat, ddLon},
      {"Lat: 41.878113 Lon: -87.629799", ddLat, ddLon},
      {"lat=41.878113, lon=-87.629799", ddLat, ddLon},
      {"Latitude: 41.878113, Longitude: -87.629799", ddLat, ddLon},
      {"lon=-87.629799&lat=41.878113", ddLat, ddLon},
      {"LAT 41 52.687N LONG 087 37.788W", dmLat, dmLon},
      {"lat/lon: 41.878113, -87.629799", ddLat, ddLon},
      {"Coordinates: 41.878113, -87.629799", ddLat, ddLon},
      {"41.878113\xC2\xA0-87.629799", ddLat, ddLon},  // a no-break space
      {"41.878113 \xE2\x88\x92"
       "87.629799",
       ddLat, ddLon},  // the minus sign
      // Map links.
      {"https://www.google.com/maps/@41.878113,-87.629799,15z", ddLat, ddLon},
      {"https://maps.google.com/?q=41.878113,-87.629799", ddLat, ddLon},
      {"https://www.google.com/maps/search/?api=1&query=41.878113%2C-87.629799", ddLat, ddLon},
      {"https://www.google.com/maps/place/Chicago/@41.8,-87.7,12z/data=!3m1!4b1!4m5!3m4!1s0x0:0x0"
       "!8m2!3d41.878113!4d-87.629799",
       ddLat, ddLon},
      {"geo:41.878113,-87.629799?z=15", ddLat, ddLon},
      {"https://www.openstreetmap.org/#map=15/41.878113/-87.629799", ddLat, ddLon},
      {"https://www.openstreetmap.org/?mlat=41.878113&mlon=-87.629799#map=15/41.8/-87.6", ddLat,
       ddLon},
      {"https://maps.apple.com/?ll=41.878113,-87.629799", ddLat, ddLon},
      {"https://bing.com/maps/default.aspx?cp=41.878113~-87.629799&lvl=15", ddLat, ddLon},
      // An encyclopaedia's forms of one place, answered by the finest.
      {"41°52′55″N 87°37′40″W / 41.88194°N 87.62778°W", 41.88194, -87.62778},
      {"41°52′55″N 87°37′40″W\xEF\xBB\xBF / \xEF\xBB\xBF"
       "41.88194°N 87.62778°W / 41.88194; "
       "-87.62778",
       41.88194, -87.62778},
      {"40°42′46″N 74°00′22″W / 40.71278°N 74.00611°W", 40.71278, -74.00611},
      // Run together.
      {"41.878113N87.629799W", ddLat, ddLon},
      {"N41.878113W87.629799", ddLat, ddLon},
      {"41°52'41.2\"N87°37'47.3\"W", lat, lon},
      {"4152N8738W", 41 + 52 / 60.0, -(87 + 38 / 60.0)},
      {"415241N873747W", 41 + 52 / 60.0 + 41 / 3600.0, -(87 + 37 / 60.0 + 47 / 3600.0)},
      {"4152N/08738W", 41 + 52 / 60.0, -(87 + 38 / 60.0)},
      {"3352S15112E", -(33 + 52 / 60.0), 151 + 12 / 60.0},
  };
  ExpectRead(cases);
}

TEST(ReadTarget, PastedFormsThatGiveNoPositionSayWhy) {
  const ErrorCase cases[] = {
      {"$GPGGA,123519,4152.687,N,08737.788,W,1,08,0.9,545.4,M,46.9,M,,*4F",
       "NMEA sentence $GPGGA: the checksum *4F does not match the sentence (*50)"},
      {"$GPGGA,123519,4152.687,N,08737.788,W,1,08,0.9,545.4,M,46.9,M,,*5",
       "is not two hexadecimal digits"},
      {"$GPRMC,123519,V,4152.687,N,08737.788,W,,,230394,,*1D",
       "$GPRMC: the receiver had no fix (status V, void)"},
      {"$gprmc,123519,v,4152.687,n,08737.788,w,,,230394,,*1d", "status V, void"},
      {"$GPGGA,123519,,,,,0,00,,,M,,M,,*6B", "the receiver had no fix (quality 0)"},
      {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48",
       "an NMEA $GPVTG sentence holds no position (GGA, RMC and GLL sentences do)"},
      {"$GPGGA,1235", "cut short before its position"},
      {"$GPGLL,41.5,N,87.5,W", "are not ddmm.mmm,N,dddmm.mmm,W"},
      {"4199.000,N,08737.788,W", "the minutes 99.000 are not below 60"},
      {"https://www.google.com/maps/search/Chicago", "a map link with no position in it"},
      {"https://maps.google.com/?q=41.878113,87.629799", "87.629799 has no sign"},
      {"Lat: 41.878113 Lon: 87.629799", "87.629799 has no sign"},
      {"41°52′55″N 87°37′40″W / 41.98194°N 87.62778°W",
       "the forms between slashes disagree beyond their rounding: 41°52′55″N 87°37′40″W is "
       "41.881944 -87.627778, 41.98194°N 87.62778°W is 41.981940 -87.627780"},
      {"41°52′55″N 87°37′40″W / Chicago", "Chicago, between slashes, is no position"},
      // Still refused, with the reason.
      {"41,878113 -87,629799",
       "decimal commas are not read: write the fractions with points (41.878113 -87.629799)"},
      {"41,5, -87,3", "decimal commas are not read"},
      {"41 52.687 87 37.788",
       "found 4 numbers: 41, 52.687, 87, 37.788; a position is a latitude and a longitude, and "
       "written apart, degrees and minutes need the hemisphere letter of each"},
  };
  ExpectRefused(cases);
}

// A refusal says what was understood, in the target's terms: never the
// words of the decoders underneath.
TEST(ReadTarget, RefusalsNeverQuoteTheDecoders) {
  for (const char* text : {"JOT",
                           "JOT 270 15 X",
                           "41d30d 87W",
                           "41°30°N 87W",
                           "41.5 87.3Q",
                           "41''30N 87W",
                           "1:2:3N 4:5:6W:7",
                           "41.5N 87.3W 5",
                           "41 30 N 87 18 W E",
                           "41.5N -",
                           "N41 W",
                           "41.5 ++87",
                           "95N 10W",
                           "41N 190W",
                           "16T DM 4774 3643 1",
                           "16T QQ 1 1",
                           "185LZ26X",
                           "INV",
                           "41:61N 87W",
                           "41.5NN 87W",
                           "41:30:60N 87W",
                           "-41.5S 87W",
                           "ZZZ"}) {
    const Result<Position> read = ReadTarget(text, Joliet());
    EXPECT_FALSE(read.ok()) << text;
    const std::string why = kalderun::test::ReasonOf(read);
    EXPECT_FALSE(why.empty()) << text;
    for (const char* theirs : {"DMS", "Illegal", "not in [", "Latitude ", "Longitude ",
                               "GeographicLib", "Invalid", "interpreted", "Bad ", "Excess"}) {
      EXPECT_EQ(why.find(theirs), std::string::npos) << text << ": " << why;
    }
  }
}

// GeographicLib's decoder stops at a NUL and reads what is left as another
// position: "41.5\0 -87.3" would be 87.3 S 41.5 W, "41.5 -87.3\0" 87.3 E.
// The forms planners copy from FAA data, flight plans, GPS units and
// beacon alerts: each gives the point it writes.
TEST(ReadTarget, AviationForms) {
  const double lat = 41 + 52 / 60.0 + 41.2 / 3600, lon = -(87 + 37 / 60.0 + 47.3 / 3600);
  const double dmLat = 41 + 52.687 / 60, dmLon = -(87 + 37.788 / 60);
  const PositionCase cases[] = {
      // FAA: degrees-minutes-seconds with hyphens and a hemisphere letter.
      {"41-52-41.2000N 087-37-47.3000W", lat, lon},
      {"41-52-41.2N 87-37-47.3W", lat, lon},
      {"087-37-47.3000W 41-52-41.2000N", lat, lon},
      {"41-52-41.2000n, 087-37-47.3000w", lat, lon},
      {"33-56-32.0000S 151-10-38.0000E", -(33 + 56 / 60.0 + 32 / 3600.0),
       151 + 10 / 60.0 + 38 / 3600.0},
      // ICAO and NOTAM: fixed digits, each half ended by its letter.
      {"4152N08738W", 41 + 52 / 60.0, -(87 + 38 / 60.0)},
      {"415241N0873747W", 41 + 52 / 60.0 + 41 / 3600.0, -(87 + 37 / 60.0 + 47 / 3600.0)},
      {"4152N 08738W", 41 + 52 / 60.0, -(87 + 38 / 60.0)},
      {"0552S10524E", -(5 + 52 / 60.0), 105 + 24 / 60.0},
      // Degrees and decimal minutes.
      {"N41 52.687 W087 37.788", dmLat, dmLon},
      {"N 41° 52.687' W 087° 37.788'", dmLat, dmLon},
      {"41 52.687N 087 37.788W", dmLat, dmLon},
      {"41 52.687 N, 087 37.788 W", dmLat, dmLon},
      {"41 52.7N 087 37.8W", 41 + 52.7 / 60, -(87 + 37.8 / 60)},
      {"41°52.687'N 087°37.788'W", dmLat, dmLon},
      {"41 52 41.2N 087 37 47.3W", lat, lon},  // and seconds
      {"41N 087 37.788W", 41, dmLon},
  };
  ExpectRead(cases);
}

// What contradicts itself, or could be read two ways, is refused with the
// reason: never the decoder's sums of pieces nor a sign multiplied by a
// letter.
TEST(ReadTarget, ContradictionsAreRefusedWithTheirReason) {
  const ErrorCase cases[] = {
      {"41.878113 -87.629799W", "-87.629799W has both a minus sign and the hemisphere letter W"},
      {"41.878113 -87.629799N", "has both a minus sign and the hemisphere letter N"},
      {"+41.8N 87.6W", "has both a plus sign and the hemisphere letter N"},
      {"W -87.6 41.8N", "has both a minus sign and the hemisphere letter W"},
      {"41.8N 42.1N", "two latitudes"},
      {"41.8 87.6N", "the hemisphere letter N on the second number"},
      {"41.8E -87.6", "the hemisphere letter E on the first number"},
      {"41-52 -87-37", "hyphenated numbers are read only in the FAA form"},
      {"41-52-41.2 087-37-47.3", "the FAA form needs its hemisphere letter"},
      {"41-52-41.2N -087-37-47.3W", "has both a minus sign"},
      {"41-5-41.2N 087-37-47.3W", "only in the FAA form"},
      {"41-52-41.2-1N 087-37-47.3W", "only in the FAA form"},
      {"41-52-61N 087-37-47.3W", "41:52:61N: the seconds 61 are not below 60"},
      {"41:30N 087:18:15W-0:0:15W", "a sign inside a number"},
      {"41.5+1 -87.3", "a sign inside a number"},
      {"N41 52 87 37W", "the hemisphere letters do not tell"},
      {"41 52.687 87 37.788W", "found 4 numbers"},
      {"41 52.5 30N 87 37W", "a fraction on the last only"},
      {"41 52 60N 87 37W", "the seconds 60 are not below 60"},
      {"41 75N 87 37W", "the minutes 75 are not below 60"},
      {"41 1 2 3N 87W", "more than degrees, minutes and seconds"},
      {"N41.5N 87W", "two hemisphere letters on"},
      {"4152N0873W", "not a position"},  // compact with a digit short
  };
  for (const ErrorCase& c : cases) {
    const Result<Position> read = ReadTarget(c.text, Joliet());
    EXPECT_FALSE(read.ok()) << c.text;
    const std::string why = kalderun::test::ReasonOf(read);
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << ": " << why;
  }
}

TEST(ReadTarget, NulByteIsRefused) {
  using namespace std::string_view_literals;
  for (const std::string_view text :
       {"41.5\0 -87.3"sv, "\00041.5 -87.3"sv, "41.5 -87.3\0"sv, "41.5 -87\0.3"sv}) {
    const Result<Position> read = ReadTarget(text, Joliet());
    const std::string why = kalderun::test::ReasonOf(read);
    EXPECT_FALSE(read.ok()) << why;
    EXPECT_NE(why.find("NUL"), std::string::npos) << why;
  }
}

TEST(ReadTarget, AmbiguousStationIdentIsRefused) {
  NavigationData data = test::JolietData();
  data.stations.push_back(data.stations.front());
  const Locator twice(data, LocateSettings{});
  const Result<Position> read = ReadTarget("JOT270015", twice);
  EXPECT_FALSE(read.ok());
  const std::string why = kalderun::test::ReasonOf(read);
  EXPECT_NE(why.find("names 2 stations"), std::string::npos) << why;
}

TEST(ReadTarget, StationFixForms) {
  for (bool wgs84 : {false, true}) {
    const Locator& locator = Joliet(wgs84);
    const Result<Position> expected = ReadTarget("JOT270015", locator);
    ASSERT_TRUE(expected.ok()) << kalderun::test::ReasonOf(expected);
    for (const char* form :
         {"JOT 270/15", "jot 270 / 15.0", "JOT R270 D15", "JOT R270D15", "JOT/270/15", "JOT 270 15",
          "JOT270/15", "JOT R270/15", "JOT 270015", "JOT 270/15NM", "JOT R-270 15DME", "jot270 15",
          "JOT / R270 / D15", "JOT 270 15 NM", "JOT R-270/D15.0 DME"}) {
      const Result<Position> p = ReadTarget(form, locator);
      ASSERT_TRUE(p.ok()) << form << ": " << kalderun::test::ReasonOf(p);
      EXPECT_DOUBLE_EQ(p->lat, expected->lat) << form;
      EXPECT_DOUBLE_EQ(p->lon, expected->lon) << form;
    }
    // Back from the station on the same earth: 15 NM on the magnetic radial
    // 270, i.e. true 267 with the station's 3 degrees west.
    const Station& jot = locator.Data().stations[0];
    const Leg leg =
        StationToTarget(locator.Settings().model, jot.lat, jot.lon, expected->lat, expected->lon);
    EXPECT_NEAR(leg.distance, 15, 1e-6) << wgs84;
    EXPECT_NEAR(leg.bearing, 267, 1e-6) << wgs84;
  }
}

// Other stations, radials and distances in the same forms.
TEST(ReadTarget, StationFixFormsHoldForAnyFix) {
  struct FixCase {
    const char* text;
    const char* same;  // the same fix in the plain form
  };
  const FixCase cases[] = {
      {"ORD/090/7.5", "ORD 090/7.5"}, {"ORD R-5 12DME", "ORD 5/12"}, {"ord005/12nm", "ORD 5/12"},
      {"ORD 360 2.5", "ORD 360/2.5"}, {"ORD 045030", "ORD 45/30"},   {"ORD R045 D030", "ORD 45/30"},
  };
  for (const FixCase& c : cases) {
    const Result<Position> p = ReadTarget(c.text, Joliet());
    ASSERT_TRUE(p.ok()) << c.text << ": " << kalderun::test::ReasonOf(p);
    const Result<Position> same = ReadTarget(c.same, Joliet());
    ASSERT_TRUE(same.ok()) << c.same << ": " << kalderun::test::ReasonOf(same);
    EXPECT_DOUBLE_EQ(p->lat, same->lat) << c.text;
    EXPECT_DOUBLE_EQ(p->lon, same->lon) << c.text;
  }
  // What only looks like a fix is refused, never read as a nearby one.
  const ErrorCase refused[] = {
      {"JOT 27015", "not a position"},  // radial and distance cannot be told apart
      {"JOT 2700/15", "not a position"},
      {"JOT 270//15", "not a position"},
      {"JOT 270/15 KM", "not a position"},
      {"JOT 400/15", "radial 400 beyond 360"},
      {"XYZ/270/15", "no station XYZ"},
      {"N 41 52", "has no sign or hemisphere letter"},  // a position, not station N
  };
  ExpectRefused(refused);
}

TEST(ReadTarget, FixWithADecimalDistanceAndRadialZero) {
  const Result<Position> p = ReadTarget("ORD 360/2.5", Joliet());
  ASSERT_TRUE(p.ok()) << kalderun::test::ReasonOf(p);
  const Station& ord = Joliet().Data().stations[4];
  const Leg leg = StationToTarget(EarthModel{}, ord.lat, ord.lon, p->lat, p->lon);
  EXPECT_NEAR(leg.distance, 2.5, 1e-9);
  EXPECT_NEAR(leg.bearing, 357, 1e-6);  // magnetic 360 with 3 degrees west
}

struct LabelCase {
  const char* text;
  double lat, lon;
};

TEST(ReadTarget, GridLabels) {
  // ORD 309: north edge 41.75, west edge 88 W.
  const LabelCase cases[] = {
      {"ORD 309", 41.625, -87.875},     {"ORD309", 41.625, -87.875},
      {"ORD 309A", 41.6875, -87.9375},  {"ORD 309B", 41.6875, -87.8125},
      {"ORD309 B", 41.6875, -87.8125},  {"ord 309b", 41.6875, -87.8125},
      {"ORD 309 C", 41.5625, -87.9375}, {"ORD 309D", 41.5625, -87.8125},
      {"SEA 005", 48.875, -123.875},    {"SEA 5", 48.875, -123.875},
  };
  for (const LabelCase& c : cases) {
    const Result<Position> p = ReadTarget(c.text, Joliet());
    ASSERT_TRUE(p.ok()) << c.text << ": " << kalderun::test::ReasonOf(p);
    EXPECT_DOUBLE_EQ(p->lat, c.lat) << c.text;
    EXPECT_DOUBLE_EQ(p->lon, c.lon) << c.text;
  }
}

// Blanks, one hyphen or one slash between the parts, as briefings write
// them: the same point as the plain label.
TEST(ReadTarget, GridLabelSeparators) {
  const LabelCase cases[] = {
      {"ORD-309B", 41.6875, -87.8125},  {"ORD/309/B", 41.6875, -87.8125},
      {"ord-309-b", 41.6875, -87.8125}, {"ORD / 309 / C", 41.5625, -87.9375},
      {"ORD 309/A", 41.6875, -87.9375}, {"SEA-5", 48.875, -123.875},
      {"ORD309-D", 41.5625, -87.8125},  {"ORD/309", 41.625, -87.875},
  };
  for (const LabelCase& c : cases) {
    const Result<Position> p = ReadTarget(c.text, Joliet());
    ASSERT_TRUE(p.ok()) << c.text << ": " << kalderun::test::ReasonOf(p);
    EXPECT_DOUBLE_EQ(p->lat, c.lat) << c.text;
    EXPECT_DOUBLE_EQ(p->lon, c.lon) << c.text;
  }
}

// MGRS / USNG at every precision, apart or run together, in either case:
// the centre of the square named, with a note giving its size. GARS cells
// likewise at 30', 15' and 5'.
TEST(ReadTarget, MgrsAndGarsGiveTheCentreOfTheSquareNamed) {
  struct SquareCase {
    const char* text;
    const char* square;  // the reference's square, run together
    int precision;       // digits of easting, or GARS precision
    const char* size;    // as the note says it
  };
  const SquareCase mgrs[] = {
      {"16TDM4774236435", "16TDM4774236435", 5, "a square of 1 m"},
      {"16T DM 47742 36435", "16TDM4774236435", 5, "a square of 1 m"},
      {"16T DM 4774 3643", "16TDM47743643", 4, "a square of 10 m"},
      {"16tdm 477 364", "16TDM477364", 3, "a square of 100 m"},
      {"16TDM 4736", "16TDM4736", 2, "a square of 1 km"},
      {"16T DM43", "16TDM43", 1, "a square of 10 km"},
      {"16TDM", "16TDM", 0, "a square of 100 km"},
      {"18S UJ 23480 06470", "18SUJ2348006470", 5, "a square of 1 m"},
      {"4QFJ12345678", "4QFJ12345678", 4, "a square of 10 m"},
      {"33V VE 1 2", "33VVE12", 1, "a square of 10 km"},
  };
  for (const SquareCase& c : mgrs) {
    const Result<Position> p = ReadTarget(c.text, Joliet());
    ASSERT_TRUE(p.ok()) << c.text << ": " << kalderun::test::ReasonOf(p);
    int zone = 0, precision = 0;
    bool north = false;
    double x = 0, y = 0;
    GeographicLib::MGRS::Reverse(c.square, zone, north, x, y, precision, true);
    double lat = 0, lon = 0;
    GeographicLib::UTMUPS::Reverse(zone, north, x, y, lat, lon);
    EXPECT_NEAR(p->lat, lat, 1e-9) << c.text;
    EXPECT_NEAR(p->lon, lon, 1e-9) << c.text;
    EXPECT_EQ(precision, c.precision) << c.text;
    EXPECT_NE(p->note.find(std::string("(MGRS) is ") + c.size + "; the position is its centre"),
              std::string::npos)
        << p->note;
  }
  const SquareCase gars[] = {
      {"185LZ25", "185LZ25", 2, "a 5-minute cell"}, {"185LZ", "185LZ", 0, "a 30-minute cell"},
      {"185LZ2", "185LZ2", 1, "a 15-minute cell"},  {"185lz 2 5", "185LZ25", 2, "a 5-minute cell"},
      {"001AA", "001AA", 0, "a 30-minute cell"},    {"720QZ49", "720QZ49", 2, "a 5-minute cell"},
  };
  for (const SquareCase& c : gars) {
    const Result<Position> p = ReadTarget(c.text, Joliet());
    ASSERT_TRUE(p.ok()) << c.text << ": " << kalderun::test::ReasonOf(p);
    double lat = 0, lon = 0;
    int precision = 0;
    GeographicLib::GARS::Reverse(c.square, lat, lon, precision, true);
    EXPECT_EQ(precision, c.precision) << c.text;
    EXPECT_DOUBLE_EQ(p->lat, lat) << c.text;
    EXPECT_DOUBLE_EQ(p->lon, lon) << c.text;
    EXPECT_TRUE(p->note.starts_with(std::string(c.square) + " (GARS) is " + c.size +
                                    "; the position is its centre"))
        << p->note;
  }
  // 185LZ25: the 5' cell 41°50'-41°55' N, 87°40'-87°35' W.
  const Result<Position> chicago = ReadTarget("185LZ25", Joliet());
  ASSERT_TRUE(chicago.ok()) << kalderun::test::ReasonOf(chicago);
  EXPECT_NEAR(chicago->lat, 41 + 52.5 / 60, 1e-12);
  EXPECT_NEAR(chicago->lon, -(87 + 37.5 / 60), 1e-12);
}

// A square larger than the quarter or cell its centre lies in says so; a
// GARS 15' cell is a grid cell, and answers as the whole cell.
TEST(ReadTarget, SquaresSayWhatTheyReachBeyond) {
  const struct {
    const char* text;
    const char* reach;  // what the note ends with after the centre
    const char* wholeCell;
  } cases[] = {
      {"185LZ", "; it reaches beyond the grid cell named", nullptr},
      {"185LZ2", "", "ORD 278"},
      {"185LZ25", "; it reaches beyond the quarter named", nullptr},  // its centre is the cell's
      {"185LZ21", "", nullptr},                                       // in quarter A
      {"16T DM 4 3", "; it reaches beyond the quarter named", nullptr},
      {"16T DM", "; it reaches beyond the grid cell named", nullptr},
      {"16T DM 4774 3643", "", nullptr},
      {"ZAE3856181304", "", nullptr},  // on no chart
  };
  for (const auto& c : cases) {
    const Result<Position> p = ReadTarget(c.text, Joliet());
    ASSERT_TRUE(p.ok()) << c.text << ": " << kalderun::test::ReasonOf(p);
    EXPECT_TRUE(p->note.ends_with(std::string("the position is its centre") + c.reach))
        << c.text << ": " << p->note;
    EXPECT_EQ(p->label.has_value(), c.wholeCell != nullptr) << c.text;
    if (p->label && c.wholeCell != nullptr) {
      EXPECT_EQ(p->label->label, c.wholeCell);
      EXPECT_EQ(p->label->quarter, 0);
    }
  }
}

TEST(ReadTarget, MgrsAndGarsThatNameNoSquareAreRefusedInTheirOwnTerms) {
  const ErrorCase cases[] = {
      {"61T DM 4774 3643", "MGRS zone 61: the zones are 1 to 60"},
      {"16I DM 4774 3643", "MGRS 16I: the latitude bands are C to X"},
      {"16TDM477423643", "odd number of digits"},
      {"16T DM 4774 364", "as many digits each, 5 at most"},
      {"16T DM 477421 364351", "5 at most"},
      {"16T ZZ 4774 3643", "MGRS 16T ZZ 4774 3643: the 100 km square ZZ is not in grid zone 16T"},
      {"16C DM 4774 3643", "not in grid zone 16C"},
      {"000LZ25", "GARS 000LZ25: the longitude bands are 001 to 720"},
      {"721LZ", "the longitude bands are 001 to 720"},
      {"185IZ", "the latitude bands are AA to QZ, without I and O"},
      {"185RA", "the latitude bands are AA to QZ"},
      {"185LZ5", "the quadrant of a 15' cell is 1 to 4"},
      {"185LZ20", "the keypad number of a 5' cell is 1 to 9"},
      {"185LZ251", "not a position"},
  };
  ExpectRefused(cases);
}

// Every MGRS reference and GARS cell locate prints reads back to a point
// within that square or cell, over the globe: the poles' UPS squares, the
// zones' edges, Norway's and Svalbard's odd zones.
TEST(ReadTarget, PrintedMgrsAndGarsReadBackWithinTheirSquare) {
  int checked = 0;
  for (double lat = -89.95; lat < 90; lat += 0.731) {
    for (double lon = -180; lon < 180; lon += 0.917 * kalderun::test::kSanitizedStride) {
      for (const double at :
           {lon, std::floor(lon / 6) * 6 + 1e-7, std::floor(lon / 6) * 6 - 1e-7}) {
        const std::optional<std::string> mgrs = Mgrs(lat, at);
        ASSERT_TRUE(mgrs.has_value()) << lat << " " << at;
        const Result<Position> p = ReadTarget(*mgrs, Joliet());
        ASSERT_TRUE(p.ok()) << *mgrs << ": " << kalderun::test::ReasonOf(p);
        int zone = 0, precision = 0;
        bool north = false;
        double x0 = 0, y0 = 0;
        GeographicLib::MGRS::Reverse(*mgrs, zone, north, x0, y0, precision, false);
        int zoneAgain = 0;
        bool northAgain = false;
        double x = 0, y = 0;
        GeographicLib::UTMUPS::Forward(p->lat, p->lon, zoneAgain, northAgain, x, y, zone);
        ASSERT_EQ(northAgain, north) << *mgrs;
        EXPECT_TRUE(x0 <= x && x < x0 + 1 && y0 <= y && y < y0 + 1)
            << *mgrs << ": " << x - x0 << " " << y - y0;
      }
      const std::optional<std::string> gars = Gars(lat, lon);
      ASSERT_TRUE(gars.has_value());
      const Result<Position> p = ReadTarget(*gars, Joliet());
      ASSERT_TRUE(p.ok()) << *gars << ": " << kalderun::test::ReasonOf(p);
      EXPECT_EQ(Gars(p->lat, p->lon), gars) << lat << " " << lon;
      ++checked;
    }
  }
  EXPECT_GT(checked, 90000 / kalderun::test::kSanitizedStride);
}

// Every cell and quarter of every chart: its centre lies in that cell and
// quarter, unless an earlier chart in the table covers it (then that chart
// is the one the classic rule names).
TEST(ReadTarget, EveryLabelCentreIsInItsCellAndQuarter) {
  int checked = 0;
  for (std::size_t i = 0; i < kSectionalCharts.size(); ++i) {
    const SectionalChart& chart = kSectionalCharts[i];
    for (int n = 1; n <= chart.columns * chart.rows; ++n) {
      for (const char* quarter : {"", "A", "B", "C", "D"}) {
        const std::string digits = std::to_string(1000 + n).substr(1);
        const std::string label = std::string(chart.ident) + " " + digits + quarter;
        const Result<Position> p = ReadTarget(label, Joliet());
        ASSERT_TRUE(p.ok()) << label << ": " << kalderun::test::ReasonOf(p);
        const std::optional<GridCell> cell = FindCell(p->lat, p->lon);
        ASSERT_TRUE(cell.has_value()) << label;
        if (cell->chart != &chart) {
          EXPECT_LT(cell->chart, &chart) << label;
          continue;
        }
        EXPECT_EQ(cell->location.gridLabel, std::string(chart.ident) + " " + digits) << label;
        // The centre of a cell is the corner of its four quarters: D holds it.
        EXPECT_EQ(cell->quarter, *quarter != 0 ? *quarter : 'D') << label;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 80000);
}

}  // namespace
}  // namespace kalderun::locate
