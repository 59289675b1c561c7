// The answer's parts: legs on the sphere and on WGS84, the classic choice
// of stations, the airports within the radius, cells and quarters, and the
// spatial index against a scan of every point.
#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <cmath>
#include <random>

#include "calc/base.h"
#include "calc/geodesy.h"
#include "locate/locator.h"
#include "locate/point_index.h"
#include "locate_fixtures.h"
#include "support/fixtures.h"
#include "support/ok.h"

namespace kalderun::locate {
namespace {

using test::AddAirport;
using test::SelectAirports;

TEST(Earth, SphereInsideTheClassicRangeIsTheClassicSolverExactly) {
  struct Case {
    double targetLat, targetWest, stationLat, stationWest;
  };
  const Case cases[] = {{40, 90, 41, 91},
                        {41, 91, 40, 90},
                        {40, 90, 41, 90},
                        {40, 90, 40, 91},
                        {40, 90, 40, 89},
                        {40, 90, 40, 90},
                        {41 + 40.0 / 60, 87 + 50.0 / 60, 42, 88}};
  for (const Case& c : cases) {
    const DistanceBearing classic =
        SolveDistanceBearing(c.targetLat, -c.targetWest, c.stationLat, -c.stationWest, 60);
    const Leg leg =
        StationToTarget(EarthModel{}, c.stationLat, -c.stationWest, c.targetLat, -c.targetWest);
    EXPECT_EQ(leg.distance, classic.distance) << c.targetLat << " " << c.targetWest;
    EXPECT_EQ(leg.bearing, std::fmod(classic.bearing, 360.0)) << c.targetLat << " " << c.targetWest;
  }
  // 40 N 90 W from 41 N 91 W: 75.375 NM at 142.42; the airport's way round
  // is the bearing from the target, 323.07.
  const Leg station = StationToTarget(EarthModel{}, 41, -91, 40, -90);
  EXPECT_NEAR(station.distance, 75.375, 1e-3);
  EXPECT_NEAR(station.bearing, 142.42, 1e-2);
  const Leg airport = TargetToAirport(EarthModel{}, 40, -90, 41, -91);
  EXPECT_EQ(airport.distance, station.distance);
  EXPECT_NEAR(airport.bearing, 323.07, 1e-2);
}

// Outside the classic program's range (south, east, across the 180th
// meridian) the sphere's legs are those of the great circle.
TEST(Earth, SphereOutsideTheClassicRangeFollowsTheGreatCircle) {
  const GeographicLib::Geodesic sphere(60 * 1852 * 180 / kPi, 0);
  struct Case {
    double lat1, lon1, lat2, lon2;
  };
  const Case cases[] = {
      {-33.87, 151.21, 41.98, -87.90},   // Sydney to Chicago
      {-33.87, 151.21, -37.81, 144.96},  // both south
      {10, 179.5, 12, -179.5},           // across the 180th meridian
      {-5, -60, 5, -61},                 // across the equator
      {51.47, -0.46, 40.64, -73.78},     // east and west of Greenwich
  };
  for (const Case& c : cases) {
    double s12 = 0, azi1 = 0, azi2 = 0;
    sphere.Inverse(c.lat1, c.lon1, c.lat2, c.lon2, s12, azi1, azi2);
    const Leg leg = StationToTarget(EarthModel{}, c.lat1, c.lon1, c.lat2, c.lon2);
    EXPECT_NEAR(leg.distance, s12 / 1852, 1e-6 * leg.distance) << c.lat1 << " " << c.lon1;
    EXPECT_NEAR(leg.bearing, std::fmod(azi1 + 360, 360.0), 1e-6) << c.lat1 << " " << c.lon1;
  }
}

TEST(Earth, Wgs84LegsInEachUnit) {
  // JFK to LHR on WGS84, GeographicLib's own example: 5551759.400 m,
  // leaving at 51.198882845 degrees.
  for (const Units& units : {kNauticalMiles, kStatuteMiles, kKilometres}) {
    const Leg leg = StationToTarget(EarthModel{units, true}, 40.6, -73.8, 51.6, -0.5);
    EXPECT_NEAR(leg.distance * units.metres, 5551759.400, 1e-3) << units.label;
    EXPECT_NEAR(leg.bearing, 51.198882845, 1e-9);
  }
}

TEST(Earth, WholeBearings) {
  const std::pair<double, int> cases[] = {{0, 360},     {0.4, 360},  {0.5, 1},    {359.4, 359},
                                          {359.5, 360}, {-3.2, 357}, {-0.5, 359}, {721, 1}};
  for (const auto& [degrees, whole] : cases) EXPECT_EQ(WholeBearing(degrees), whole) << degrees;
}

TEST(ChooseStations, ExactDistanceThenEarlierStation) {
  const std::vector<Reach> candidates = {{1, {20.0, 0}}, {5, {14.6, 0}}, {9, {15.0, 0}},
                                         {2, {15.4, 0}}, {7, {14.4, 0}}, {3, {14.6, 0}},
                                         {4, {NAN, 0}}};
  const std::vector<Reach> chosen = ChooseStations(candidates, 4);
  // By the distance printed, not by whole units (14.4, 14.6, 15.0 and 15.4
  // would tie at 15 but for the first); equal distances by data order.
  ASSERT_EQ(chosen.size(), 4u);
  EXPECT_EQ(chosen[0].index, 7u);
  EXPECT_EQ(chosen[1].index, 3u);
  EXPECT_EQ(chosen[2].index, 5u);
  EXPECT_EQ(chosen[3].index, 9u);
  const std::vector<Reach> all = ChooseStations(candidates, 10);
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all.back().index, 4u);  // not a number: last
  EXPECT_TRUE(ChooseStations(candidates, 0).empty());
}

// 1000 random targets over the charts and beyond: the stations named are
// those a sort of every station by its own distance gives, in that order,
// so that the printed distances never go down.
TEST(Locator, StationsInTheOrderOfTheirDistances) {
  const NavigationData data = test::FromDat(kalderun::test::ReadSourceFile("data/VOR.DAT"), "");
  for (bool wgs84 : {false, true}) {
    LocateSettings settings;
    settings.model.wgs84 = wgs84;
    settings.stations = 5;
    const Locator locator(data, settings);
    std::mt19937 random(1642);
    std::uniform_real_distribution<double> lat(20, 52), lon(-130, -60);
    for (int q = 0; q < 1000; ++q) {
      const double tlat = lat(random), tlon = lon(random);
      std::vector<std::pair<double, std::size_t>> every;
      for (std::size_t i = 0; i < data.stations.size(); ++i) {
        const Station& s = data.stations[i];
        every.emplace_back(StationToTarget(settings.model, s.lat, s.lon, tlat, tlon).distance, i);
      }
      std::sort(every.begin(), every.end());
      const Answer answer = kalderun::test::Ok(locator.Locate(tlat, tlon));
      ASSERT_EQ(answer.stations.size(), 5u);
      for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(answer.stations[k].index, every[k].second) << tlat << " " << tlon << " " << k;
        EXPECT_EQ(answer.stations[k].leg.distance, every[k].first) << tlat << " " << tlon;
      }
    }
  }
}

