// One writer object per output file. Begin, then Target or Failure for each
// target in turn (or an Area and its Cells, or a Route), then End; each call appends whole text to
// `out`, which the caller may write away between calls: a writer holds one target at a time, and
// for the route formats the names of the cells it has seen.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calc/result.h"
#include "output/map_values.h"

namespace kalderun::output {

enum class MapFormat { kGeoJson, kKml, kGpx, kFpl, kForeFlight };

// What the avionics take in one file (the published flight-plan limits): a
// waypoint table of at most 3000 and a route of at most 300 points, and a
// flight plan's index 1 to 98.
inline constexpr std::size_t kMostFileWaypoints = 3000;
inline constexpr std::size_t kMostRoutePoints = 300;
inline constexpr int kMostPlans = 98;

// Where a route format's numbered parts go when it may be split (--output
// DIR): the bytes of part `number` (from 1) in turn, `end` with its last.
// False when they cannot be written; the writer goes on, and the caller
// says why.
using PartSink = std::function<bool(int number, std::string_view bytes, bool end)>;

class MapWriter {
 public:
  virtual ~MapWriter() = default;
  virtual void Begin(std::string& out) = 0;
  // A failure, with nothing appended, when the file has no waypoint name
  // left for it.
  virtual Result<Done> Target(const MapTarget& target, std::string& out) = 0;
  // A route of named points (a search pattern): its points as waypoints and
  // the route through them. A failure when the file has no place left for
  // it.
  virtual Result<Done> Route(const MapRoute& route, std::string& out) = 0;
  // A search area's outline and summary, before its cells: the map formats
  // draw it, GPX keeps the summary in its metadata (so Area must come
  // first), the waypoint lists leave it out.
  virtual void Area(const MapArea& area, std::string& out) = 0;
  // A cell of the area: the map formats draw it, the waypoint formats load
  // its corners and centre (and route around it as for a target's cell).
  // A failure when no waypoint name is left.
  virtual Result<Done> Cell(const MapAreaCell& cell, std::string& out) = 0;
  // Starts a layer that holds what follows until the next layer or End: KML
  // a Folder inside the area's, GeoJSON a feature of kind "subarea" at its
  // centre and its name as each following feature's "subarea"; the
  // waypoint formats leave it out.
  virtual void Layer(const MapLayer& layer, std::string& out) {
    (void)layer;
    (void)out;
  }
  // The map formats show the failure; the waypoint formats leave it out.
  virtual void Failure(const MapFailure& failure, std::string& out) = 0;
  // True after Target, Cell or Route failed because the file would
  // pass what a unit takes and it may not be split (no PartSink): nothing
  // of the file was appended, and End must not be called.
  virtual bool TooLarge() const { return false; }
  // The end of the file. The route formats write their routes here, one
  // cell at a time, and call `drain` after each so that the caller can
  // write `out` away.
  virtual void End(std::string& out, const std::function<void()>& drain) = 0;
};

// A writer for one file. The flight plan and GPX, given `parts`, split what
// passes the limits above into numbered parts written through it (and
// append nothing to `out`); without, they refuse it (TooLarge). The
// flight plan holds its file until End, so that a refusal leaves nothing
// written.
// `sortie` (one or two capitals or digits, or empty) stands before every
// waypoint name the file makes (calc/waypoint_name.h). Fails only when the
// XML formats' module (xml_formats.h) cannot be opened.
Result<std::unique_ptr<MapWriter>> NewMapWriter(MapFormat format, PartSink parts = {},
                                                const std::string& sortie = {});

// A ring closed and turned as the map formats want it (counter-clockwise in
// longitude and latitude for an outer ring, clockwise for a hole).
std::vector<GeoPoint> ClosedRing(std::vector<GeoPoint> ring, bool outer);

// The writers without XML, one file each (xml_formats.h has the others).
std::unique_ptr<MapWriter> NewGeoJsonWriter();
std::unique_ptr<MapWriter> NewForeFlightWriter(const std::string& sortie);

}  // namespace kalderun::output
