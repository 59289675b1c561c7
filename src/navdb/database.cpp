#include "navdb/database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "navdb/schema.h"

namespace kalderun::navdb {

namespace {

// A "file:" URI for a path, every byte but the unreserved ones and '/'
// percent-encoded, that opens the file as immutable.
std::string ImmutableUri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const char ch : path) {
    // Unsigned, because isalnum takes no negative values and the shift below must give an index
    // from 0 to 15.
    const auto c = static_cast<unsigned char>(ch);
    // A '?' (3Fh) becomes "%3F" and a '#' becomes "%23", so neither can end the file name early or
    // start the URI's parameters.
    if (std::isalnum(c) != 0 || std::strchr("-._~/", ch) != nullptr) {
      uri += ch;
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri + "?immutable=1";
}

// A relative name made to start with "./", so that it is never a URI.
std::string PlainName(const std::string& path) {
  // The prefix also turns ":memory:" into "./:memory:", an ordinary file name. Empty and absolute
  // paths pass unchanged.
  return (path.empty() || path[0] == '/') ? path : "./" + path;
}

// What tells one state of a file from another: which file the name gives,
// its size, and when its bytes or its entry last changed.
struct FileState {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0;  // ns
  std::int64_t changed = 0;   // ns
  bool operator==(const FileState&) const = default;
};

std::optional<FileState> StateOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  const auto ns = [](const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  };
  return FileState{st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
}

// Memory for a copy of a file, zero, its pages made at once (a fault for
// each page would cost more than the read).
std::shared_ptr<unsigned char> NewImage(std::uint64_t size) {
  const std::size_t length = size == 0 ? 1 : size;
  void* at = ::mmap(nullptr, length, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (at == MAP_FAILED) return nullptr;
  return {static_cast<unsigned char*>(at), [length](unsigned char* p) { ::munmap(p, length); }};
}

// The first `size` bytes of the file; a short read (a file cut meanwhile)
// leaves the rest zero, for the caller's check of the file's state to
// refuse.
Result<std::shared_ptr<unsigned char>> ReadImageOf(const std::string& path, std::uint64_t size) {
  std::shared_ptr<unsigned char> image = NewImage(size);
  if (!image) return Failure{"out of memory"};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure{std::strerror(errno)};
  std::uint64_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, image.get() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  return image;
}

}  // namespace

void Statement::Finalizer::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

// Copies the column names once, so that Column needs no SQLite call. A name SQLite cannot give is
// stored as empty text, which keeps every later name at its own index.
Statement::Statement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {
  const int count = sqlite3_column_count(statement);
  columns_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(statement, i);
    columns_.emplace_back(name != nullptr ? name : "");
  }
}

// The message belongs to the connection and the next call on it may replace it, so it is copied at
// once. Later failures do not overwrite the first.
void Statement::Fail() {
  if (!failure_) failure_ = sqlite3_errmsg(db_);
}

void Statement::Check(int code) {
  if (code != SQLITE_OK) Fail();
}

// SQLite numbers parameters from 1 and answers 0 for an unknown name, so the Bind functions skip
// the call on 0. The lookup sets no SQLite error, hence the text made here.
int Statement::Parameter(std::string_view name) {
  const std::string parameter = ":" + std::string(name);
  const int at = sqlite3_bind_parameter_index(statement_.get(), parameter.c_str());
  if (at == 0 && !failure_) failure_ = "no parameter " + parameter;
  return at;
}

void Statement::Bind(std::string_view name, std::string_view text) {
  if (const int at = Parameter(name)) {
    // The view need not end in NUL, so its length is passed. SQLITE_TRANSIENT makes SQLite copy
    // the text, which may then be gone before Step or Run.
    Check(sqlite3_bind_text(statement_.get(), at, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
  }
}

void Statement::Bind(std::string_view name, double value) {
  if (const int at = Parameter(name)) Check(sqlite3_bind_double(statement_.get(), at, value));
}

void Statement::Bind(std::string_view name, std::int64_t value) {
  if (const int at = Parameter(name)) Check(sqlite3_bind_int64(statement_.get(), at, value));
}

void Statement::BindNull(std::string_view name) {
  if (const int at = Parameter(name)) Check(sqlite3_bind_null(statement_.get(), at));
}

void Statement::BindAt(int at, std::int64_t value) {
  Check(sqlite3_bind_int64(statement_.get(), at, value));
}

void Statement::BindNullAt(int at) {
  Check(sqlite3_bind_null(statement_.get(), at));
}

bool Statement::Step() {
  // After a failed bind the statement is not executed, so it never runs with a value missing.
  if (failure_) return false;
  const int rc = sqlite3_step(statement_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) Fail();
  return false;
}

// Resets and clears even after a failure; a parameter not bound again before the next Run is
// therefore NULL. The stored failure stays, so every later Run returns it without executing. A
// statement that gives a row counts as failed here.
Result<Done> Statement::Run() {
  if (!failure_ && sqlite3_step(statement_.get()) != SQLITE_DONE) Fail();
  sqlite3_reset(statement_.get());
  sqlite3_clear_bindings(statement_.get());
  if (failure_) return Failure{*failure_};
  return Done{};
}

// Unlike Run, this keeps the bound values.
void Statement::Reset() {
  sqlite3_reset(statement_.get());
}

int Statement::Column(std::string_view name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i] == name) return static_cast<int>(i);
  }
  return -1;
}

