#include "locate/earth.h"

#include <GeographicLib/Ellipsoid.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <cmath>

#include "calc/base.h"
#include "calc/geodesy.h"

namespace kalderun::locate {

namespace {

constexpr double kMetresPerNauticalMile = kNauticalMiles.metres;

// The classic solver was built for the northern hemisphere within half a
// turn of longitude. Outside that the pair is brought into its range first:
// the target's longitude is moved by a whole turn so that the two lie less
// than 180 degrees apart, and a pair south of the equator on average is
// mirrored to the north (distance kept, bearing b becoming 180 - b). Inside
// the classic range nothing changes.
Leg ClassicSolve(double targetLat, double targetLon, double stationLat, double stationLon,
                 double unitsPerDegree) {
  if (targetLon - stationLon > 180) targetLon -= 360;
  if (targetLon - stationLon < -180) targetLon += 360;
  const bool mirrored = targetLat + stationLat < 0;
  if (mirrored) {
    targetLat = -targetLat;
    stationLat = -stationLat;
  }
  const DistanceBearing db =
      SolveDistanceBearing(targetLat, targetLon, stationLat, stationLon, unitsPerDegree);
  double bearing = mirrored ? 180 - db.bearing : db.bearing;
  bearing = std::fmod(bearing, 360.0);
  if (bearing < 0) bearing += 360;
  return Leg{db.distance, bearing};
}

double Normalised(double azimuth) {
  double b = std::fmod(azimuth, 360.0);
  if (b < 0) b += 360;
  return b;
}

const GeographicLib::Geodesic& Sphere() {
  // Radius such that one degree of arc is 60 nautical miles.
  static const GeographicLib::Geodesic kSphere(
      kNauticalMiles.unitsPerDegree * kMetresPerNauticalMile * 180 / kPi, 0);
  return kSphere;
}

// WGS84 by GeographicLib's geodesics; a box's area by the authalic
// latitudes, exact on the ellipsoid.
class Wgs84Measure final : public EarthMeasure {
 public:
  explicit Wgs84Measure(double metres) : metres_(metres) {}
  GeoLeg Inverse(GeoPoint from, GeoPoint to) const override {
    double s12 = 0, azi1 = 0, azi2 = 0;
    GeographicLib::Geodesic::WGS84().Inverse(from.lat, from.lon, to.lat, to.lon, s12, azi1, azi2);
    return GeoLeg{s12 / metres_, s12 > 0 ? WrapCourse(azi1) : 0};
  }
  GeoPoint Direct(GeoPoint from, double course, double distance) const override {
    GeoPoint to;
    GeographicLib::Geodesic::WGS84().Direct(from.lat, from.lon, course, distance * metres_, to.lat,
                                            to.lon);
    to.lon = WrapLongitude(to.lon);
    return to;
  }
  double ParallelUnitsPerDegree(double lat) const override {
    return GeographicLib::Ellipsoid::WGS84().CircleRadius(lat) * kPi / 180 / metres_;
  }
  double BoxArea(double north, double south, double west, double east) const override {
    const GeographicLib::Ellipsoid& e = GeographicLib::Ellipsoid::WGS84();
    const double rad = kPi / 180;
    const double sinN = std::sin(e.AuthalicLatitude(north) * rad);
    const double sinS = std::sin(e.AuthalicLatitude(south) * rad);
    // The whole surface is 4 pi R^2 of the authalic sphere.
    return e.Area() / (4 * kPi) * (east - west) * rad * (sinN - sinS) / (metres_ * metres_);
  }
  double UnitsPerNauticalMile() const override { return kMetresPerNauticalMile / metres_; }

 private:
  double metres_;
};

}  // namespace

std::unique_ptr<EarthMeasure> MeasureOf(const EarthModel& model) {
  if (model.wgs84) return std::make_unique<Wgs84Measure>(model.units.metres);
  return std::make_unique<SphereMeasure>(model.units.unitsPerDegree);
}

Leg StationToTarget(const EarthModel& model, double stationLat, double stationLon, double targetLat,
                    double targetLon) {
  if (!model.wgs84) {
    return ClassicSolve(targetLat, targetLon, stationLat, stationLon, model.units.unitsPerDegree);
  }
  double s12 = 0, azi1 = 0, azi2 = 0;
  GeographicLib::Geodesic::WGS84().Inverse(stationLat, stationLon, targetLat, targetLon, s12, azi1,
                                           azi2);
  return Leg{s12 / model.units.metres, Normalised(azi1)};
}

Leg TargetToAirport(const EarthModel& model, double targetLat, double targetLon, double airportLat,
                    double airportLon) {
  if (!model.wgs84) {
    // The distance exactly as the airport report solves it (target first);
    // the bearing from the solution seen from the airport's side.
    const double k = model.units.unitsPerDegree;
    if (std::fabs(targetLon - airportLon) > 180) {
      // ClassicSolve moves a different longitude of each order by a turn.
      return Leg{ClassicSolve(targetLat, targetLon, airportLat, airportLon, k).distance,
                 ClassicSolve(airportLat, airportLon, targetLat, targetLon, k).bearing};
    }
    // Within half a turn neither order moves a longitude, and both mirror
    // the same pair (the sum of the latitudes is the same).
    const bool mirrored = targetLat + airportLat < 0;
    if (mirrored) {
      targetLat = -targetLat;
      airportLat = -airportLat;
    }
    const TwoWaySolution both = SolveBothWays(targetLat, targetLon, airportLat, airportLon, k);
    return Leg{both.forward.distance,
               Normalised(mirrored ? 180 - both.reverseBearing : both.reverseBearing)};
  }
  double s12 = 0, azi1 = 0, azi2 = 0;
  GeographicLib::Geodesic::WGS84().Inverse(targetLat, targetLon, airportLat, airportLon, s12, azi1,
                                           azi2);
  return Leg{s12 / model.units.metres, Normalised(azi1)};
}

void Destination(const EarthModel& model, double lat, double lon, double bearing,
                 double nauticalMiles, double& destLat, double& destLon) {
  const GeographicLib::Geodesic& earth = model.wgs84 ? GeographicLib::Geodesic::WGS84() : Sphere();
  earth.Direct(lat, lon, bearing, nauticalMiles * kMetresPerNauticalMile, destLat, destLon);
}

double ArcBound(const EarthModel& model, double distance) {
  if (!model.wgs84) {
    // The classic distance is never shorter than the great circle (along a
    // parallel it is the parallel's arc); the margin covers rounding.
    return distance / model.units.unitsPerDegree * (1 + 1e-9) + 1e-9;
  }
  // No radius of curvature of WGS84 is below a(1 - e^2), about 6335.4 km;
  // a percent more covers the difference between geodetic positions on the
  // unit sphere and on the ellipsoid.
  const double metres = distance * model.units.metres;
  return metres / 6335439.0 * (180 / kPi) * 1.01 + 1e-9;
}

int WholeBearing(double degrees) {
  std::int64_t b = Round(degrees) % 360;
  if (b <= 0) b += 360;
  return static_cast<int>(b);
}

}  // namespace kalderun::locate
