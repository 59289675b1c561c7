// The pure side of the reports: which VOR stations, which airports, and the
// text of their lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "calc/choice.h"
#include "calc/geodesy.h"
#include "support/fixtures.h"

namespace kalderun {
namespace {

using test::StationAt;

std::vector<VorStation> Stations(const std::vector<StationAt>& list) {
  return test::StationsAt(list);
}

std::vector<std::size_t> Slots(const std::vector<StationChoice>& choices) {
  std::vector<std::size_t> slots;
  for (const StationChoice& c : choices) slots.push_back(c.slot);
  return slots;
}

std::vector<std::uint16_t> Distances(const std::vector<StationChoice>& choices) {
  std::vector<std::uint16_t> distances;
  for (const StationChoice& c : choices) distances.push_back(c.distance);
  return distances;
}

constexpr Real kTargetLat = 40;
constexpr Real kTargetLon = -90;

TEST(NearestStations, NearestThreeInOrderOfDistance) {
  // On the target's meridian, so the distances are plain: 60 NM a degree.
  const std::vector<VorStation> stations = Stations({{"FAR", 43, -90},
                                                     {"D120", 42, -90},
                                                     {"D30", 39.5, -90},
                                                     {"D90", 41.5, -90},
                                                     {"D60", 41, -90}});
  const std::vector<StationChoice> choices = NearestStations(stations, kTargetLat, kTargetLon, 60);
  EXPECT_EQ(Slots(choices), (std::vector<std::size_t>{3, 5, 4}));
  EXPECT_EQ(Distances(choices), (std::vector<std::uint16_t>{30, 60, 90}));
  // Asked for all of them: every station's rounded distance and the bearing
  // of the target from it (all north of it but D30).
  const std::vector<StationChoice> all = NearestStations(stations, kTargetLat, kTargetLon, 60, 5);
  EXPECT_EQ(Slots(all), (std::vector<std::size_t>{3, 5, 4, 2, 1}));
  EXPECT_EQ(Distances(all), (std::vector<std::uint16_t>{30, 60, 90, 120, 180}));
  EXPECT_EQ(all[4].bearing, 180);
  EXPECT_EQ(all[0].bearing, 0);
  EXPECT_EQ(all[4].exactDistance, 180);
}

TEST(NearestStations, EqualRoundedDistancesKeepFileOrder) {
  // 60.3 and 59.8 NM both show as 60: the earlier slot wins although the
  // later one is nearer in fact.
  const std::vector<VorStation> stations =
      Stations({{"FAR", 42, -90}, {"A", 40 + 60.3 / 60, -90}, {"B", 40 - 59.8 / 60, -90}});
  const std::vector<StationChoice> choices = NearestStations(stations, kTargetLat, kTargetLon, 60);
  EXPECT_EQ(Slots(choices), (std::vector<std::size_t>{2, 3, 1}));
  EXPECT_EQ(choices[0].distance, 60);
  EXPECT_EQ(choices[1].distance, 60);
}

TEST(NearestStations, EveryStationRecomputedForEachTarget) {
  const std::vector<VorStation> stations =
      Stations({{"A", 41, -90}, {"B", 45, -90}, {"C", 46, -90}, {"D", 35, -90}});
  // B and D are both 300 NM away: the earlier one comes first.
  EXPECT_EQ(Slots(NearestStations(stations, kTargetLat, kTargetLon, 60)),
            (std::vector<std::size_t>{1, 2, 4}));
  const std::vector<StationChoice> choices = NearestStations(stations, 41.5, -90, 60, 4);
  EXPECT_EQ(Slots(choices), (std::vector<std::size_t>{1, 2, 3, 4}));
  EXPECT_EQ(choices[0].distance, 30);
  EXPECT_EQ(choices[3].distance, 390);
}

TEST(NearestStations, FewerThanThreeStationsEachShownOnce) {
  struct Case {
    std::vector<StationAt> stations;
    std::vector<std::size_t> slots;
  };
  const Case cases[] = {
      {{{"FAR", 42, -90}, {"NEAR", 41, -90}}, {2, 1}},
      {{{"ONLY", 41, -90}}, {1}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<StationChoice> choices =
        NearestStations(Stations(c.stations), kTargetLat, kTargetLon, 60);
    EXPECT_EQ(Slots(choices), c.slots) << c.stations.size() << " stations";
  }
}

// Stations 10 000 units or more away are told apart from the ones reported
// (a station is never reported twice while another is left out).
TEST(NearestStations, FarStationsEachShownOnce) {
  // 111 km, then about 10 001 and 10 086 km in kilometres.
  const std::vector<VorStation> stations =
      Stations({{"NEAR", 41, -90}, {"FAR", 0, 0}, {"FARTHER", 0, -181}});
  const std::vector<StationChoice> choices =
      NearestStations(stations, kTargetLat, kTargetLon, 111.125);
  EXPECT_EQ(Slots(choices), (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_EQ(Distances(choices), (std::vector<std::uint16_t>{111, 10001, 10086}));
}

// The index only spares solutions: over random tables, with stations at
// the target's latitude or a hair from it, outside the usual range, on a
// circle round the target (ties) and with units too large for the bound,
// it chooses the same stations with the same figures as solving them all.
TEST(NearestStations, IndexChoosesAsSolvingEveryStation) {
  test::UniformReals uniform(99);
  for (int t = 0; t < 300; ++t) {
    const Real lat = uniform(24, 50);
    const Real lon = -uniform(66, 125);
    std::vector<VorStation> stations;
    const int size = t % 7 == 0 ? 3 : 400;
    for (int i = 0; i < size; ++i) {
      VorStation s{"", "S", uniform(24, 50), -uniform(66, 125)};
      switch (i % 16) {
        case 1:
          s.lat = lat;
          break;  // same parallel
        case 2:
          s.lat = lat + 1e-12;
          break;  // the solution is poor here
        case 3:
          s.lat = lat + uniform(-1e-3, 1e-3);
          break;
        case 4:
          s.lon = lon;
          break;  // same meridian
        case 5:
          s.lat = uniform(-30, 120);
          s.lon = -uniform(-200, 400);
          break;
        case 6:
          s.lat = lat + 0.4 * std::cos(i);
          s.lon = lon + 0.4 * std::sin(i);
          break;
        case 7:
          s.lat = lat;
          s.lon = lon;
          break;  // the target itself
        default:
          break;
      }
      stations.push_back(s);
    }
    const StationIndex index(stations);
    for (Real k : {60.0, 69.05, 111.125, 500.0}) {
      for (std::size_t count : {0u, 1u, 3u, 10u}) {
        const std::vector<StationChoice> all = NearestStations(stations, lat, lon, k, count);
        const std::vector<StationChoice> indexed = NearestStations(index, lat, lon, k, count);
        ASSERT_EQ(indexed.size(), all.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
          ASSERT_EQ(indexed[i].slot, all[i].slot) << t << " " << k << " " << count << " " << i;
          ASSERT_EQ(indexed[i].distance, all[i].distance);
          ASSERT_EQ(indexed[i].bearing, all[i].bearing);
        }
      }
    }
  }
}

// Where the solution's distance is far below the true one (latitudes equal
// but for rounding), and where a unit is so large that rounded distances
// wrap at 16 bits, the index must still choose as solving every station
// does: those stations are always solved.
TEST(NearestStations, IndexKeepsTheOddCasesOfTheSolution) {
  struct Case {
    const char* what;
    Real lat, lon, unitsPerDegree;
    std::vector<StationAt> stations;  // the odd one last
    std::size_t firstSlot;            // the odd one is chosen first
  };
  const Case cases[] = {
      {"latitudes equal but for rounding",
       2.2538250921103167,
       -48.815716362551051,
       60,
       {{"A", 39.25, -48.815716362551051},
        {"B", 40.25, -48.815716362551051},
        {"C", 41.25, -48.815716362551051},
        {"ODD", 2.2538250921102918, -8.3946842993060677}},
       4},
      {"distances past 16 bits",
       0.5,
       -10,
       1000,
       {{"A", 3.5, -10}, {"B", 4.5, -10}, {"C", 5.5, -10}, {"ODD", 67.5, -10}},
       4},
  };
  for (const Case& c : cases) {
    const std::vector<VorStation> stations = Stations(c.stations);
    const std::vector<StationChoice> all =
        NearestStations(stations, c.lat, c.lon, c.unitsPerDegree);
    ASSERT_EQ(all.size(), 3u) << c.what;
    EXPECT_EQ(all[0].slot, c.firstSlot) << c.what;
    const std::vector<StationChoice> indexed =
        NearestStations(StationIndex(stations), c.lat, c.lon, c.unitsPerDegree);
    EXPECT_EQ(Slots(indexed), Slots(all)) << c.what;
    EXPECT_EQ(Distances(indexed), Distances(all)) << c.what;
  }
}

TEST(VorReportLine, Formats) {
  struct Case {
    std::uint16_t distance;
    std::uint16_t bearing;
    const char* unit;
    const char* want;
  };
  const Case cases[] = {
      {75, 142, "NM", "75 NM @ 142 Deg from NAME VOR"},
      {124, 90, "KM", "124 KM @  90 Deg from NAME VOR"},
      {7, 45, "KM", " 7 KM @  45 Deg from NAME VOR"},
      {0, 0, "SM", " 0 SM @   0 Deg from NAME VOR"},
      {12345, 360, "KM", "12345 KM @ 360 Deg from NAME VOR"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VorReportLine(c.distance, c.bearing, "NAME", c.unit), c.want);
  }
}

TEST(VorReportLine, RoundedFromTheSolution) {
  struct Case {
    const char* what;
    Real unitsPerDegree;
    const char* unit;
    StationAt station;
    const char* want;
  };
  const Case cases[] = {
      // 75.375 NM, 142.42 degrees.
      {"general case", 60, "NM", {"ALPHA", 41, -91}, "75 NM @ 142 Deg from ALPHA VOR"},
      {"124.3 km",
       111.125,
       "KM",
       {"K124", 40 + 124.3 / 111.125, -90},
       "124 KM @ 180 Deg from K124 VOR"},
      {"7.4 km", 111.125, "KM", {"K7", 40 - 7.4 / 111.125, -90}, " 7 KM @   0 Deg from K7 VOR"},
      // The target lies a little west of due north: 359.6 degrees.
      {"bearing 360", 60, "NM", {"NORTH", 39, -89.99}, "60 NM @ 360 Deg from NORTH VOR"},
  };
  for (const Case& c : cases) {
    const std::vector<VorStation> stations = Stations({c.station});
    const std::vector<StationChoice> choices =
        NearestStations(stations, kTargetLat, kTargetLon, c.unitsPerDegree);
    ASSERT_EQ(choices.size(), 1u) << c.what;
    ASSERT_EQ(choices[0].slot, 1u) << c.what;
    EXPECT_EQ(VorReportLine(choices[0].distance, choices[0].bearing, stations[0].name, c.unit),
              c.want)
        << c.what;
  }
}

// The choice does not depend on the order the stations are offered in: a
// front end may offer them as its index finds them. Many stations share a
// rounded distance here (a ring round the target), so the slot decides.
TEST(NearestStationChoice, AnyOrderChoosesAsFileOrder) {
  test::UniformReals uniform(31);
  std::mt19937 shuffle(5);
  for (int t = 0; t < 200; ++t) {
    std::vector<VorStation> stations;
    for (int i = 0; i < 60; ++i) {
      const Real angle = uniform(0, 6.28);
      const Real reach = i % 2 == 0 ? 0.5 : uniform(0.2, 3);
      stations.push_back(
          {"", "S", kTargetLat + reach * std::cos(angle), kTargetLon + reach * std::sin(angle)});
    }
    for (std::size_t count : {1u, 3u, 25u, 100u}) {
      const std::vector<StationChoice> inOrder =
          NearestStations(stations, kTargetLat, kTargetLon, 60, count);
      std::vector<std::size_t> order(stations.size());
      for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
      std::shuffle(order.begin(), order.end(), shuffle);
      NearestStationChoice choice(count);
      for (std::size_t k : order) {
        choice.Offer(k + 1, SolveDistanceBearing(kTargetLat, kTargetLon, stations[k].lat,
                                                 stations[k].lon, 60));
      }
      const std::vector<StationChoice> shuffled = choice.Take();
      ASSERT_EQ(Slots(shuffled), Slots(inOrder)) << t << " " << count;
      ASSERT_EQ(Distances(shuffled), Distances(inOrder));
    }
  }
}

// The rule measures only what the latitude bound leaves, and lists by the
// measured distance; without a bound every candidate is measured.
TEST(AirportsWithinRadius, BoundSparesMeasuringOnly) {
  // Entry k lies k tenths of a degree north of the target; the measure
  // says 6 NM a tenth, or 1 NM for entry 3 (an earth where it is nearer).
  const std::vector<Real> lat = {40.0, 40.1, 40.2, 40.3, 40.4, 40.5};
  const std::vector<std::size_t> candidates = {5, 0, 3, 1, 4, 2};
  std::vector<std::size_t> measured;
  const MeasureAirport measure = [&](std::size_t k) {
    measured.push_back(k);
    return DistanceBearing{k == 3 ? 1.0 : 6.0 * static_cast<Real>(k), 90};
  };
  const auto entries = [](const std::vector<AirportHit>& hits) {
    std::vector<std::size_t> out;
    for (const AirportHit& h : hits) out.push_back(h.entry);
    return out;
  };
  // 60 NM a degree of latitude: entries 3, 4 and 5 lie beyond 12.5 NM unmeasured.
  std::vector<AirportHit> hits = AirportsWithinRadius(candidates, {40, 12.5, 60, lat}, measure);
  EXPECT_EQ(entries(hits), (std::vector<std::size_t>{0, 1, 2}));  // candidates' order
  EXPECT_EQ(measured, (std::vector<std::size_t>{0, 1, 2}));
  measured.clear();
  hits = AirportsWithinRadius(candidates, {40, 12.5, 0, {}}, measure);
  EXPECT_EQ(entries(hits), (std::vector<std::size_t>{0, 3, 1, 2}));
  EXPECT_EQ(measured, candidates);
}

TEST(NearestFirst, DistanceThenEntryNotANumberLast) {
  const Real nan = std::nan("");
  const std::vector<AirportHit> hits = {{7, 3.0, 0}, {2, nan, 0}, {4, 1.5, 0}, {1, 3.0, 0},
                                        {0, nan, 0}, {9, 0.0, 0}, {3, 3.0, 0}};
  struct Case {
    std::optional<std::size_t> most;
    std::vector<std::size_t> want;
  };
  const Case cases[] = {
      {std::nullopt, {9, 4, 1, 3, 7, 0, 2}}, {3, {9, 4, 1}}, {0, {}}, {100, {9, 4, 1, 3, 7, 0, 2}}};
  for (const Case& c : cases) {
    std::vector<AirportHit> ordered = hits;
    NearestFirst(ordered, c.most);
    std::vector<std::size_t> entries;
    for (const AirportHit& h : ordered) entries.push_back(h.entry);
    EXPECT_EQ(entries, c.want) << (c.most ? *c.most : 999);
  }
}

TEST(AirportWithinRadius, RadiusEdges) {
  struct Case {
    const char* what;
    Real lat;
    Real lon;
    std::uint16_t radius;
    bool listed;
  };
  // Target 40 N 90 W, nautical miles. 0.5 degree is exactly 30 NM.
  const Case cases[] = {
      {"exactly at the radius, on the meridian", 40.5, -90, 30, true},
      {"just beyond it", 40.5 + 1e-9, -90, 30, false},
      {"exactly at the radius, south", 39.5, -90, 30, true},
      {"24.6 within 25", 40.41, -90, 25, true},
      {"25.2 beyond 25", 40.42, -90, 25, false},
      {"radius 0, the exact position", 40, -90, 0, true},
      {"radius 0, a hair east", 40, -(90 - 1e-9), 0, false},
      {"radius 0, a hair north", 40 + 1e-9, -90, 0, false},
      {"same parallel, within", 40, -90.5, 25, true},  // 22.98 NM
      {"diagonal, beyond", 40.3, -90.4, 25, false},    // latitude passes, distance 25.6
  };
  for (const Case& c : cases) {
    const std::optional<Real> d = AirportWithinRadius(40, -90, c.lat, c.lon, 60, c.radius);
    EXPECT_EQ(d.has_value(), c.listed) << c.what;
    if (d) {
      EXPECT_LE(*d, c.radius) << c.what;
    }
  }
  const std::optional<Real> d = AirportWithinRadius(40, -90, 40.41, -90, 60, 25);
  ASSERT_TRUE(d);
  EXPECT_EQ(AirportReportLine(*d, "NM", "FIELD", "PLACE"), "25 NM   FIELD -- PLACE");
}

TEST(AirportWithinRadius, LargestRadiusListsEverything) {
  // A radius of 65531 (-5 on the command line) is beyond any distance on
  // the sphere, in any unit.
  for (Real lat = 0; lat < 90; lat += 7.5) {
    for (Real lon = 0; lon < 181; lon += 15) {
      const std::optional<Real> d = AirportWithinRadius(45, -100, lat, -lon, 111.125, 65531);
      ASSERT_TRUE(d) << lat << " " << lon;
    }
  }
  const std::optional<Real> far = AirportWithinRadius(45, -100, 0, 0, 111.125, 65531);
  ASSERT_TRUE(far);
  EXPECT_GT(*far, 9999);
  EXPECT_EQ(AirportReportLine(*far, "KM", "A", "B").find(' '), 5u);  // shown whole
}

TEST(AirportWithinRadius, LatitudeFilterAgreesWithTheSolution) {
  // The filter may only spare solutions: over a grid around the target the
  // answer must be the solver's own.
  int filtered = 0;
  int listed = 0;
  int outside = 0;
  for (Real k : {60.0, 69.05, 111.125}) {
    for (int radiusValue : {0, 1, 25, 60, 99}) {
      const auto radius = static_cast<std::uint16_t>(radiusValue);
      for (Real target : {0.0, 25.0, 47.25, 70.0}) {
        const Real span = (radius + 10) / k;
        for (int i = -40; i <= 40; ++i) {
          const Real lat = target + span * i / 40;
          if (lat < 0 || lat >= 90) continue;
          for (int j = -40; j <= 40; ++j) {
            const Real lon = -(100 + span * 2 * j / 40);
            const Real solved = SolveDistanceBearing(target, -100, lat, lon, k).distance;
            const std::optional<Real> d = AirportWithinRadius(target, -100, lat, lon, k, radius);
            const bool within = solved <= radius;
            ASSERT_EQ(d.has_value(), within)
                << "K " << k << " radius " << radius << " target " << target << " point " << lat
                << " " << lon << " solved " << solved;
            if (d) {
              EXPECT_EQ(*d, solved);
              ++listed;
            } else {
              ++outside;
              if (std::abs(lat - target) * k > radius) ++filtered;
            }
          }
        }
      }
    }
  }
  // The grid holds points of every kind: listed, spared by the filter, and
  // past the radius although their latitude passes.
  EXPECT_GT(listed, 1000);
  EXPECT_GT(filtered, 1000);
  EXPECT_GT(outside - filtered, 1000);
}

// The latitude index only spares work: over random tables, with airports
// placed on the very edge of the latitude filter and latitudes that are no
// numbers or infinite, it finds the same airports, in the same order, with
// the same figures as looking at every airport.
TEST(AirportsWithinRadius, IndexGivesTheSameAsLookingAtEveryAirport) {
  test::UniformReals uniform(4242);
  std::vector<Real> baseLat;
  std::vector<Real> baseLon;
  for (int i = 0; i < 2000; ++i) {
    baseLat.push_back(uniform(24, 50));
    baseLon.push_back(-uniform(66, 125));
  }
  std::size_t listed = 0;
  for (int t = 0; t < 100; ++t) {
    const Real targetLat = uniform(24, 50);
    const Real targetLon = -uniform(66, 125);
    for (Real k : {60.0, 69.05, 111.125}) {
      for (Real radius : {0.0, 1.0, 25.0, 99.0, 65531.0}) {
        std::vector<Real> lat = baseLat;
        std::vector<Real> lon = baseLon;
        for (Real edge : {targetLat + radius / k, targetLat - radius / k}) {
          for (Real at : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, 100.0)}) {
            lat.push_back(at);
            lon.push_back(targetLon);
          }
        }
        lat.insert(lat.end(), {targetLat, std::nan(""), INFINITY, -INFINITY});
        lon.insert(lon.end(), {targetLon, targetLon, targetLon, targetLon});
        const std::vector<AirportHit> all =
            AirportsWithinRadius(lat, lon, targetLat, targetLon, k, radius);
        // By latitude alone, and by the straight-line bound as well.
        for (const LatitudeIndex& index : {LatitudeIndex(lat), LatitudeIndex(lat, lon)}) {
          const std::vector<AirportHit> banded =
              AirportsWithinRadius(lat, lon, index, targetLat, targetLon, k, radius);
          ASSERT_EQ(banded.size(), all.size()) << targetLat << " " << k << " " << radius;
          for (std::size_t i = 0; i < all.size(); ++i) {
            ASSERT_EQ(banded[i].entry, all[i].entry);
            ASSERT_TRUE(banded[i].distance == all[i].distance ||
                        (std::isnan(banded[i].distance) && std::isnan(all[i].distance)));
            ASSERT_TRUE(banded[i].bearing == all[i].bearing ||
                        (std::isnan(banded[i].bearing) && std::isnan(all[i].bearing)));
          }
        }
        listed += all.size();
      }
    }
  }
  EXPECT_GT(listed, 100000u);  // the big radius lists every airport
}

TEST(AirportReportLine, Formats) {
  struct Case {
    Real distance;
    const char* unit;
    const char* text1;
    const char* text2;
    const char* want;
  };
  const Case cases[] = {
      {24.6, "NM", "FIELD ONE", "PLACE", "25 NM   FIELD ONE -- PLACE"},
      {7.4, "KM", "A", "B", " 7 KM   A -- B"},
      {2.5, "SM", "A", "B", " 3 SM   A -- B"},  // half away from zero
      {0, "NM", "A", "B", " 0 NM   A -- B"},
      {6123.7, "KM", "A", "B", "6124 KM   A -- B"},
      {12, "NM", "", "", "12 NM    -- "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AirportReportLine(c.distance, c.unit, c.text1, c.text2), c.want) << c.distance;
  }
}

}  // namespace
}  // namespace kalderun
