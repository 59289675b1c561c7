// The answer for one position: chart, grid cell and quarter, GARS and MGRS,
// the nearest stations and the airports within the radius, over the loaded
// navigation data and their spatial indexes.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/calendar.h"
#include "calc/grid.h"
#include "calc/magnetic.h"
#include "locate/earth.h"
#include "locate/locate_data.h"
#include "locate/point_index.h"
#include "locate/strip_index.h"

namespace kalderun::locate {

struct LocateSettings {
  EarthModel model;
  double radius = 25;                   // airports, in the model's unit
  std::size_t stations = 3;             // how many stations (kMostStations at most)
  std::optional<std::size_t> airports;  // at most this many airports
  CalendarDate date;                    // of the magnetic model
};

// A station or airport with its leg (see earth.h for the bearing's sense).
struct Reach {
  std::size_t index = 0;  // into the data's stations or airports
  Leg leg;
};

// The stations among measured candidates that the answer names: the n
// with the smallest distance as measured (the figure it prints), the
// earlier in the data first on equal distances, nearest first. (The classic
// screen chooses by whole units instead, where its figures tie.)
std::vector<Reach> ChooseStations(std::vector<Reach> candidates, std::size_t n);

struct GridCell {
  GridLocation location;        // chart, cell number, label
  const SectionalChart* chart;  // the first chart in table order holding it
  // A north-west, B north-east, C south-west, D south-east; 0 when the
  // target was a grid label naming the whole cell.
  char quarter = 'A';
  double north = 0, south = 0;  // the cell's edges, degrees
  double west = 0, east = 0;    // east positive
};

// The chart, cell and quarter of a position by the classic rules (edges
// included, first chart in table order; a cell holds its north and west
// edges, and so does a quarter); nullopt when no chart holds it.
std::optional<GridCell> FindCell(double lat, double lon);

// The 5-minute GARS cell and the 1 m MGRS reference of a position; nullopt
// where the system has none (MGRS beyond the poles' limits).
std::optional<std::string> Gars(double lat, double lon);
std::optional<std::string> Mgrs(double lat, double lon);

// A station or airport the answer names: its place in the data (which
// decides between equal distances), its record in the locator's data,
// texts included, and its leg. A record stays where it is while its
// locator lives, whatever is read after it: an answer is written while
// the locator that made it lives.
template <typename Record>
struct Named {
  std::size_t index = 0;
  const Record* record = nullptr;
  Leg leg;
  // An airport's bearing from the target made magnetic by the declination
  // at the target (degrees, (0, 360]); 0 for a station, whose radial is its own.
  double bearingMagnetic = 0;
};
using NamedStation = Named<Station>;
using NamedAirport = Named<Airport>;

// What a position's answer names; its records are the locator's.
struct Answer {
  double lat = 0;
  double lon = 0;
  std::optional<GridCell> cell;
  std::optional<std::string> gars;     // 5-minute cell
  std::optional<std::string> mgrs;     // 1 m
  std::vector<NamedStation> stations;  // nearest first
  std::vector<NamedAirport> airports;  // nearest first, at most the settings' airports
  std::size_t airportsWithin = 0;      // every airport within the radius
  double declination = 0;              // at the target on the settings' date, east positive
  // What a planner should check before using the answer: a position east
  // of Greenwich or south of the equator (a sign or letter lost on the
  // way), or on no chart. Empty for a position on the charts.
  std::vector<std::string> warnings;
  // What the answer should say about how the target was read: a grid
  // label listed under another chart's label.
  std::vector<std::string> notes;
  // No navigation data were found: the stations and airports are not known
  // (written as null), which is not that there are none.
  bool withoutData = false;
};

// An answer's warning when no navigation data were found.
inline constexpr std::string_view kNoDataWarning =
    "no navigation data found: the stations and airports are not given (kalderun --data-path "
    "shows where the data files are looked for)";

// The warnings for a position and whether a chart holds it.
std::vector<std::string> PositionWarnings(double lat, double lon, bool onChart);

class Locator {
 public:
  Locator(NavigationData data, LocateSettings settings);

  const NavigationData& Data() const { return data_; }
  const LocateSettings& Settings() const { return settings_; }

  // lat in [-90, 90], lon in [-180, 180]. Fails when the data's texts,
  // read on demand, fail (the file is named): then no answer can be given.
  Result<Answer> Locate(double lat, double lon) const;
  // Builds what many answers need at once: the airport index, and every
  // airport's texts in one pass (which costs about as much as reading
  // 9 000 on demand), so that the threads need not take turns reading them.
  // Several threads may call Locate at once, before or after it (the texts
  // an answer names are read under the data's lock). Fails as Locate does.
  Result<Done> PrepareForMany();
  // Reads every airport's texts in one pass, as PrepareForMany does, on
  // the calling thread alone: for many answers on one thread. Fails as
  // Locate does.
  Result<Done> ReadEveryText();
  // The stations whose ident equals `ident` without regard to case, in
  // data order.
  std::vector<std::size_t> StationsNamed(std::string_view ident) const;
  // The airports whose ident equals `ident` without regard to case, in
  // data order, their texts read; fails as Locate does.
  Result<std::vector<std::size_t>> AirportsNamed(std::string_view ident) const;

 private:
  std::vector<Reach> NearestStations(double lat, double lon) const;
  // The airports chosen, in a vector of the calling thread's, valid until
  // its next call.
  const std::vector<Reach>& AirportsAround(double lat, double lon, std::size_t& within) const;

  // The airport index once it is built (nullptr before).
  const StripIndex* AirportIndex() const;

  // Mutable: an answer reads the texts of the airports it names when the
  // data give them on demand.
  mutable NavigationData data_;
  LocateSettings settings_;
  MagneticModel magnetic_;  // on the settings' date
  PointIndex stationIndex_;
  // Built by the 25th search: until then a pass over the positions (about
  // 0.16M instructions more than a search of the index, for 16 000
  // airports) costs less than building it (about 7.6M). By measurement, over
  // 30 to 300 targets on one thread: 24 costs at most 18 % more than the
  // best of 24, 40 and 56 searches, and is the best from 70 targets on. A
  // search meanwhile on another thread makes the pass.
  static constexpr std::size_t kSearchesBeforeIndex = 24;
  mutable std::optional<StripIndex> airportIndex_;
  // The searches so far and the index's state (0 none, 1 being built, 2
  // built); moved with the locator, which no thread is using then.
  struct IndexState {
    std::atomic<std::size_t> searches{0};
    std::atomic<int> state{0};
    IndexState() = default;
    IndexState(IndexState&& other) noexcept
        : searches(other.searches.load()), state(other.state.load()) {}
    IndexState& operator=(IndexState&& other) noexcept {
      searches = other.searches.load();
      state = other.state.load();
      return *this;
    }
  };
  mutable IndexState airportIndexState_;
};

}  // namespace kalderun::locate