bool Statement::IsWholeNumber(int column) const {
  return sqlite3_column_type(statement_.get(), column) == SQLITE_INTEGER;
}

std::int64_t Statement::WholeNumber(int column) const {
  return sqlite3_column_int64(statement_.get(), column);
}

// The column's value read through sqlite3_value_*: one call into the
// statement for a column instead of one for its type and one for its value.
// (Such a value is not safe from other threads; a statement is used by one
// at a time.)
std::optional<std::int64_t> Statement::WholeNumberIf(int column) const {
  sqlite3_value* value = sqlite3_column_value(statement_.get(), column);
  if (sqlite3_value_type(value) != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_value_int64(value);
}

std::optional<double> Statement::Real(int column) const {
  sqlite3_value* value = sqlite3_column_value(statement_.get(), column);
  const int type = sqlite3_value_type(value);
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return std::nullopt;
  return sqlite3_value_double(value);
}

std::optional<std::string> Statement::Text(int column) const {
  const std::optional<std::string_view> text = TextView(column);
  if (!text) return std::nullopt;
  return std::string(*text);
}

std::optional<std::string_view> Statement::TextView(int column) const {
  sqlite3_value* value = sqlite3_column_value(statement_.get(), column);
  if (sqlite3_value_type(value) == SQLITE_NULL) return std::nullopt;
  const unsigned char* text = sqlite3_value_text(value);
  return std::string_view(reinterpret_cast<const char*>(text),
                          static_cast<std::size_t>(sqlite3_value_bytes(value)));
}

std::optional<std::string> Statement::Bytes(int column) const {
  sqlite3_value* value = sqlite3_column_value(statement_.get(), column);
  const int type = sqlite3_value_type(value);
  if (type != SQLITE_BLOB && type != SQLITE_TEXT) return std::nullopt;
  const void* bytes = type == SQLITE_BLOB ? sqlite3_value_blob(value) : sqlite3_value_text(value);
  const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
  if (size == 0) return std::string();
  return std::string(static_cast<const char*>(bytes), size);
}

// sqlite3_close refuses to close while a statement of the connection is not finalized.
void Connection::Closer::operator()(sqlite3* db) const {
  sqlite3_close(db);
}

Failure Connection::Fail() const {
  return Failure{db_ ? sqlite3_errmsg(db_.get()) : "out of memory"};
}

Result<Done> Connection::Open(const std::string& name, int flags) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
  // SQLite usually gives a handle even when opening fails; it is taken over before the test so
  // that it gets closed and Fail can read its message. A handle held from an earlier Open is
  // closed here.
  db_.reset(raw);
  if (rc != SQLITE_OK) return Fail();
  // Another writer's short transaction is waited for, not taken for a
  // broken database.
  sqlite3_busy_timeout(db_.get(), kBusyMilliseconds);
  return Done{};
}

Result<Connection> Connection::OpenForReading(const std::string& path) {
  const std::string name = PlainName(path);
  // One connection on one thread: no locking and no memory statistics
  // (each costs a mutex on every allocation).
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  Connection connection;
  constexpr int kFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
  if (Result<Done> opened = connection.Open(name, kFlags); !opened) return Failure{opened.reason()};
  sqlite3* db = connection.db_.get();
  if (sqlite3_exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr) !=
          SQLITE_OK &&
      ((sqlite3_extended_errcode(db) & 0xFF) == SQLITE_CANTOPEN ||
       (sqlite3_extended_errcode(db) & 0xFF) == SQLITE_READONLY) &&
      ::access((path + std::string(kWalSuffix)).c_str(), F_OK) != 0 &&
      ::access(std::filesystem::path(name).parent_path().c_str(), W_OK) != 0) {
    if (Result<Done> opened = connection.Open(ImmutableUri(name), kFlags | SQLITE_OPEN_URI);
        !opened) {
      return Failure{opened.reason()};
    }
  }
  // Pages are read by read calls, never mapped (whatever SQLite's build
  // takes by default): a file another program cuts short then fails a
  // read instead of raising a signal.
  sqlite3_exec(connection.db_.get(), "PRAGMA mmap_size = 0", nullptr, nullptr, nullptr);
  return connection;
}

