#include "locate/locate_data.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <span>
#include <system_error>
#include <type_traits>
#include <utility>

#include "calc/base.h"
#include "calc/cp437.h"
#include "calc/dat_tables.h"
#include "calc/result.h"
#include "navdb/database.h"
#include "navdb/schema.h"
#include "navdb/sha256.h"
#include "pc/data_path.h"
#include "pc/posix_files.h"
#include "pc/sum_cache.h"

namespace kalderun::locate {

namespace fs = std::filesystem;

namespace {

// The first kMaxFileBytes of a data file, and whether they are all of it.
// Only a regular file is read, as the classic loaders take them.
Result<FilePrefix> ReadFile(const std::string& path) {
  FileRead read = ReadRegularFile(path, kMaxFileBytes);
  if (const int why = read.openError; why != 0) {
    if (why == EISDIR || why == EINVAL) return Failure{path + ": not a regular file"};
    return Failure{path + ": cannot open: " + std::strerror(why)};
  }
  if (read.readError != 0) return Failure{path + ": cannot read"};
  return std::move(read.contents);
}

// The largest database read: one of every airport and station in the world
// takes some tens of MiB.
constexpr std::uint64_t kMostDatabaseBytes = std::uint64_t{256} << 20;

// The navigation database at a path, copied into memory when it is opened,
// so that a run answers from one version of it whatever happens to the
// file meanwhile; its failures name the file.
class DatabaseReader {
 public:
  static Result<DatabaseReader> Open(const std::string& path) {
    Result<navdb::Connection> db = navdb::Connection::OpenCopy(path, kMostDatabaseBytes);
    if (!db) return Failure{path + ": " + db.reason()};
    return DatabaseReader(path, std::move(*db));
  }

  const navdb::Connection& Db() const { return db_; }

  // A database's reason, and a row that breaks the schema, named by the file.
  Failure Named(const std::string& reason) const { return Failure{path_ + ": " + reason}; }
  Failure BadRowFailure(std::string_view table, std::int64_t row, const char* why) const {
    return Named(BadRow(table, row, why).reason);
  }
  // The same without the file's name (a scan's, which Named then names).
  static Failure BadRow(std::string_view table, std::int64_t row, const char* why) {
    return Failure{std::string(table) + " row " + std::to_string(row) + ": " + why};
  }
  template <class T>
  Result<T> Named(Result<T> result) const {
    if (!result) return Named(result.reason());
    return result;
  }
  Result<navdb::Statement> Query(std::string_view table, std::span<const std::string_view> columns,
                                 std::string_view tail) const {
    return Named(db_.Prepare(navdb::SelectSql(table, columns, tail)));
  }
  // After the rows of a statement: the failure they ended in, if any.
  Result<Done> Ended(const navdb::Statement& st) const {
    if (st.Failed()) return Named(st.Reason());
    return Done{};
  }

 private:
  DatabaseReader(std::string path, navdb::Connection db)
      : path_(std::move(path)), db_(std::move(db)) {}

  std::string path_;
  navdb::Connection db_;
};

// A row's lat and lon: numbers within their ranges.
bool PositionOf(std::optional<double> la, std::optional<double> lo, double& lat, double& lon) {
  if (!la || !lo || !(std::fabs(*la) <= 90) || !(std::fabs(*lo) <= 180)) return false;
  lat = *la;
  lon = *lo;
  return true;
}
bool ReadPosition(const navdb::Statement& st, int latColumn, int lonColumn, double& lat,
                  double& lon) {
  return PositionOf(st.Real(latColumn), st.Real(lonColumn), lat, lon);
}

// The airports' ids and positions put in id order, when a scan gave them
// in another.
void SortById(std::vector<std::int64_t>& ids, std::vector<double>& lat, std::vector<double>& lon) {
  std::vector<std::size_t> order(ids.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return ids[a] < ids[b]; });
  const auto sorted = [&order](const auto& values) {
    std::remove_cvref_t<decltype(values)> out;
    out.reserve(values.size());
    for (const std::size_t k : order) out.push_back(values[k]);
    return out;
  };
  ids = sorted(ids);
  lat = sorted(lat);
  lon = sorted(lon);
}

// The columns the airports' texts are read by.
constexpr std::string_view kAirportTextColumns[] = {
    navdb::airports::kId,           navdb::airports::kIdent, navdb::airports::kName,
    navdb::airports::kMunicipality, navdb::airports::kState, navdb::airports::kType};
// A column's place in kAirportTextColumns, and so in every statement that
// selects them: found once, not for every row.
constexpr int AirportTextColumn(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kAirportTextColumns); ++i) {
    if (kAirportTextColumns[i] == name) return static_cast<int>(i);
  }
  return -1;
}
constexpr int kIdColumn = AirportTextColumn(navdb::airports::kId);
constexpr int kIdentColumn = AirportTextColumn(navdb::airports::kIdent);
constexpr int kNameColumn = AirportTextColumn(navdb::airports::kName);
constexpr int kMunicipalityColumn = AirportTextColumn(navdb::airports::kMunicipality);
constexpr int kStateColumn = AirportTextColumn(navdb::airports::kState);
constexpr int kTypeColumn = AirportTextColumn(navdb::airports::kType);

