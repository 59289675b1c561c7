// The navigation database module: rows written and read by column name,
// failures as reasons, the metadata, the file image, opening for reading
// and the checksums.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "navdb/database.h"
#include "navdb/schema.h"
#include "navdb/sha256.h"
#include "support/ordinary_user.h"
#include "support/temp_dir.h"

namespace kalderun::navdb {
namespace {

using kalderun::test::TempDir;

constexpr std::uint64_t kMostBytes = std::uint64_t{64} << 20;

// A new database in memory with the schema.
Connection Schema() {
  // ASSERT macros return from the enclosing function without a value, so this helper, which
  // returns a Connection, can only use EXPECT.
  Result<Connection> db = Connection::OpenInMemory();
  EXPECT_TRUE(db) << db.reason();
  const Result<Done> made = db->Execute(SchemaSql());
  EXPECT_TRUE(made) << made.reason();
  // The Result owns the Connection and is not itself the return type, so the move out of it has to
  // be written.
  return std::move(*db);
}

// A failed ASSERT in here leaves only this helper: the calling test goes on and fails later at
// opening the path. The stream is a temporary, closed at the end of its statement, so the bytes
// are on disk when the helper returns.
void WriteImage(const Connection& db, const std::string& path) {
  const Result<std::string> image = db.Image();
  ASSERT_TRUE(image) << image.reason();
  std::ofstream(path, std::ios::binary) << *image;
}

TEST(Navdb, RowsAreWrittenAndReadByColumnName) {
  const Connection db = Schema();
  Result<Statement> insert = db.Prepare(InsertSql(StationsTable()));
  ASSERT_TRUE(insert) << insert.reason();
  namespace st = stations;
  // Bind takes text, numbers and optionals. An optional without a value, as for the channel, is
  // stored as NULL, and so is a column that is never bound, such as the state.
  insert->Bind(st::kId, std::size_t{7});
  insert->Bind(st::kIdent, "JOT");
  insert->Bind(st::kName, std::string("JOLIET"));
  insert->Bind(st::kType, "VOR/DME");
  insert->Bind(st::kFreq, std::optional<double>(112.3));
  insert->Bind(st::kChannel, std::optional<std::string>());
  insert->Bind(st::kLat, 41.5468);
  insert->Bind(st::kLon, -88.3182);
  insert->Bind(st::kMagVarYear, std::optional<int>(1965));
  insert->Bind(st::kCountry, "US");
  insert->Bind(st::kSource, "FAA NASR");
  ASSERT_TRUE(insert->Run());

  // Asked for in another order than the table's: each value by its name.
  const std::string_view columns[] = {st::kLon,  st::kChannel,    st::kIdent,
                                      st::kFreq, st::kMagVarYear, st::kId};
  // Column looks a name up among the columns selected here and gives its index, or -1 for one that
  // was not selected.
  Result<Statement> row = db.Prepare(SelectSql(st::kTable, columns, "ORDER BY id"));
  ASSERT_TRUE(row) << row.reason();
  EXPECT_EQ(row->Column(st::kState), -1);  // not asked for
  ASSERT_TRUE(row->Step());
  // Exact comparison is right: SQLite keeps a REAL as an 8-byte double, so the value comes back
  // bit for bit.
  EXPECT_EQ(row->Real(row->Column(st::kLon)), -88.3182);
  EXPECT_EQ(row->Text(row->Column(st::kIdent)), "JOT");
  EXPECT_EQ(row->Real(row->Column(st::kFreq)), 112.3);
  EXPECT_EQ(row->Text(row->Column(st::kChannel)), std::nullopt);
  EXPECT_EQ(row->Real(row->Column(st::kIdent)), std::nullopt);  // a text is no number
  EXPECT_TRUE(row->IsWholeNumber(row->Column(st::kId)));
  EXPECT_EQ(row->WholeNumber(row->Column(st::kId)), 7);
  EXPECT_EQ(row->WholeNumber(row->Column(st::kMagVarYear)), 1965);
  // Step gives false both at the end of the rows and on an error; Failed tells the two apart.
  EXPECT_FALSE(row->Step());
  EXPECT_FALSE(row->Failed());
}

TEST(Navdb, FailuresCarrySqlitesReasonAndStick) {
  const Connection db = Schema();
  Result<Statement> insert = db.Prepare(InsertSql(AirportsTable()));
  ASSERT_TRUE(insert);
  // A name the statement has no parameter for is a failure, not a NULL.
  insert->Bind("idnet", "KJOT");
  // A later Bind that succeeds does not clear the earlier failure: Run still reports the unknown
  // parameter, and no SQL error takes its place.
  insert->Bind(airports::kName, "JOLIET");
  Result<Done> run = insert->Run();
  ASSERT_FALSE(run);
  EXPECT_EQ(run.reason(), "no parameter :idnet");
  EXPECT_FALSE(insert->Step());  // it stays failed

  // The first statement stays failed, so the constraint is tried on a fresh one. Its ident is left
  // unbound and goes in as NULL, which the table refuses.
  Result<Statement> again = db.Prepare(InsertSql(AirportsTable()));
  ASSERT_TRUE(again);
  again->Bind(airports::kName, "JOLIET");
  run = again->Run();
  ASSERT_FALSE(run);
  EXPECT_NE(run.reason().find("NOT NULL constraint failed: airports.ident"), std::string::npos)
      << run.reason();

  // SQL that names an unknown column fails already in Prepare, before any Bind or Step.
  const Result<Statement> bad = db.Prepare("SELECT missing FROM airports");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.reason(), "no such column: missing");
}

TEST(Navdb, MetadataAndSchemaVersionThroughTheFileImage) {
  const TempDir dir;
  const std::string path = dir / std::string(kFileName);
  {
    const Result<Connection> bare = Connection::OpenInMemory();
    ASSERT_TRUE(bare);
    const Result<std::map<std::string, std::string>> none = ReadMetadata(*bare);
    ASSERT_TRUE(none) << none.reason();
    EXPECT_TRUE(none->empty());  // no table: nothing, no failure
  }
  const Connection db = Schema();
  const std::pair<std::string_view, std::string> rows[] = {
      {metadata::kVorDatSha256, "ab"}, {metadata::kStationsCycle, "2026-01-22"}};
  ASSERT_TRUE(WriteMetadata(db, rows));
  // The version must be set before the image is taken, since the file holds only what the database
  // held at that moment.
  ASSERT_TRUE(db.SetSchemaVersion(kSchemaVersion));
  WriteImage(db, path);

  const Result<Connection> read = Connection::OpenForReading(path);
  ASSERT_TRUE(read) << read.reason();
  EXPECT_EQ(*read->SchemaVersion(), kSchemaVersion);
  const Result<std::map<std::string, std::string>> values = ReadMetadata(*read);
  ASSERT_TRUE(values) << values.reason();
  // The keys are spelled out here instead of taken from the constants, so a renamed key, which
  // would no longer match existing files, fails the test.
  EXPECT_EQ(*values, (std::map<std::string, std::string>{{"stations_cycle", "2026-01-22"},
                                                         {"vor_dat_sha256", "ab"}}));
  // A key written twice breaks the table's key.
  EXPECT_FALSE(WriteMetadata(db, rows));
}

TEST(Navdb, ReadingNeverMakesAFileAndNamesWhatIsWrong) {
  const TempDir dir;
  const Result<Connection> missing = Connection::OpenForReading(dir / "none.sqlite");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.reason(), "unable to open database file");
  // Opening a missing file for reading must not leave an empty one behind, which a later run would
  // find and take for a database.
  EXPECT_FALSE(std::filesystem::exists(dir / "none.sqlite"));