// On the sphere a station on the target's parallel is measured along the
// parallel, a little farther than the great circle: a station just beyond
// it on the great circle, but nearer by the distance printed, is the one
// chosen, and it is found though it is not the nearest on the great circle.
TEST(Locator, ANearerStationBeyondOneOnTheTargetsParallel) {
  NavigationData data;
  Station onParallel;
  onParallel.ident = "PAR";
  onParallel.lat = 40;
  onParallel.lon = -88;  // 2 degrees east of the target: 91.93 NM along the parallel
  Station beyond = onParallel;
  beyond.ident = "GCN";
  beyond.lat = 40.5;
  data.stations = {onParallel, beyond};
  const double alongParallel = StationToTarget(EarthModel{}, 40, -88, 40, -90).distance;
  // Place GCN on a due-north line so that its great circle (its distance
  // here too) falls between the other's great circle and its parallel.
  double low = -89.0, high = -88.0;
  for (int i = 0; i < 100; ++i) {
    const double mid = (low + high) / 2;
    (StationToTarget(EarthModel{}, 40.5, mid, 40, -90).distance < alongParallel - 0.001 ? low
                                                                                        : high) =
        mid;
  }
  data.stations[1].lon = low;
  const double gcn = StationToTarget(EarthModel{}, 40.5, low, 40, -90).distance;
  ASSERT_LT(gcn, alongParallel);
  // PAR is the nearer on the great circle.
  std::vector<std::size_t> nearest;
  const std::vector<double> lats{40, 40.5};
  const std::vector<double> lons{-88, low};
  PointIndex(lats, lons).Nearest(40, -90, 1, nearest);
  ASSERT_EQ(nearest, std::vector<std::size_t>{0});
  LocateSettings settings;
  settings.stations = 1;
  const Locator locator(data, settings);
  const Answer answer = kalderun::test::Ok(locator.Locate(40, -90));
  ASSERT_EQ(answer.stations.size(), 1u);
  EXPECT_EQ(answer.stations[0].record->ident, "GCN");
  EXPECT_EQ(answer.stations[0].leg.distance, gcn);
}