// The airports' texts by their ids while few are wanted; once many are,
// all of them in one pass, which then costs less than looking each up.
// By measurement (instructions, 16 000 airports): a row read alone costs
// about 6.9k, one of up to eight read by one statement about 5k (a slot
// left empty about 0.3k), and preparing that statement about 0.13M, which
// the first 32 rows, read alone, do not repay (one target names about 8 to
// 25 airports). The pass costs about 46M: after 4096 rows read on demand
// (about 20M) the rest come in one pass, so that a run reads at most about
// 1.45 times what the pass alone would have.
struct DatabaseAirportTexts : AirportTextReader {
  static constexpr std::size_t kSingleReads = 4096;
  // The statements' numbers of slots, and the rows read alone before
  // several are read together.
  static constexpr std::size_t kSlots[] = {1, 8};
  static constexpr std::size_t kReadAloneFirst = 32;
  static Result<std::shared_ptr<DatabaseAirportTexts>> Open(DatabaseReader reader) {
    // One read transaction for the run: a row read alone then neither
    // takes nor gives up the snapshot's lock.
    if (Result<Done> begun = reader.Named(reader.Db().Execute("BEGIN")); !begun) {
      return begun.error();
    }
    return std::make_shared<DatabaseAirportTexts>(std::move(reader));
  }
  explicit DatabaseAirportTexts(DatabaseReader reader) : db(std::move(reader)) {}

  Result<Done> Read(std::size_t index, NavigationData& data) override {
    const std::size_t one[] = {index};
    return ReadSome(one, data);
  }

  Result<Done> ReadSome(std::span<const std::size_t> unread, NavigationData& data) override {
    singleReads += unread.size();
    if (singleReads > kSingleReads) return ReadAll(data);
    while (!unread.empty()) {
      // The fewest slots that take them all, else the most, and again for
      // the rest.
      std::size_t size = 0;
      if (singleReads > kReadAloneFirst) {
        while (size + 1 < std::size(kSlots) && kSlots[size] < unread.size()) ++size;
      }
      const std::size_t slots = kSlots[size];
      const std::span<const std::size_t> part = unread.first(std::min(slots, unread.size()));
      unread = unread.subspan(part.size());
      if (!bySlots[size]) {
        Result<navdb::Statement> made = db.Named(db.Db().Prepare(ByIdsSql(slots)));
        if (!made) return made.error();
        bySlots[size] = std::move(*made);
      }
      navdb::Statement& st = *bySlots[size];
      st.Reset();
      for (std::size_t k = 0; k < slots; ++k) {
        const int parameter = static_cast<int>(k) + 1;
        if (k < part.size()) {
          st.BindAt(parameter, ids.at(part[k]));
        } else {
          st.BindNullAt(parameter);
        }
      }
      std::size_t found = 0;
      while (st.Step()) {
        // In the order asked for; by its id should the order ever differ.
        const std::int64_t rowId = st.WholeNumber(kIdColumn);
        std::size_t k = found < part.size() && ids[part[found]] == rowId ? found : 0;
        while (k < part.size() && ids[part[k]] != rowId) ++k;
        if (k == part.size() || data.airportRead[part[k]]) {
          return db.BadRowFailure(navdb::airports::kTable, rowId, "given twice");
        }
        if (Result<Done> filled = Fill(st, rowId, data.Record(part[k])); !filled) return filled;
        data.MarkRead(part[k]);
        ++found;
      }
      if (Result<Done> ended = db.Ended(st); !ended) return ended;
      if (found != part.size()) {
        for (const std::size_t index : part) {
          if (!data.airportRead[index]) {
            return db.BadRowFailure(navdb::airports::kTable, ids[index], "gone");
          }
        }
      }
    }
    return Done{};
  }