  dir.Write("notes.sqlite", "not a database, but somebody's notes");
  const Result<Connection> notes = Connection::OpenForReading(dir / "notes.sqlite");
  ASSERT_TRUE(notes);  // SQLite reads the header only when asked
  const Result<std::int64_t> version = notes->SchemaVersion();
  ASSERT_FALSE(version);
  EXPECT_EQ(version.reason(), "file is not a database");

  // A relative name that reads like a URI is a file name.
  const std::string cwd = std::filesystem::current_path();
  // The name below is relative, so the working directory has to be the temporary folder for it to
  // be looked up there.
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  // Read as a URI, this would open a database in memory and succeed. Read as a plain file name, it
  // matches no file in the folder, so the open has to fail.
  const Result<Connection> uri = Connection::OpenForReading("file:notes.sqlite?mode=memory");
  // The old directory is restored before the result is checked: a failing ASSERT leaves the test
  // at once, and later tests would run from a folder that has been removed.
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  ASSERT_FALSE(uri);
}

// A database in WAL mode in a folder that cannot be written, without its
// log: read as immutable.
TEST(Navdb, WalDatabaseInAReadOnlyFolderIsReadAsImmutable) {
  const TempDir dir;
  const std::string path = dir / std::string(kFileName);
  {
    const Connection db = Schema();
    ASSERT_TRUE(db.SetSchemaVersion(kSchemaVersion));
    WriteImage(db, path);
    const Result<Connection> wal = Connection::OpenForWriting(path);
    ASSERT_TRUE(wal);
    ASSERT_TRUE(wal->Execute("PRAGMA journal_mode = WAL"));
  }
  ASSERT_FALSE(std::filesystem::exists(path + std::string(kWalSuffix)));
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
  // 0: read, with the version written; 1: not read (the reason on standard error).
  const int read = test::AsOrdinaryUser([&] {
    const Result<Connection> db = Connection::OpenForReading(path);
    const Result<std::int64_t> version =
        db ? db->SchemaVersion() : Result<std::int64_t>(Failure{db.reason()});
    if (!version) std::fprintf(stderr, "%s\n", version.reason().c_str());
    return version && *version == kSchemaVersion ? 0 : 1;
  });
  ::chmod(dir.Path().c_str(), 0755);
  EXPECT_EQ(read, 0);
}

