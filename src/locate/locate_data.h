// The stations and airports that `kalderun locate` reports from: the
// navigation database navdata.sqlite, or VOR.DAT and AIRPORT.DAT when no
// database is found. Positions are decimal degrees, north and east positive.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "calc/result.h"

namespace kalderun::locate {

struct Station {
  std::string ident;  // UTF-8, as the data give it
  std::string name;
  std::optional<std::string> type;  // "VOR", "VOR/DME", "VORTAC"; unknown in VOR.DAT
  std::optional<double> freq;       // MHz
  double lat = 0;
  double lon = 0;
  std::optional<double> magVar;  // degrees, east positive; unknown in VOR.DAT
};

struct Airport {
  std::string ident;
  std::string name;
  std::optional<std::string> municipality;
  std::optional<std::string> state;
  std::optional<std::string> type;
  double lat = 0;
  double lon = 0;
};

struct NavigationData;

// Reads the texts (ident, name, municipality, state, type) of airport
// `index` into data.Record(index), and may read others with it; marks
// each one read by data.MarkRead. Fails, naming the file, when the data
// fail or no longer hold the airport. Called under the data's lock.
class AirportTextReader {
 public:
  virtual ~AirportTextReader() = default;
  virtual Result<Done> Read(std::size_t index, NavigationData& data) = 0;
  // The texts of the airports `unread` (none of them read yet, none twice),
  // as Read does for each: a reader may read them together for less.
  virtual Result<Done> ReadSome(std::span<const std::size_t> unread, NavigationData& data) {
    for (const std::size_t index : unread) {
      if (Result<Done> read = Read(index, data); !read) return read;
    }
    return Done{};
  }
  // Every airport's texts.
  virtual Result<Done> ReadAll(NavigationData& data) = 0;
  // The airports whose ident is `ident` without regard to case, in data
  // order, their texts read; nullopt when the reader cannot look them up
  // without reading every airport.
  virtual Result<std::optional<std::vector<std::size_t>>> Named(std::string_view /*ident*/,
                                                                NavigationData& /*data*/) {
    return std::optional<std::vector<std::size_t>>();
  }
};

// In file order: the order decides between stations at the same rounded
// distance, as on the classic screen.
struct NavigationData {
  std::vector<Station> stations;
  // Every airport's position, by index: decimal degrees, east positive.
  // Only these are read for every airport (see airportTexts).
  std::vector<double> airportLat;
  std::vector<double> airportLon;
  std::string source;  // what was read, for messages
  // No data were found: the answers name no stations or airports, and say
  // that they are not known rather than that there are none.
  bool none = false;
  // The database's metadata table (stations_source, stations_cycle,
  // airports_source, airports_snapshot, created, ...); empty for DAT files.
  std::map<std::string, std::string> metadata;

  // From a database or AIRPORT.DAT only the airports' positions are read
  // at first, and an airport's texts when an answer names it: reading (or
  // converting) every airport's texts, or keeping a record for each, would
  // cost most of a run for one target. Without a reader every text is
  // there from the start.
  // Several threads may read the texts at once once ShareAcrossThreads
  // was called (after which the positions stay as they are): one reads a
  // record while the others wait only if they want an unread one.
  std::shared_ptr<AirportTextReader> airportTexts;
  std::vector<bool> airportRead;  // under the lock

  NavigationData() = default;
  // A copy shares the reader (so neither may be read on a thread while
  // the other is) and is not yet shared across threads.
  NavigationData(const NavigationData& other);
  NavigationData& operator=(const NavigationData& other);
  NavigationData(NavigationData&&) noexcept = default;
  NavigationData& operator=(NavigationData&&) noexcept = default;
  ~NavigationData() = default;

