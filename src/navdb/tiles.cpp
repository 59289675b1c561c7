/*
 * Opens an MBTiles database, settles its format, bounds and zoom range once, and then answers
 * single tile reads. Open takes what the metadata table gives, asks the tiles table for a zoom
 * limit the metadata leaves out, and refuses a file whose tile query does not compile. Tile turns
 * the caller's row from the north into the file's row from the south and prepares its own
 * statement under the lock.
 */
#include "navdb/tiles.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace kalderun::navdb {

namespace {

// Open prepares this same text as a check, so a file that passes has the table and columns Tile
// reads.
constexpr char kTileSql[] =
    "SELECT tile_data FROM tiles WHERE zoom_level = :z AND tile_column = :x AND tile_row = :row";

std::optional<std::string> MediaTypeOf(const std::string& format) {
  if (format == "png") return "image/png";
  if (format == "jpg" || format == "jpeg") return "image/jpeg";
  if (format == "webp") return "image/webp";
  return std::nullopt;
}

// Blanks are trimmed by hand because from_chars skips none, and the number must use up the rest:
// "12x" gives nullopt.
std::optional<double> Number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "W,S,E,N" in degrees, west of east and south of north.
std::optional<std::array<double, 4>> BoundsOf(const std::string& text) {
  std::array<double, 4> box{};
  std::size_t from = 0;
  for (std::size_t i = 0; i < box.size(); ++i) {
    // The fourth number runs to the end of the text, so a fifth value leaves a comma inside it and
    // Number refuses it.
    const std::size_t comma = i + 1 < box.size() ? text.find(',', from) : text.size();
    if (comma == std::string::npos) return std::nullopt;
    const std::optional<double> value = Number(std::string_view(text).substr(from, comma - from));
    if (!value) return std::nullopt;
    box[i] = *value;
    from = comma + 1;
  }
  // Written so that a NaN, which from_chars accepts, fails the comparisons. A box across the
  // antimeridian, such as "170,-10,-170,10", gives nullopt as well, since west must be less than
  // east.
  const bool valid = box[0] >= -180 && box[2] <= 180 && box[0] < box[2] && box[1] >= -90 &&
                     box[3] <= 90 && box[1] < box[3];
  if (!valid) return std::nullopt;
  return box;
}

// Takes a plain whole number from 0 to kMostTileZoom; "5.0" or " 5" gives nullopt, and Open then
// falls back on the tiles.
std::optional<int> ZoomOf(const std::string& text) {
  int zoom = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), zoom);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (zoom < 0 || zoom > kMostTileZoom) return std::nullopt;
  return zoom;
}

}  // namespace

Result<std::unique_ptr<TileFile>> TileFile::Open(const std::string& path) {
  Result<Connection> db = Connection::OpenForReading(path);
  if (!db) return Failure{path + ": " + db.reason()};
  const auto notTiles = [&path](const std::string& why) {
    return Failure{path + " is no MBTiles file: " + why};
  };
  Result<Statement> rows = db->Prepare("SELECT name, value FROM metadata");
  if (!rows) return notTiles(rows.reason());
  std::optional<std::string> format;
  TileMetadata metadata;
  std::optional<int> minZoom;
  std::optional<int> maxZoom;
  while (rows->Step()) {
    const std::optional<std::string> name = rows->Text(0);
    const std::optional<std::string> value = rows->Text(1);
    if (!name || !value) continue;
    if (*name == "format") format = *value;
    if (*name == "name") metadata.name = *value;
    // When a name is repeated the last row read decides, even if its value is unreadable and
    // clears an earlier one.
    if (*name == "bounds") metadata.bounds = BoundsOf(*value);
    if (*name == "minzoom") minZoom = ZoomOf(*value);
    if (*name == "maxzoom") maxZoom = ZoomOf(*value);
  }
  // Step returning false ends the loop both after the last row and on an error; this tells the two
  // apart.
  if (rows->Failed()) return notTiles(rows->Reason());
  if (!format) return notTiles("its metadata names no format");
  const std::optional<std::string> mediaType = MediaTypeOf(*format);
  if (!mediaType) return notTiles("its tiles are " + *format + ", not png, jpg or webp");
  metadata.format = *format;
  metadata.mediaType = *mediaType;

  // Compiled but not run: a missing tiles table or column is reported here and not at the first
  // tile.
  if (Result<Statement> tile = db->Prepare(kTileSql); !tile) return notTiles(tile.reason());
  if (!minZoom || !maxZoom) {
    Result<Statement> range = db->Prepare("SELECT MIN(zoom_level), MAX(zoom_level) FROM tiles");
    if (!range) return notTiles(range.reason());
    // Over an empty table the aggregates still give one row, of nulls. Each limit is filled only
    // where the metadata gave none.
    if (range->Step()) {
      const std::optional<std::int64_t> least = range->WholeNumberIf(0);
      const std::optional<std::int64_t> most = range->WholeNumberIf(1);
      if (!minZoom && least && *least >= 0 && *least <= kMostTileZoom) {
        minZoom = static_cast<int>(*least);
      }
      if (!maxZoom && most && *most >= 0 && *most <= kMostTileZoom) {
        maxZoom = static_cast<int>(*most);
      }
    }
    if (range->Failed()) return notTiles(range->Reason());
  }
  metadata.minZoom = minZoom.value_or(0);
  // With no limit known the range is 0 to 30. A greatest zoom below the least is raised to it: 12
  // and 8 become 12 and 12.
  metadata.maxZoom = std::max(metadata.minZoom, maxZoom.value_or(kMostTileZoom));
  return std::unique_ptr<TileFile>(new TileFile(std::move(*db), std::move(metadata)));
}

Result<std::optional<std::string>> TileFile::Tile(int z, std::int64_t x, std::int64_t y) const {
  // Checked before the shift below, which needs a z that is neither negative nor too large for 64
  // bits.
  if (z < 0 || z > kMostTileZoom) return std::optional<std::string>();
  const std::int64_t side = std::int64_t{1} << z;
  if (x < 0 || x >= side || y < 0 || y >= side) return std::optional<std::string>();
  // Declared before the statement, so the statement is destroyed before the lock is released.
  const std::lock_guard lock(mutex_);
  Result<Statement> tile = db_.Prepare(kTileSql);
  if (!tile) return Failure{tile.reason()};
  tile->Bind("z", z);
  tile->Bind("x", x);
  // Rows are flipped from north to south: at zoom 2 the side is 4, so y = 0 reads row 3 and y = 3
  // reads row 0.
  tile->Bind("row", side - 1 - y);
  std::optional<std::string> bytes;
  if (tile->Step()) bytes = tile->Bytes(0);
  // Without this a failed read would look like a tile the file does not have.
  if (tile->Failed()) return Failure{tile->Reason()};
  return bytes;
}

}  // namespace kalderun::navdb