  Result<Done> ReadAll(NavigationData& data) override {
    Result<navdb::Statement> query = db.Query(navdb::airports::kTable, kAirportTextColumns,
                                              "ORDER BY " + std::string(navdb::airports::kId));
    if (!query) return query.error();
    navdb::Statement& st = *query;
    const int id = st.Column(navdb::airports::kId);
    const std::size_t count = data.AirportCount();
    std::size_t k = 0;
    while (k < count && st.Step()) {
      if (st.WholeNumber(id) != ids[k]) {
        return db.BadRowFailure(navdb::airports::kTable, ids[k], "gone");
      }
      if (!data.airportRead[k]) {
        if (Result<Done> filled = Fill(st, ids[k], data.Record(k)); !filled) return filled;
      }
      data.MarkRead(k++);
    }
    if (Result<Done> ended = db.Ended(st); !ended) return ended;
    if (k != count) return db.BadRowFailure(navdb::airports::kTable, ids[k], "gone");
    return Done{};
  }

  Result<std::optional<std::vector<std::size_t>>> Named(std::string_view ident,
                                                        NavigationData& data) override {
    const std::string column(navdb::airports::kIdent);
    // The ident's first character in either case bounds the rows looked
    // at: the index on the ident (in the bytes' order) gives those that
    // begin with one of them, and NOCASE decides among those, so that a
    // search reads a few hundred idents rather than every one.
    const auto first = static_cast<unsigned char>(ident.empty() ? 0 : ident[0]);
    const bool bounded = first != 0 && first != 0xFF;
    const std::string byFirst = bounded ? "(" + column + " >= :lower AND " + column +
                                              " < :lowerNext OR " + column + " >= :upper AND " +
                                              column + " < :upperNext) AND "
                                        : "";
    Result<navdb::Statement> query =
        db.Query(navdb::airports::kTable, kAirportTextColumns,
                 "WHERE " + byFirst + column + " = :" + column + " COLLATE NOCASE ORDER BY " +
                     std::string(navdb::airports::kId));
    if (!query) return query.error();
    navdb::Statement& st = *query;
    st.Bind(navdb::airports::kIdent, ident);
    if (bounded) {
      // NOCASE folds the ASCII letters only.
      const auto one = [](int c) { return std::string(1, static_cast<char>(c)); };
      const int lower = first >= 'A' && first <= 'Z' ? first - 'A' + 'a' : first;
      const int upper = first >= 'a' && first <= 'z' ? first - 'a' + 'A' : first;
      st.Bind("lower", one(lower));
      st.Bind("lowerNext", one(lower + 1));
      st.Bind("upper", one(upper));
      st.Bind("upperNext", one(upper + 1));
    }
    const int id = st.Column(navdb::airports::kId);
    std::vector<std::size_t> found;
    while (st.Step()) {
      const std::int64_t rowId = st.WholeNumber(id);
      const auto at = std::lower_bound(ids.begin(), ids.end(), rowId);
      if (at == ids.end() || *at != rowId) {
        return db.BadRowFailure(navdb::airports::kTable, rowId, "not there at the start");
      }
      const auto index = static_cast<std::size_t>(at - ids.begin());
      if (!data.airportRead[index]) {
        if (Result<Done> filled = Fill(st, rowId, data.Record(index)); !filled) {
          return filled.error();
        }
        data.MarkRead(index);
      }
      found.push_back(index);
    }
    if (Result<Done> ended = db.Ended(st); !ended) return ended.error();
    return std::optional<std::vector<std::size_t>>(std::move(found));
  }

