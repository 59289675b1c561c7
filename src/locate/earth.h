// Distances, bearings and destinations on the earth model of the output:
// the classic program's sphere (one degree of arc is unitsPerDegree units,
// solved by its own SolveDistanceBearing) or the WGS84 ellipsoid
// (GeographicLib's geodesics). Positions in decimal degrees, north and east
// positive.
#pragma once

#include <memory>
#include <string>

#include "calc/earth_measure.h"
#include "calc/geodesy.h"

namespace kalderun::locate {

// The classic program's units (kNauticalMiles, kStatuteMiles, kKilometres),
// with their lengths on WGS84.
using Units = DistanceUnit;

struct EarthModel {
  Units units = kNauticalMiles;
  bool wgs84 = false;
};

struct Leg {
  double distance = 0;  // in the model's unit, not negative
  double bearing = 0;   // degrees clockwise from true north, [0, 360)
};

// The target as seen from a station: its distance and the bearing of the
// target from the station (the classic screen's bearing).
Leg StationToTarget(const EarthModel& model, double stationLat, double stationLon, double targetLat,
                    double targetLon);

// An airport as seen from the target: the same distance as the classic
// airport report computes, and the bearing from the target to the airport.
Leg TargetToAirport(const EarthModel& model, double targetLat, double targetLon, double airportLat,
                    double airportLon);

// The point `nauticalMiles` from (lat, lon) along the true bearing, by the
// direct geodesic problem on the model's earth (on the sphere a degree of
// arc is 60 nautical miles).
void Destination(const EarthModel& model, double lat, double lon, double bearing,
                 double nauticalMiles, double& destLat, double& destLon);

// Upper bound of the arc, in degrees on the unit sphere of geodetic
// positions, between two points `distance` units apart on the model's
// earth: a search for points within `distance` over this arc misses none.
double ArcBound(const EarthModel& model, double distance);

// The model's measures for the search plans: the calculations' sphere of
// unitsPerDegree, or WGS84 by GeographicLib, in the model's unit.
std::unique_ptr<EarthMeasure> MeasureOf(const EarthModel& model);

// A whole-degree bearing 1..360 (north is 360), half away from zero.
int WholeBearing(double degrees);

}  // namespace kalderun::locate