  std::size_t AirportCount() const { return airportLat.size(); }
  // Makes sure the texts of airport `index` are there.
  Result<Done> ReadAirport(std::size_t index);
  // The same for several airports at once (an answer's): those not yet
  // read are read together.
  Result<Done> ReadAirports(std::span<const std::size_t> indices);
  // Makes sure every airport's texts are there.
  Result<Done> ReadAllAirports();
  // The airports whose ident is `ident` without regard to case, in data
  // order, their texts read (from a database by its ident index, else with
  // every airport's).
  Result<std::vector<std::size_t>> AirportsNamed(std::string_view ident);
  // Airport `index`: its position, and its texts once read (empty before).
  // The reference stays valid while the data live.
  const Airport& AirportAt(std::size_t index) const;
  // The same, for a reader (or whoever builds the data) to fill in; not
  // while other threads read the data.
  Airport& Record(std::size_t index) const;
  // For a reader: airport `index`'s texts are there (its record filled in).
  void MarkRead(std::size_t index);
  // Makes the data ready to be read from several threads at once.
  void ShareAcrossThreads() const;

 private:
  Result<Done> ReadAllLocked();
  // An airport's record once its texts are final, else nullptr.
  const Airport* Published(std::size_t index) const {
    Shared& s = *shared_;
    if (index >= s.published.size()) return nullptr;
    return std::atomic_ref<const Airport*>(s.published[index]).load(std::memory_order_acquire);
  }

  // The airports asked for so far (a deque: they stay where they are), and
  // where each airport's is: 1 + its place, 0 for none yet.
  mutable std::deque<Airport> records_;
  mutable std::vector<std::size_t> recordOf_;
  // What threads share: the lock over the reader, the records and
  // airportRead, and each record whose texts are final, to be found
  // without the lock.
  struct Shared {
    std::mutex lock;
    std::vector<const Airport*> published;  // written and read atomically
  };
  std::unique_ptr<Shared> shared_ = std::make_unique<Shared>();
};

// Where the data are. With `path`: a database file, or a folder that gives
// its database first, else its VOR.DAT and AIRPORT.DAT (either may be
// missing). Without it the program's data search (pc/data_path.h):
// the database wherever it is found first, else the DAT files. Names match
// without regard to case. nullopt when nothing is found; `looked` then
// names where the search looked.
struct DataLocation {
  std::optional<std::string> database;
  std::optional<std::string> vorDat;
  std::optional<std::string> airportDat;
};
std::optional<DataLocation> FindNavigationData(const std::optional<std::string>& path,
                                               std::string& looked);

// When the database at `path` records the checksums of the DAT files
// written with it and a DAT file beside it is not that one (a run of
// kalderun-navdata was cut short, or two wrote at once): a sentence that
// says so; one that says why when a file beside it cannot be hashed.
// nullopt when the set is whole or cannot be told. The second form takes
// the database's metadata as loaded (NavigationData::metadata) instead of
// opening it again.
std::optional<std::string> MixedSetWarning(const std::string& path);
std::optional<std::string> MixedSetWarning(const std::string& path,
                                           const std::map<std::string, std::string>& metadata);

// Reads what FindNavigationData found; fails naming the file that cannot
// be used.
Result<NavigationData> LoadNavigationData(const DataLocation& where);

// The database's stations and airports, in id order (the airports' texts
// on demand, see NavigationData). Fails when the file does not open as
// SQLite, is not a navigation database of this version, or a row breaks
// the schema.
Result<NavigationData> LoadDatabase(const std::string& path);

// The DAT files' records, read by the classic program's own reader
// (ReadVorStations, ReadAirports) without its 16-bit record limit; CP437
// texts become UTF-8. An airport's first text is split at its first blank
// into ident and name; the second text is the municipality. Empty lines
// are skipped: they carry no record, only zero coordinates (and so is an
// airport line that gives no text and 0, 0). These read every text at
// once; LoadNavigationData reads the airports' texts on demand.
// `complete`: the bytes are the whole file (else its first kMaxFileBytes,
// which is refused as too long). Fail as ReadVorStations and ReadAirports do.
Result<std::vector<Station>> StationsFromVorDat(std::string_view bytes, bool complete = true);
Result<std::vector<Airport>> AirportsFromAirportDat(std::string_view bytes);

}  // namespace kalderun::locate