  // The texts of a row of kAirportTextColumns.
  Result<Done> Fill(const navdb::Statement& st, std::int64_t id, Airport& airport) const {
    const std::optional<std::string_view> ident = st.TextView(kIdentColumn);
    const std::optional<std::string_view> name = st.TextView(kNameColumn);
    if (!ident || !name) return db.BadRowFailure(navdb::airports::kTable, id, "no ident or name");
    airport.ident = *ident;
    airport.name = *name;
    const auto optional = [&st](int column, std::optional<std::string>& text) {
      if (const std::optional<std::string_view> view = st.TextView(column)) {
        text.emplace(*view);
      } else {
        text.reset();
      }
    };
    optional(kMunicipalityColumn, airport.municipality);
    optional(kStateColumn, airport.state);
    optional(kTypeColumn, airport.type);
    return Done{};
  }

  // A statement that reads the rows of `slots` ids, bound in turn (a slot
  // bound to NULL reads none), in the order of the slots.
  static std::string ByIdsSql(std::size_t slots) {
    if (slots == 1) {
      return navdb::SelectSql(navdb::airports::kTable, kAirportTextColumns,
                              "WHERE " + std::string(navdb::airports::kId) + " = ?");
    }
    std::string wanted = "(VALUES ";
    for (std::size_t k = 0; k < slots; ++k) wanted += k == 0 ? "(?)" : ", (?)";
    const std::string table(navdb::airports::kTable);
    wanted += ") AS wanted CROSS JOIN " + table;
    return navdb::SelectSql(
        wanted, kAirportTextColumns,
        "ON " + table + "." + std::string(navdb::airports::kId) + " = wanted.column1");
  }

  DatabaseReader db;
  // By the number of its slots (kSlots), made when first wanted.
  std::optional<navdb::Statement> bySlots[std::size(kSlots)];
  std::vector<std::int64_t> ids;
  std::size_t singleReads = 0;
};

// The id of a row read in id order: a whole number, and none twice (a
// table made by hand may lack its primary key); `last` is the one before.
Result<std::int64_t> CheckId(const DatabaseReader& db, std::string_view table,
                             const navdb::Statement& row, int column,
                             std::optional<std::int64_t>& last) {
  const std::optional<std::int64_t> id = row.WholeNumberIf(column);
  if (!id) return db.BadRowFailure(table, row.WholeNumber(column), "id not a whole number");
  if (last && *last == *id) return db.BadRowFailure(table, *id, "id given twice");
  last = id;
  return *id;
}

}  // namespace

namespace {

// The DAT files are read whole, without the classic program's 16-bit counts.
constexpr std::size_t kNoRecordLimit = std::numeric_limits<std::size_t>::max();

// An airport's texts from AIRPORT.DAT: the first is split at its first
// blank into ident and name, the second is the municipality.
void FillFromDat(const AirportTexts& texts, Airport& airport) {
  const std::string text1 = Cp437ToUtf8(texts.text1);
  const std::size_t blank = text1.find(' ');
  airport.ident = text1.substr(0, blank);
  airport.name = blank == std::string::npos ? std::string() : text1.substr(blank + 1);
  if (!texts.text2.empty()) airport.municipality = Cp437ToUtf8(texts.text2);
}

// The airports' texts as AIRPORT.DAT gave them, made UTF-8 when an answer
// names the airport.
struct DatAirportTexts : AirportTextReader {
  Result<Done> Read(std::size_t index, NavigationData& data) override {
    FillFromDat(texts[entries.empty() ? index : entries.at(index)], data.Record(index));
    data.MarkRead(index);
    return Done{};
  }
  Result<Done> ReadAll(NavigationData& data) override {
    for (std::size_t i = 0; i < data.AirportCount(); ++i) {
      if (data.airportRead[i]) continue;
      if (Result<Done> read = Read(i, data); !read) return read;
    }
    return Done{};
  }