TEST(SelectAirports, WithinTheRadiusNearestFirst) {
  const std::vector<Reach> candidates = {
      {0, {25.0, 0}}, {1, {25.0001, 0}}, {2, {3.0, 0}}, {3, {24.6, 0}}, {4, {3.0, 0}}};
  const std::vector<Reach> all = SelectAirports(candidates, 25, std::nullopt);
  ASSERT_EQ(all.size(), 4u);  // exactly the radius is in, a hair beyond is out
  EXPECT_EQ(all[0].index, 2u);
  EXPECT_EQ(all[1].index, 4u);
  EXPECT_EQ(all[2].index, 3u);
  EXPECT_EQ(all[3].index, 0u);
  EXPECT_EQ(SelectAirports(candidates, 25, 2).size(), 2u);
  EXPECT_EQ(SelectAirports(candidates, 0, std::nullopt).size(), 0u);
  // A distance that is not a number is none within the radius.
  const std::vector<Reach> unmeasured =
      SelectAirports({{0, {std::nan(""), 0}}, {1, {3.0, 0}}}, 25, std::nullopt);
  ASSERT_EQ(unmeasured.size(), 1u);
  EXPECT_EQ(unmeasured[0].index, 1u);
}

struct CellCase {
  double lat, lon;
  const char* label;  // nullptr: no chart
  char quarter;
};

TEST(FindCell, CellsAndQuarters) {
  const CellCase cases[] = {
      {41 + 40.0 / 60, -(87 + 50.0 / 60), "ORD 309", 'B'},
      {41.75, -88, "ORD 309", 'A'},       // the cell's north-west corner
      {41.625, -87.875, "ORD 309", 'D'},  // the centre: the quarters' corner
      {41.7, -87.9, "ORD 309", 'A'},
      {41.7, -87.8, "ORD 309", 'B'},
      {41.55, -87.9, "ORD 309", 'C'},
      {41.55, -87.8, "ORD 309", 'D'},
      {44.5, -117, "SEA 576", 'D'},  // a chart's south-east corner: its last cell
      {46, -117, "SEA 416", 'B'},    // its east edge
      {44.5, -120, "SEA 565", 'C'},  // its south edge, where KLAMATH FALLS begins
      {41, -85, "ORD 416", 'B'},
      {30, -120, nullptr, 0},
      {-33.87, 151.21, nullptr, 0},
  };
  for (const CellCase& c : cases) {
    const std::optional<GridCell> cell = FindCell(c.lat, c.lon);
    if (c.label == nullptr) {
      EXPECT_FALSE(cell.has_value()) << c.lat;
      continue;
    }
    ASSERT_TRUE(cell.has_value()) << c.label;
    EXPECT_EQ(cell->location.gridLabel, c.label);
    EXPECT_EQ(cell->quarter, c.quarter) << c.lat << " " << c.lon;
  }
  const GridCell ord = *FindCell(41.7, -87.9);
  EXPECT_EQ(ord.north, 41.75);
  EXPECT_EQ(ord.south, 41.5);
  EXPECT_EQ(ord.west, -88);
  EXPECT_EQ(ord.east, -87.75);
}

// The index against a scan of every point, for random points and queries
// over the whole globe.
TEST(PointIndex, AgreesWithAScan) {
  std::mt19937 random(12);
  std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180), arc(0, 20);
  std::vector<double> lats, lons;
  for (int i = 0; i < 1500; ++i) {
    lats.push_back(lat(random));
    lons.push_back(lon(random));
  }
  const PointIndex index(lats, lons);
  const GeographicLib::Geodesic unit(1, 0);
  const auto arcTo = [&](double qlat, double qlon, std::size_t i) {
    double a12 = 0, s12 = 0;
    a12 = unit.Inverse(qlat, qlon, lats[i], lons[i], s12);
    return a12;
  };
  std::vector<std::size_t> found;
  for (int q = 0; q < 100; ++q) {
    const double qlat = lat(random), qlon = lon(random), r = arc(random);
    index.Within(qlat, qlon, r, found);
    std::sort(found.begin(), found.end());
    std::vector<std::size_t> scanned;
    for (std::size_t i = 0; i < lats.size(); ++i) {
      if (arcTo(qlat, qlon, i) <= r) scanned.push_back(i);
    }
    EXPECT_EQ(found, scanned) << qlat << " " << qlon << " " << r;

    index.Nearest(qlat, qlon, 3, found);
    ASSERT_EQ(found.size(), 3u);
    std::vector<std::size_t> order(lats.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::partial_sort(
        order.begin(), order.begin() + 3, order.end(),
        [&](std::size_t a, std::size_t b) { return arcTo(qlat, qlon, a) < arcTo(qlat, qlon, b); });
    EXPECT_EQ(found, std::vector<std::size_t>(order.begin(), order.begin() + 3));
  }
  PointIndex empty({}, {});
  empty.Nearest(0, 0, 3, found);
  EXPECT_TRUE(found.empty());
}