Result<Done> Connection::ReadImage(std::shared_ptr<unsigned char> image, std::uint64_t size) {
  // One connection on one thread, as OpenForReading's.
  if (Result<Done> opened = Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                                 SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX);
      !opened) {
    return opened;
  }
  // A copy has no log beside it: it is read as a file without one.
  constexpr std::uint64_t kFormatBytes = 20;  // the write and read versions at 18 and 19
  if (size >= kFormatBytes) image.get()[18] = image.get()[19] = 1;
  const auto length = static_cast<sqlite3_int64>(size);
  if (sqlite3_deserialize(db_.get(), "main", image.get(), length, length,
                          SQLITE_DESERIALIZE_READONLY) != SQLITE_OK) {
    return Fail();
  }
  image_ = std::move(image);
  // Pages are read where they are in the copy, not copied again.
  sqlite3_exec(db_.get(), "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
  return Done{};
}

Result<Connection> Connection::OpenCopy(const std::string& path, std::uint64_t mostBytes) {
  const std::optional<FileState> before = StateOf(path);
  if (!before) return Failure{std::strerror(errno)};
  Result<Connection> file = OpenForReading(path);
  if (!file) return file;
  // The read lock (in WAL mode, the read mark) is held until the copy is
  // made.
  if (Result<Done> held = file->Execute("BEGIN; SELECT 1 FROM sqlite_schema LIMIT 1"); !held) {
    return held.error();
  }
  const auto tooLarge = [mostBytes] {
    return Failure{"larger than " + std::to_string(mostBytes >> 20) +
                   " MiB: not a navigation database"};
  };
  std::uint64_t size = static_cast<std::uint64_t>(before->size);
  if (size > mostBytes) return tooLarge();
  Result<std::shared_ptr<unsigned char>> image = ReadImageOf(path, size);
  if (!image) return image.error();
  // In WAL mode the log may hold pages the file does not yet: those are
  // copied through SQLite instead, within the same read.
  constexpr unsigned char kWalFormat = 2;
  if (size > 18 && image->get()[18] == kWalFormat) {
    sqlite3_int64 serialized = 0;
    const std::unique_ptr<unsigned char, void (*)(void*)> bytes(
        sqlite3_serialize(file->db_.get(), "main", &serialized, 0), sqlite3_free);
    if (!bytes) return file->Fail();
    size = static_cast<std::uint64_t>(serialized);
    if (size > mostBytes) return tooLarge();
    *image = NewImage(size);
    if (!*image) return Failure{"out of memory"};
    std::memcpy(image->get(), bytes.get(), size);
  }
  if (StateOf(path) != before) {
    return Failure{"changed while it was read (written over, truncated or replaced)"};
  }
  Connection copy;
  if (Result<Done> read = copy.ReadImage(std::move(*image), size); !read) return read.error();
  return copy;
}

Result<Connection> Connection::OpenForWriting(const std::string& path) {
  Connection connection;
  if (Result<Done> opened = connection.Open(PlainName(path), SQLITE_OPEN_READWRITE); !opened) {
    return Failure{opened.reason()};
  }
  return connection;
}