  AirportTextTable texts;
  // The table entry of each airport; none when they are the same.
  std::vector<std::size_t> entries;
};

// AIRPORT.DAT's positions into `data`, the texts on demand.
Result<Done> ReadAirportDat(std::string_view bytes, NavigationData& data, bool complete = true) {
  Result<AirportTable> read = ReadAirports(bytes, complete, kNoRecordLimit);
  if (!read) return read.error();
  AirportTable& table = *read;
  auto texts = std::make_shared<DatAirportTexts>();
  // The table's positions are kept where they are; the airports that are
  // records move up over those that are not.
  std::vector<double>& lat = table.lat;
  std::vector<double>& lon = table.lon;
  std::size_t kept = 0;
  bool skipped = false;
  for (std::size_t k = 0; k < lat.size(); ++k) {
    const AirportTexts t = table.texts[k];
    // An empty line carries no record, only zero coordinates.
    if (t.text1.empty() && t.text2.empty() && lat[k] == 0 && lon[k] == 0) {
      if (!skipped) {
        for (std::size_t e = 0; e < k; ++e) texts->entries.push_back(e);
      }
      skipped = true;
      continue;
    }
    if (skipped) texts->entries.push_back(k);
    lat[kept] = lat[k];
    lon[kept] = lon[k];
    ++kept;
  }
  lat.resize(kept);
  lon.resize(kept);
  data.airportLat = std::move(lat);
  data.airportLon = std::move(lon);
  texts->texts = std::move(table.texts);
  data.airportRead.assign(kept, false);
  data.airportTexts = std::move(texts);
  return Done{};
}

}  // namespace

NavigationData::NavigationData(const NavigationData& other)
    : stations(other.stations),
      airportLat(other.airportLat),
      airportLon(other.airportLon),
      source(other.source),
      none(other.none),
      metadata(other.metadata) {
  const std::scoped_lock hold(other.shared_->lock);
  airportTexts = other.airportTexts;
  airportRead = other.airportRead;
  records_ = other.records_;
  recordOf_ = other.recordOf_;
}

NavigationData& NavigationData::operator=(const NavigationData& other) {
  if (this != &other) *this = NavigationData(other);
  return *this;
}

Result<Done> NavigationData::ReadAirport(std::size_t index) {
  if (Published(index) != nullptr) return Done{};
  const std::scoped_lock hold(shared_->lock);
  if (!airportTexts || airportRead.at(index)) return Done{};
  return airportTexts->Read(index, *this);
}

Result<Done> NavigationData::ReadAirports(std::span<const std::size_t> indices) {
  const auto published = [this](std::size_t index) { return Published(index) != nullptr; };
  if (std::all_of(indices.begin(), indices.end(), published)) return Done{};
  const std::scoped_lock hold(shared_->lock);
  if (!airportTexts) return Done{};
  thread_local std::vector<std::size_t> unread;
  unread.clear();
  for (const std::size_t index : indices) {
    if (!airportRead.at(index) && std::find(unread.begin(), unread.end(), index) == unread.end()) {
      unread.push_back(index);
    }
  }
  if (unread.empty()) return Done{};
  return airportTexts->ReadSome(unread, *this);
}

Result<std::vector<std::size_t>> NavigationData::AirportsNamed(std::string_view ident) {
  {
    const std::scoped_lock hold(shared_->lock);
    if (airportTexts) {
      Result<std::optional<std::vector<std::size_t>>> found = airportTexts->Named(ident, *this);
      if (!found) return found.error();
      if (*found) return std::move(**found);
    }
    if (Result<Done> read = ReadAllLocked(); !read) return read.error();
  }
  const std::string wanted = UpperStr(ident);
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < AirportCount(); ++i) {
    if (UpperStr(AirportAt(i).ident) == wanted) found.push_back(i);
  }
  return found;
}

Result<Done> NavigationData::ReadAllAirports() {
  const std::scoped_lock hold(shared_->lock);
  return ReadAllLocked();
}

Result<Done> NavigationData::ReadAllLocked() {
  if (!airportTexts) return Done{};
  if (Result<Done> read = airportTexts->ReadAll(*this); !read) return read;
  airportTexts.reset();
  return Done{};
}

const Airport& NavigationData::AirportAt(std::size_t index) const {
  if (const Airport* published = Published(index)) return *published;
  const std::scoped_lock hold(shared_->lock);
  return Record(index);
}

void NavigationData::MarkRead(std::size_t index) {
  airportRead.at(index) = true;
  if (index < shared_->published.size()) {
    std::atomic_ref<const Airport*>(shared_->published[index])
        .store(&Record(index), std::memory_order_release);
  }
}

void NavigationData::ShareAcrossThreads() const {
  Shared& s = *shared_;
  const std::scoped_lock hold(s.lock);
  if (s.published.size() == AirportCount()) return;
  s.published.assign(AirportCount(), nullptr);
  // Every record is final without a reader; with one, those read so far
  // (none at all, straight from loading). No other thread reads them yet.
  const std::size_t known = airportTexts ? recordOf_.size() : AirportCount();
  for (std::size_t i = 0; i < known; ++i) {
    if (!airportTexts || (recordOf_[i] != 0 && airportRead.at(i))) s.published[i] = &Record(i);
  }
}

