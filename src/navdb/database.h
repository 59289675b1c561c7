// The one SQLite wrapper: a connection, its prepared statements, the
// schema version, the metadata table and the database's image. Failures are
// Result values carrying SQLite's message; a statement keeps its first
// failure (Step then answers false), so a loop over rows checks once after
// it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/result.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace kalderun::navdb {

// How long a connection waits for another connection's write to end.
inline constexpr int kBusyMilliseconds = 5000;

// The files SQLite keeps beside a database: rollback journal, write-ahead
// log and the log's index.
inline constexpr std::string_view kJournalSuffix = "-journal";
inline constexpr std::string_view kWalSuffix = "-wal";
inline constexpr std::string_view kShmSuffix = "-shm";

class Statement {
 public:
  Statement() = default;

  // Binds a value to the parameter ":name" (a column's name in InsertSql);
  // nullopt binds NULL. A name the statement lacks is a failure.
  void Bind(std::string_view name, std::string_view text);
  void Bind(std::string_view name, double value);
  void Bind(std::string_view name, std::int64_t value);
  void Bind(std::string_view name, int value) { Bind(name, std::int64_t{value}); }
  void Bind(std::string_view name, std::size_t value) {
    Bind(name, static_cast<std::int64_t>(value));
  }
  void Bind(std::string_view name, const std::string& text) { Bind(name, std::string_view(text)); }
  void Bind(std::string_view name, const char* text) { Bind(name, std::string_view(text)); }
  template <typename T>
  void Bind(std::string_view name, const std::optional<T>& value) {
    if (value) {
      Bind(name, *value);
    } else {
      BindNull(name);
    }
  }
  void BindNull(std::string_view name);
  // Binds parameter `at` (1 for the first "?") to a whole number, or NULL.
  void BindAt(int at, std::int64_t value);
  void BindNullAt(int at);

  // The next row: true while there is one; false at the end, or after a
  // failure (Failed). Starts again from the first row after Reset.
  bool Step();
  // Runs a statement that gives no rows, then clears it for the next values.
  Result<Done> Run();
  void Reset();

  // The place of a result column by its name (as SelectSql gives it); -1
  // when the statement has none of that name.
  int Column(std::string_view name) const;
  // A column's value in the current row: nullopt for NULL (or a text or
  // blob where a number is wanted, or a real where a whole number is).
  // Each asks SQLite for the column once (the statement is used by one
  // thread at a time, as its connection is).
  bool IsWholeNumber(int column) const;
  std::int64_t WholeNumber(int column) const;  // 0 for NULL
  std::optional<std::int64_t> WholeNumberIf(int column) const;
  std::optional<double> Real(int column) const;
  std::optional<std::string> Text(int column) const;
  // The same without a copy: valid until the statement steps or is reset.
  std::optional<std::string_view> TextView(int column) const;
  // A blob's bytes as they are (a text's too); nullopt for NULL or a number.
  std::optional<std::string> Bytes(int column) const;

  // The first failure since the statement was made.
  bool Failed() const { return failure_.has_value(); }
  const std::string& Reason() const { return *failure_; }

 private:
  friend class Connection;
  struct Finalizer {
    void operator()(sqlite3_stmt* statement) const;
  };
  Statement(sqlite3* db, sqlite3_stmt* statement);
  int Parameter(std::string_view name);
  void Check(int code);
  void Fail();

  sqlite3* db_ = nullptr;  // the connection, which outlives its statements
  std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
  std::vector<std::string> columns_;
  std::optional<std::string> failure_;
};

// The numbers of one row that Connection::Scan hands on, by the place of
// their column in its list: nullopt where a value is not a number (or, for
// a whole number, is a real).
class ScannedRow {
 public:
  explicit ScannedRow(sqlite3_value** values) : values_(values) {}
  std::optional<std::int64_t> WholeNumber(int column) const;
  std::int64_t Truncated(int column) const;  // any value as a whole number, 0 for NULL
  std::optional<double> Real(int column) const;

 private:
  sqlite3_value** values_;
};

class Connection {
 public:
  // Opens a database file for reading, never creating one. A relative name
  // is made to start with "./" so that it is never taken for a "file:" URI.
  // Another writer's short transaction is waited for (kBusyMilliseconds).
  // A database in WAL mode needs its shared-memory file to be read, which a
  // read-only folder cannot take: when the first read fails that way, no
  // log is beside the file and the folder is not writable, nothing can have
  // been written to it that the file does not hold, and it is opened as
  // immutable. Pages are read by read calls, never mapped: a file cut short
  // by another program meanwhile fails a read instead of raising a signal.
  static Result<Connection> OpenForReading(const std::string& path);
  // Opens a database file as OpenForReading does, and takes a copy of it
  // into memory, whole, as it is at one moment: the copy is made under
  // SQLite's read lock (so no writer through SQLite is halfway; in WAL mode
  // the log's pages are taken with it), and the file is found unchanged
  // after it (no copy over it, truncation or other file in its place
  // meanwhile). The connection then reads the copy only: no later change of
  // the file is seen, and a truncated file can give no signal. Fails when
  // the file changed while it was copied or holds more than `mostBytes`.
  static Result<Connection> OpenCopy(const std::string& path, std::uint64_t mostBytes);
  // Opens an existing database file for reading and writing (which lets
  // SQLite roll back a hot journal), with the same busy wait.
  static Result<Connection> OpenForWriting(const std::string& path);
  // A new empty database in memory.
  static Result<Connection> OpenInMemory();

  Result<Statement> Prepare(const std::string& sql) const;
  // Runs one or more statements that give no rows.
  Result<Done> Execute(const std::string& sql) const;
  // The first column of the first row of a query (0 when there is none).
  Result<std::int64_t> Number(const std::string& sql) const;
  // Every row of `table`, its `columns` (numbers) handed to `row`, which
  // may end the scan with a failure. The rows are read in SQLite's own loop
  // (an aggregate function over the table), which costs about half of
  // stepping a statement through them; they come in the order of the
  // table's scan, which is that of its rowid unless an index holds every
  // column named.
  Result<Done> Scan(std::string_view table, std::span<const std::string_view> columns,
                    const std::function<Result<Done>(const ScannedRow&)>& row) const;

  // PRAGMA user_version.
  Result<std::int64_t> SchemaVersion() const { return Number("PRAGMA user_version"); }
  Result<Done> SetSchemaVersion(int version) const;
  bool HasTable(std::string_view name) const;

  // The database as the bytes of its file.
  Result<std::string> Image() const;

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  Result<Done> Open(const std::string& name, int flags);
  // Makes the connection read `image` as its read-only database.
  Result<Done> ReadImage(std::shared_ptr<unsigned char> image, std::uint64_t size);
  Failure Fail() const;
  // A copy read by the connection (OpenCopy): it goes after the connection.
  std::shared_ptr<unsigned char> image_;
  std::unique_ptr<sqlite3, Closer> db_;
};

// The metadata table's rows, key by key; empty when the database has no
// such table. Rows whose key or value is not text are left out.
Result<std::map<std::string, std::string>> ReadMetadata(const Connection& db);
// Writes the rows in the order given.
Result<Done> WriteMetadata(const Connection& db,
                           std::span<const std::pair<std::string_view, std::string>> rows);

}  // namespace kalderun::navdb