Result<Connection> Connection::OpenInMemory() {
  Connection connection;
  // The name goes straight to Open, since PlainName would make it a file.
  if (Result<Done> opened = connection.Open(
          ":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY);
      !opened) {
    return Failure{opened.reason()};
  }
  return connection;
}

Result<Statement> Connection::Prepare(const std::string& sql) const {
  sqlite3_stmt* raw = nullptr;
  // Only the first statement in the text is compiled; Execute runs them all.
  if (sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return Fail();
  }
  return Statement(db_.get(), raw);
}

Result<Done> Connection::Execute(const std::string& sql) const {
  // Stops at the first error. Statements before it keep their effect unless the caller rolls back
  // a transaction around them.
  if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return Fail();
  return Done{};
}

Result<std::int64_t> Connection::Number(const std::string& sql) const {
  Result<Statement> st = Prepare(sql);
  if (!st) return Failure{st.reason()};
  const std::int64_t value = st->Step() ? st->WholeNumber(0) : 0;
  // Step is false both for no row and for an error; only this test tells them apart.
  if (st->Failed()) return Failure{st->Reason()};
  return value;
}

std::optional<std::int64_t> ScannedRow::WholeNumber(int column) const {
  if (sqlite3_value_type(values_[column]) != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_value_int64(values_[column]);
}

std::int64_t ScannedRow::Truncated(int column) const {
  return sqlite3_value_int64(values_[column]);
}

std::optional<double> ScannedRow::Real(int column) const {
  const int type = sqlite3_value_type(values_[column]);
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return std::nullopt;
  return sqlite3_value_double(values_[column]);
}

namespace {

// What the scan's aggregate function carries from row to row.
struct Scanning {
  const std::function<Result<Done>(const ScannedRow&)>* row;
  std::optional<Failure> failure;
};

void ScanStep(sqlite3_context* context, int /*count*/, sqlite3_value** values) {
  auto& scanning = *static_cast<Scanning*>(sqlite3_user_data(context));
  if (scanning.failure) return;
  Result<Done> taken = (*scanning.row)(ScannedRow(values));
  if (!taken) {
    scanning.failure = taken.error();
    sqlite3_result_error(context, "the scan was ended", -1);
  }
}

void ScanEnd(sqlite3_context* context) {
  sqlite3_result_null(context);
}

}  // namespace

Result<Done> Connection::Scan(std::string_view table, std::span<const std::string_view> columns,
                              const std::function<Result<Done>(const ScannedRow&)>& row) const {
  constexpr char kFunction[] = "kalderun_scan";
  Scanning scanning{&row, std::nullopt};
  if (sqlite3_create_function_v2(db_.get(), kFunction, static_cast<int>(columns.size()),
                                 SQLITE_UTF8, &scanning, nullptr, ScanStep, ScanEnd,
                                 nullptr) != SQLITE_OK) {
    return Fail();
  }
  std::string arguments;
  for (const std::string_view column : columns) {
    arguments += (arguments.empty() ? "" : ", ") + std::string(column);
  }
  const std::string sql =
      "SELECT " + std::string(kFunction) + "(" + arguments + ") FROM " + std::string(table);
  const int rc = sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, nullptr);
  const std::optional<Failure> failed = rc == SQLITE_OK ? std::nullopt : std::optional(Fail());
  // The function goes with the scan: `scanning` lives no longer.
  sqlite3_create_function_v2(db_.get(), kFunction, static_cast<int>(columns.size()), SQLITE_UTF8,
                             nullptr, nullptr, nullptr, nullptr, nullptr);
  if (scanning.failure) return *scanning.failure;
  if (failed) return *failed;
  return Done{};
}

Result<Done> Connection::SetSchemaVersion(int version) const {
  return Execute("PRAGMA user_version = " + std::to_string(version));
}

bool Connection::HasTable(std::string_view name) const {
  Result<Statement> st =
      Prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = :name");
  if (!st) return false;
  st->Bind("name", name);
  return st->Step();
}

Result<std::string> Connection::Image() const {
  sqlite3_int64 size = 0;
  // With flags 0 the image is a copy that the caller owns, hence the sqlite3_free once its bytes
  // are in the string.
  unsigned char* image = sqlite3_serialize(db_.get(), "main", &size, 0);
  if (image == nullptr) return Fail();
  std::string bytes(reinterpret_cast<const char*>(image), static_cast<std::size_t>(size));
  sqlite3_free(image);
  return bytes;
}

Result<std::map<std::string, std::string>> ReadMetadata(const Connection& db) {
  std::map<std::string, std::string> rows;
  // Preparing the query would fail without the table, so its absence is settled first and gives an
  // empty map.
  if (!db.HasTable(metadata::kTable)) return rows;
  const std::string_view columns[] = {metadata::kKey, metadata::kValue};
  Result<Statement> st = db.Prepare(SelectSql(metadata::kTable, columns));
  if (!st) return Failure{st.reason()};
  const int key = st->Column(metadata::kKey);
  const int value = st->Column(metadata::kValue);
  while (st->Step()) {
    std::optional<std::string> k = st->Text(key);
    std::optional<std::string> v = st->Text(value);
    if (k && v) rows[std::move(*k)] = std::move(*v);
  }
  if (st->Failed()) return Failure{st->Reason()};
  return rows;
}

Result<Done> WriteMetadata(const Connection& db,
                           std::span<const std::pair<std::string_view, std::string>> rows) {
  Result<Statement> st = db.Prepare(InsertSql(MetadataTable()));
  if (!st) return Failure{st.reason()};
  // One statement serves every row, as Run clears it each time. A repeated key breaks the primary
  // key and ends the loop; rows already written stay unless the caller rolls them back.
  for (const auto& [key, value] : rows) {
    st->Bind(metadata::kKey, key);
    st->Bind(metadata::kValue, value);
    if (Result<Done> done = st->Run(); !done) return done;
  }
  return Done{};
}

}  // namespace kalderun::navdb