Airport& NavigationData::Record(std::size_t index) const {
  const double lat = airportLat.at(index);
  const double lon = airportLon.at(index);
  if (recordOf_.size() < airportLat.size()) recordOf_.resize(airportLat.size(), 0);
  std::size_t& place = recordOf_[index];
  if (place == 0) {
    Airport& airport = records_.emplace_back();
    airport.lat = lat;
    airport.lon = lon;
    place = records_.size();
  }
  return records_[place - 1];
}

std::optional<DataLocation> FindNavigationData(const std::optional<std::string>& path,
                                               std::string& looked) {
  DataLocation where;
  if (path) {
    std::error_code ec;
    if (!fs::is_directory(*path, ec)) {
      // Only a regular file (or a link to one) is data: SQLite would wait
      // for good on a FIFO.
      if (fs::is_regular_file(*path, ec)) return DataLocation{*path, std::nullopt, std::nullopt};
      looked = *path + (fs::exists(*path, ec) ? " (not a regular file or folder)"
                                              : " (no such file or folder)");
      return std::nullopt;
    }
    where.database = FileInFolder(*path, navdb::kFileName);
    if (!where.database) {
      where.vorDat = FileInFolder(*path, "VOR.DAT");
      where.airportDat = FileInFolder(*path, "AIRPORT.DAT");
    }
    looked = *path;
  } else {
    // The classic program's search: the current folder, then the data
    // folders of the environment and the installed share folder.
    const std::vector<DataFolder> folders = DataSearchFolders(ProcessDataEnvironment());
    where.database = FindDataFile(navdb::kFileName, folders);
    if (!where.database) {
      where.vorDat = FindDataFile("VOR.DAT", folders);
      where.airportDat = FindDataFile("AIRPORT.DAT", folders);
    }
    looked = "the current folder";
    for (const DataFolder& folder : folders) looked += ", " + folder.path;
  }
  if (!where.database && !where.vorDat && !where.airportDat) {
    looked += " (no " + std::string(navdb::kFileName) + ", VOR.DAT or AIRPORT.DAT)";
    return std::nullopt;
  }
  return where;
}

std::optional<std::string> MixedSetWarning(const std::string& path) {
  // An older database, or one that LoadDatabase refuses, gives no warning.
  const Result<navdb::Connection> db = navdb::Connection::OpenForReading(path);
  if (!db) return std::nullopt;
  const Result<std::map<std::string, std::string>> metadata = navdb::ReadMetadata(*db);
  if (!metadata) return std::nullopt;
  return MixedSetWarning(path, *metadata);
}