// The strip index against a scan of every point: everything within the
// arc is found, whatever else is, for random points and queries over the
// whole globe (the poles, the 180th meridian) and for the arcs the
// airports' radii give; points off the globe are always given.
TEST(StripIndex, FindsAllAScanFinds) {
  std::mt19937 random(13);
  std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180), arc(0, 30);
  std::vector<double> lats, lons;
  for (int i = 0; i < 3000; ++i) {
    lats.push_back(lat(random));
    lons.push_back(lon(random));
  }
  // On the poles, on the 180th meridian either way, a longitude written
  // beyond it, and positions that are none.
  lats.insert(lats.end(), {90, -90, 10, 10, 10, 95, std::nan(""), 0});
  lons.insert(lons.end(), {0, 45, 180, -180, 181, 0, 0, INFINITY});
  const StripIndex index(lats, lons);
  const GeographicLib::Geodesic unit(1, 0);
  std::vector<std::size_t> found;
  std::size_t wanted = 0;
  for (int q = 0; q < 300; ++q) {
    double qlat = lat(random), qlon = lon(random);
    if (q % 10 == 0) qlat = q % 20 == 0 ? 89.9 : -89.7;
    if (q % 10 == 1) qlon = q % 20 == 1 ? 179.95 : -179.99;
    const double r = q % 3 == 0 ? 0.42 : arc(random);
    index.Within(qlat, qlon, r, found);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end()) << "given twice";
    for (std::size_t i = 0; i < lats.size(); ++i) {
      double s12 = 0;
      const bool off = !(std::fabs(lats[i]) <= 90) || !std::isfinite(lons[i]);
      if (!off && unit.Inverse(qlat, qlon, lats[i], lons[i], s12) > r) continue;
      ++wanted;
      EXPECT_TRUE(std::binary_search(found.begin(), found.end(), i))
          << qlat << " " << qlon << " " << r << ": " << lats[i] << " " << lons[i];
    }
  }
  EXPECT_GT(wanted, 3000u);
  StripIndex({}, {}).Within(0, 0, 1, found);
  EXPECT_TRUE(found.empty());
}

// The located stations and airports are those a scan of every record with
// the classic rules gives.
TEST(Locator, AgreesWithAScanOfEveryRecord) {
  const NavigationData data = test::FromDat(kalderun::test::ReadSourceFile("data/VOR.DAT"),
                                            kalderun::test::ReadSourceFile("data/AIRPORT.DAT"));
  for (bool wgs84 : {false, true}) {
    LocateSettings settings;
    settings.model = EarthModel{kKilometres, wgs84};
    settings.radius = 30;
    settings.stations = 4;
    const Locator locator(data, settings);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lat(24, 50), lon(-125, -66);
    for (int q = 0; q < 40; ++q) {
      const double tlat = lat(random), tlon = lon(random);
      const Answer answer = kalderun::test::Ok(locator.Locate(tlat, tlon));
      std::vector<Reach> stations, airports;
      for (std::size_t i = 0; i < data.stations.size(); ++i) {
        const Station& s = data.stations[i];
        stations.push_back({i, StationToTarget(settings.model, s.lat, s.lon, tlat, tlon)});
      }
      for (std::size_t i = 0; i < data.AirportCount(); ++i) {
        const Airport& a = data.AirportAt(i);
        airports.push_back({i, TargetToAirport(settings.model, tlat, tlon, a.lat, a.lon)});
      }
      const std::vector<Reach> wantStations = ChooseStations(stations, 4);
      const std::vector<Reach> wantAirports = SelectAirports(airports, 30, std::nullopt);
      ASSERT_EQ(answer.stations.size(), wantStations.size());
      for (std::size_t k = 0; k < wantStations.size(); ++k) {
        EXPECT_EQ(answer.stations[k].index, wantStations[k].index) << tlat << " " << tlon;
      }
      ASSERT_EQ(answer.airports.size(), wantAirports.size()) << tlat << " " << tlon;
      for (std::size_t k = 0; k < wantAirports.size(); ++k) {
        EXPECT_EQ(answer.airports[k].index, wantAirports[k].index) << tlat << " " << tlon;
      }
    }
  }
}

