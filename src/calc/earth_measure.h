// Positions and the measures a search plan needs from an earth model:
// distance and initial course between two points, the direct problem, the
// length of a degree of longitude along a parallel and the area of a
// latitude-longitude box. The sphere is here; other models (WGS84) are
// given by a front end through the same interface. Positions in decimal
// degrees, north and east positive; courses in degrees clockwise from true
// north, [0, 360); distances in the measure's own unit.
#pragma once

#include "calc/geo_point.h"

namespace kalderun {

struct GeoLeg {
  double distance = 0;  // not negative
  double course = 0;    // initial course at the start, [0, 360); 0 for one point
};

class EarthMeasure {
 public:
  virtual ~EarthMeasure() = default;
  // The shortest path (the geodesic) from `from` to `to`.
  virtual GeoLeg Inverse(GeoPoint from, GeoPoint to) const = 0;
  // The point `distance` along the geodesic leaving `from` on `course`.
  // From a pole the course is taken from the meridian of from.lon, as
  // Inverse gives it (and as GeographicLib does).
  virtual GeoPoint Direct(GeoPoint from, double course, double distance) const = 0;
  // The length of one degree of longitude along the parallel at `lat`.
  virtual double ParallelUnitsPerDegree(double lat) const = 0;
  // The area of the box between two parallels and two meridians (east > west,
  // at most 360 degrees apart), in square units.
  virtual double BoxArea(double north, double south, double west, double east) const = 0;
  // How many of the unit make one nautical mile.
  virtual double UnitsPerNauticalMile() const = 0;
};

// A sphere on which one degree of arc is `unitsPerDegree` units (60 for
// nautical miles: the classic program's sphere). Exact spherical formulas.
class SphereMeasure final : public EarthMeasure {
 public:
  explicit SphereMeasure(double unitsPerDegree) : unitsPerDegree_(unitsPerDegree) {}
  GeoLeg Inverse(GeoPoint from, GeoPoint to) const override;
  GeoPoint Direct(GeoPoint from, double course, double distance) const override;
  double ParallelUnitsPerDegree(double lat) const override;
  double BoxArea(double north, double south, double west, double east) const override;
  double UnitsPerNauticalMile() const override { return unitsPerDegree_ / 60; }

 private:
  double unitsPerDegree_;
};

// A longitude brought into [-180, 180).
double WrapLongitude(double lon);
// A course brought into [0, 360).
double WrapCourse(double course);

}  // namespace kalderun