std::optional<std::string> MixedSetWarning(const std::string& path,
                                           const std::map<std::string, std::string>& metadata) {
  const std::string folder = fs::path(path).parent_path().string();
  const std::pair<std::string_view, const char*> sums[] = {
      {navdb::metadata::kVorDatSha256, "VOR.DAT"},
      {navdb::metadata::kAirportDatSha256, "AIRPORT.DAT"}};
  std::string mixed;
  // A file is hashed again only when its identity has changed since.
  SumCache cache(ProcessSumCachePath());
  for (const auto& [key, name] : sums) {
    const auto sum = metadata.find(std::string(key));
    if (sum == metadata.end()) continue;
    const std::optional<std::string> dat = FileInFolder(folder.empty() ? "." : folder, name);
    if (!dat) continue;
    std::error_code ec;
    const std::string absolute = fs::absolute(*dat, ec).lexically_normal().string();
    const std::optional<FileIdentity> before = IdentifyFile(*dat);
    std::optional<std::string> known;
    if (before && !ec) known = cache.Find(absolute, *before);
    if (!known) {
      const Result<FilePrefix> file = ReadFile(*dat);
      if (!file) return std::nullopt;
      if (file->complete) {
        const Result<std::string> read = navdb::Sha256Hex(file->bytes);
        if (!read) {
          return "warning: " + std::string(name) + " beside " + path +
                 " cannot be checked against it: " + read.reason();
        }
        known = *read;
        // Kept only when the file did not change while it was read.
        if (before && !ec && IdentifyFile(*dat) == before) {
          const auto now = std::chrono::system_clock::now().time_since_epoch();
          cache.Put(absolute, *before, *read,
                    std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
        }
      }
    }
    if (known != sum->second) mixed += std::string(mixed.empty() ? "" : " and ") + name;
  }
  cache.Save();
  if (mixed.empty()) return std::nullopt;
  return "warning: " + mixed + " beside " + path +
         " is not what was written with it: the folder holds a mixed set (a kalderun-navdata run "
         "was cut short, or two ran at once); the next run of kalderun-navdata puts it right";
}

Result<NavigationData> LoadNavigationData(const DataLocation& where) {
  if (where.database) return LoadDatabase(*where.database);
  NavigationData data;
  if (where.vorDat) {
    const Result<FilePrefix> file = ReadFile(*where.vorDat);
    if (!file) return file.error();
    Result<std::vector<Station>> stations = StationsFromVorDat(file->bytes, file->complete);
    if (!stations) return stations.error();
    data.stations = std::move(*stations);
    data.source = *where.vorDat;
  }
  if (where.airportDat) {
    const Result<FilePrefix> file = ReadFile(*where.airportDat);
    if (!file) return file.error();
    if (const Result<Done> read = ReadAirportDat(file->bytes, data, file->complete); !read) {
      return read.error();
    }
    data.source += (data.source.empty() ? "" : ", ") + *where.airportDat;
  }
  return data;
}

Result<NavigationData> LoadDatabase(const std::string& path) {
  namespace st = navdb::stations;
  namespace ap = navdb::airports;
  Result<DatabaseReader> opened = DatabaseReader::Open(path);
  if (!opened) return opened.error();
  const DatabaseReader& db = *opened;
  NavigationData data;
  data.source = path;
  {
    const Result<std::int64_t> version = db.Named(db.Db().SchemaVersion());
    if (!version) return version.error();
    if (*version != navdb::kSchemaVersion) {
      return Failure{path + ": not a navigation database of version " +
                     std::to_string(navdb::kSchemaVersion) + " (user_version " +
                     std::to_string(*version) + ")"};
    }
  }
  const auto count = [&](std::string_view table) {
    return db.Named(db.Db().Number("SELECT count(*) FROM " + std::string(table)));
  };
  const Result<std::int64_t> stationCount = count(st::kTable);
  if (!stationCount) return stationCount.error();
  data.stations.reserve(static_cast<std::size_t>(*stationCount));
  const Result<std::int64_t> airportCount = count(ap::kTable);
  if (!airportCount) return airportCount.error();
  data.airportLat.reserve(static_cast<std::size_t>(*airportCount));
  data.airportLon.reserve(static_cast<std::size_t>(*airportCount));
  {
    const std::string_view columns[] = {st::kId,   st::kIdent,  st::kName, st::kType,
                                        st::kFreq, st::kMagVar, st::kLat,  st::kLon};
    Result<navdb::Statement> selected =
        db.Query(st::kTable, columns, "ORDER BY " + std::string(st::kId));
    if (!selected) return selected.error();
    navdb::Statement& row = *selected;
    const int idColumn = row.Column(st::kId);
    const int identColumn = row.Column(st::kIdent);
    const int nameColumn = row.Column(st::kName);
    const int typeColumn = row.Column(st::kType);
    const int freqColumn = row.Column(st::kFreq);
    const int magVarColumn = row.Column(st::kMagVar);
    const int latColumn = row.Column(st::kLat);
    const int lonColumn = row.Column(st::kLon);
    std::optional<std::int64_t> last;
    while (row.Step()) {
      const Result<std::int64_t> checked = CheckId(db, st::kTable, row, idColumn, last);
      if (!checked) return checked.error();
      const std::int64_t id = *checked;
      Station s;
      std::optional<std::string> ident = row.Text(identColumn);
      std::optional<std::string> name = row.Text(nameColumn);
      if (!ident || !name) return db.BadRowFailure(st::kTable, id, "no ident or name");
      s.ident = std::move(*ident);
      s.name = std::move(*name);
      s.type = row.Text(typeColumn);
      s.freq = row.Real(freqColumn);
      s.magVar = row.Real(magVarColumn);
      if (!ReadPosition(row, latColumn, lonColumn, s.lat, s.lon)) {
        return db.BadRowFailure(st::kTable, id, "no position within range");
      }
      // A VOR's frequency lies in the band 108 to 118 MHz.
      if (s.freq && !(*s.freq >= 108 && *s.freq <= 118)) {
        return db.BadRowFailure(st::kTable, id, "freq beyond 108 to 118 MHz");
      }
      if (s.magVar && !(std::fabs(*s.magVar) <= 180)) {
        return db.BadRowFailure(st::kTable, id, "mag_var beyond -180 to 180 degrees");
      }
      data.stations.push_back(std::move(s));
    }
    if (const Result<Done> ended = db.Ended(row); !ended) return ended.error();
  }
  // Where the data came from and of what date, for the briefing sheet's
  // footer; a database without the table still answers.
  Result<std::map<std::string, std::string>> metadata = db.Named(navdb::ReadMetadata(db.Db()));
  if (!metadata) return metadata.error();
  data.metadata = std::move(*metadata);
  Result<std::shared_ptr<DatabaseAirportTexts>> textsOpened =
      DatabaseAirportTexts::Open(std::move(*opened));
  if (!textsOpened) return textsOpened.error();
  std::shared_ptr<DatabaseAirportTexts>& texts = *textsOpened;
  {
    // Read in SQLite's own loop: the scan costs about half of stepping a
    // statement through 16 000 rows.
    const DatabaseReader& reader = texts->db;
    const std::string_view columns[] = {ap::kId, ap::kLat, ap::kLon};
    std::vector<std::int64_t>& ids = texts->ids;
    ids.reserve(data.airportLat.capacity());
    const Result<Done> scanned =
        reader.Db().Scan(ap::kTable, columns, [&](const navdb::ScannedRow& row) -> Result<Done> {
          const std::optional<std::int64_t> id = row.WholeNumber(0);
          if (!id)
            return DatabaseReader::BadRow(ap::kTable, row.Truncated(0), "id not a whole number");
          double lat = 0;
          double lon = 0;
          if (!PositionOf(row.Real(1), row.Real(2), lat, lon)) {
            return DatabaseReader::BadRow(ap::kTable, *id, "no position within range");
          }
          ids.push_back(*id);
          data.airportLat.push_back(lat);
          data.airportLon.push_back(lon);
          return Done{};
        });
    if (!scanned) return reader.Named(scanned.reason());
    // The scan's order is the rowid's, which the id is, unless an index
    // holds the three columns.
    if (!std::is_sorted(ids.begin(), ids.end())) SortById(ids, data.airportLat, data.airportLon);
    if (const auto twice = std::adjacent_find(ids.begin(), ids.end()); twice != ids.end()) {
      return reader.BadRowFailure(ap::kTable, *twice, "id given twice");
    }
  }
  data.airportRead.assign(data.AirportCount(), false);
  data.airportTexts = std::move(texts);
  return data;
}

Result<std::vector<Station>> StationsFromVorDat(std::string_view bytes, bool complete) {
  const Result<std::vector<VorStation>> vors = ReadVorStations(bytes, complete, kNoRecordLimit);
  if (!vors) return vors.error();
  std::vector<Station> stations;
  stations.reserve(vors->size());
  for (const VorStation& vor : *vors) {
    // Only an empty line gives no ident: it carries no station.
    if (vor.ident.empty()) continue;
    Station s;
    s.ident = Cp437ToUtf8(vor.ident);
    s.name = Cp437ToUtf8(vor.name);
    s.lat = vor.lat;
    s.lon = vor.lon;
    stations.push_back(std::move(s));
  }
  return stations;
}

Result<std::vector<Airport>> AirportsFromAirportDat(std::string_view bytes) {
  NavigationData data;
  if (const Result<Done> read = ReadAirportDat(bytes, data); !read) return read.error();
  std::vector<Airport> airports;
  airports.reserve(data.AirportCount());
  // The DAT file's texts are in memory: reading them cannot fail.
  if (const Result<Done> read = data.ReadAllAirports(); !read) return read.error();
  for (std::size_t i = 0; i < data.AirportCount(); ++i) airports.push_back(data.AirportAt(i));
  return airports;
}

}  // namespace kalderun::locate
