// Helpers shared by the tests and the benchmarks that need no platform: the
// fixture files and the bundled data, the lines of a CR LF text, station
// lists, and an independent reckoning of distance and bearing.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "calc/base.h"
#include "calc/dat_tables.h"

namespace kalderun::test {

// The bytes of a file; a missing file throws, so the test fails saying so.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file of tests/fixtures.
inline std::string ReadFixture(const std::string& name) {
  return ReadFile(std::string(KALDERUN_FIXTURES) + "/" + name);
}

// A file of the repository, by its path from the top (data/VOR.DAT).
inline std::string ReadSourceFile(const std::string& relative) {
  return ReadFile(std::string(KALDERUN_SOURCE_DIR) + "/" + relative);
}

// The lines of a text whose every line ends with CR LF; a last line without
// one is kept with "<no CR LF>" after it, so a comparison shows it.
inline std::vector<std::string> CrLfLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(std::string(bytes.substr(start)) + "<no CR LF>");
      break;
    }
    lines.emplace_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

struct StationAt {
  std::string name;
  Real lat;
  Real lon;
};

// A station table in the order given (idents left empty).
inline std::vector<VorStation> StationsAt(const std::vector<StationAt>& list) {
  std::vector<VorStation> stations;
  for (const StationAt& s : list) stations.push_back({"", s.name, s.lat, s.lon});
  return stations;
}

// Reals spread evenly over [low, high), the same ones for the same seed.
class UniformReals {
 public:
  explicit UniformReals(std::uint64_t seed) : random_(seed) {}
  Real operator()(Real low, Real high) {
    return low + (high - low) * static_cast<Real>(random_() >> 11) * 0x1p-53;
  }

 private:
  std::mt19937_64 random_;
};

struct ReferenceSolution {
  Real distance;  // in the caller's unit
  Real bearing;   // of the target as seen from the station, 0 to 360
};

// Independent formulas for what SolveDistanceBearing gives: haversine for
// the central angle and the forward azimuth from the station towards the
// target (degrees, longitudes east positive).
inline ReferenceSolution HaversineReference(Real targetLat, Real targetLon, Real stationLat,
                                            Real stationLon, Real unitsPerDegree) {
  const Real rad = 3.14159265358979323846 / 180;
  const Real p1 = stationLat * rad;
  const Real p2 = targetLat * rad;
  const Real dLat = p2 - p1;
  const Real dLonEast = (targetLon - stationLon) * rad;
  const Real a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                 std::cos(p1) * std::cos(p2) * std::sin(dLonEast / 2) * std::sin(dLonEast / 2);
  const Real angle = 2 * std::asin(std::sqrt(a));
  // cos p1 sin p2 - sin p1 cos p2 cos dLon, written without the cancellation
  // that would spoil close pairs.
  const Real north = std::sin(dLat) + 2 * std::sin(p1) * std::cos(p2) * std::sin(dLonEast / 2) *
                                          std::sin(dLonEast / 2);
  Real bearing = std::atan2(std::sin(dLonEast) * std::cos(p2), north) / rad;
  if (bearing < 0) bearing += 360;
  return {angle / rad * unitsPerDegree, bearing};
}

}  // namespace kalderun::test