// A copy is the database as it was when it was taken: what is done to the
// file afterwards, through SQLite or not, is never seen; the log's pages of
// a WAL database are in it; a file beyond the bound is refused.
TEST(Navdb, ACopyIsTheDatabaseAsItWasWhenTaken) {
  const TempDir dir;
  const std::string path = dir / std::string(kFileName);
  const auto cycle = [](const Result<Connection>& db) {
    if (!db) return "no copy: " + db.reason();
    const Result<std::map<std::string, std::string>> rows = ReadMetadata(*db);
    if (!rows) return rows.reason();
    const auto found = rows->find("stations_cycle");
    return found == rows->end() ? std::string("none") : found->second;
  };
  {
    const Connection db = Schema();
    ASSERT_TRUE(db.Execute("INSERT INTO metadata VALUES ('stations_cycle', 'first')"));
    WriteImage(db, path);
  }
  const Result<Connection> copy = Connection::OpenCopy(path, kMostBytes);
  {
    const Result<Connection> writer = Connection::OpenForWriting(path);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->Execute("UPDATE metadata SET value = 'second'"));
  }
  EXPECT_EQ(cycle(Connection::OpenCopy(path, kMostBytes)), "second");
  ASSERT_EQ(::truncate(path.c_str(), 0), 0);
  EXPECT_EQ(cycle(copy), "first");

  // Rows committed to the log and not yet to the file (the writer stays
  // open, so nothing is checkpointed).
  std::filesystem::remove(path);
  WriteImage(Schema(), path);
  const Result<Connection> writer = Connection::OpenForWriting(path);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(
      writer->Execute("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                      "INSERT INTO metadata VALUES ('stations_cycle', 'logged')"));
  ASSERT_GT(std::filesystem::file_size(path + std::string(kWalSuffix)), 0u);
  EXPECT_EQ(cycle(Connection::OpenCopy(path, kMostBytes)), "logged");

  const Result<Connection> bounded = Connection::OpenCopy(path, 1024);
  ASSERT_FALSE(bounded);
  EXPECT_NE(bounded.reason().find("larger than"), std::string::npos) << bounded.reason();
  EXPECT_EQ(Connection::OpenCopy(dir / "none.sqlite", kMostBytes).reason(),
            "No such file or directory");
}

TEST(Navdb, Sha256) {
  EXPECT_EQ(*Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(*Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A million bytes are exactly 15625 blocks of 64, so the padding needs a block of its own; the
  // two inputs above each fit into a single block.
  EXPECT_EQ(*Sha256Hex(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
}  // namespace kalderun::navdb