// Airports due north and south of a low-latitude target, just within and
// just beyond the radius on the earth in use: on WGS84 a degree of latitude
// there is shorter than the sphere's 60 NM, so the sphere's bound on the
// latitude would drop the ones within.
TEST(Locator, AirportsDueNorthAndSouthAtTheRadius) {
  const GeographicLib::Geodesic sphere(60 * 1852 * 180 / kPi, 0);
  const double radius = 25, lat = 25, lon = -81;
  for (bool wgs84 : {false, true}) {
    SCOPED_TRACE(wgs84 ? "wgs84" : "sphere");
    const GeographicLib::Geodesic& earth = wgs84 ? GeographicLib::Geodesic::WGS84() : sphere;
    NavigationData data;
    for (const auto& [ident, share] : {std::pair{"IN", 0.999}, std::pair{"OUT", 1.001}}) {
      for (const double course : {0.0, 180.0}) {
        double alat = 0, alon = 0;
        earth.Direct(lat, lon, course, share * radius * 1852, alat, alon);
        AddAirport(data, {ident, ident, {}, {}, {}, alat, alon});
      }
    }
    LocateSettings settings;
    settings.model.wgs84 = wgs84;
    settings.radius = radius;
    const Locator locator(data, settings);
    // The first target by a pass over the latitudes, the second by the index.
    for (int pass = 0; pass < 2; ++pass) {
      const Answer answer = kalderun::test::Ok(locator.Locate(lat, lon));
      ASSERT_EQ(answer.airports.size(), 2u) << pass;
      for (const NamedAirport& a : answer.airports) {
        EXPECT_EQ(a.record->ident, "IN");
        EXPECT_NEAR(a.leg.distance, 0.999 * radius, 1e-6);
      }
    }
  }
}

// The first target's airports come from a pass over the latitudes, the
// later ones' from the index: the same airports, figures and order, over
// the globe (poles, the 180th meridian) and on either earth.
TEST(Locator, FirstTargetAnsweredAsTheLaterOnes) {
  NavigationData data = test::FromDat(kalderun::test::ReadSourceFile("data/VOR.DAT"),
                                      kalderun::test::ReadSourceFile("data/AIRPORT.DAT"));
  std::mt19937 random(17);
  std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180);
  for (int i = 0; i < 3000; ++i)
    AddAirport(data, {"G", "GLOBE", {}, {}, {}, lat(random), lon(random)});
  for (double edge : {-180.0, 180.0}) AddAirport(data, {"E", "EDGE", {}, {}, {}, 10, edge});
  AddAirport(data, {"N", "POLE", {}, {}, {}, 90, 0});
  std::vector<std::pair<double, double>> targets = {
      {89.9, 10}, {-89.9, -170}, {10, 179.9}, {10, -179.9}, {41.7, -87.8}};
  for (int q = 0; q < 30; ++q) targets.emplace_back(lat(random), lon(random));
  for (bool wgs84 : {false, true}) {
    LocateSettings settings;
    settings.model = EarthModel{kKilometres, wgs84};
    settings.radius = 600;
    const Locator warmed(data, settings);
    ASSERT_TRUE(warmed.Locate(0, 0));  // from now on through the index
    std::size_t listed = 0;
    for (const auto& [tlat, tlon] : targets) {
      const Answer first = kalderun::test::Ok(Locator(data, settings).Locate(tlat, tlon));
      const Answer later = kalderun::test::Ok(warmed.Locate(tlat, tlon));
      ASSERT_EQ(first.airports.size(), later.airports.size()) << tlat << " " << tlon;
      for (std::size_t k = 0; k < later.airports.size(); ++k) {
        EXPECT_EQ(first.airports[k].index, later.airports[k].index) << tlat << " " << tlon;
        EXPECT_EQ(first.airports[k].leg.distance, later.airports[k].leg.distance);
        EXPECT_EQ(first.airports[k].leg.bearing, later.airports[k].leg.bearing);
      }
      listed += later.airports.size();
    }
    EXPECT_GT(listed, 300u) << wgs84;
  }
}

}  // namespace
}  // namespace kalderun::locate
