// A planner's own raster tiles in an MBTiles file: an SQLite database with
// a table tiles(zoom_level, tile_column, tile_row, tile_data), its rows
// counted from the south (TMS), and a table metadata(name, value). Opened
// read-only; read by any number of threads at once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "calc/result.h"
#include "navdb/database.h"

namespace kalderun::navdb {

// The deepest zoom level a tile is looked up at (2^30 tiles a side).
inline constexpr int kMostTileZoom = 30;

struct TileMetadata {
  std::string format;     // "png", "jpg" or "webp"
  std::string mediaType;  // its Content-Type: "image/png", ...
  std::string name;       // the metadata's name, empty when it has none
  // west, south, east, north in degrees; none when the metadata has no
  // readable bounds.
  std::optional<std::array<double, 4>> bounds;
  int minZoom = 0;  // the metadata's, else the least zoom_level of a tile
  int maxZoom = 0;  // the metadata's, else the greatest
};

class TileFile {
 public:
  // Fails with the reason when the file cannot be opened, is no SQLite
  // database, lacks either table or their columns, or names no format
  // of png, jpg (jpeg) or webp.
  static Result<std::unique_ptr<TileFile>> Open(const std::string& path);

  const TileMetadata& Metadata() const { return metadata_; }

  // The tile at zoom `z`, column `x` and row `y` counted from the north
  // (as a web map asks): its bytes, nullopt when the file has none there
  // (or x or y is outside the zoom's 2^z), or the reason a read failed.
  Result<std::optional<std::string>> Tile(int z, std::int64_t x, std::int64_t y) const;

 private:
  TileFile(Connection db, TileMetadata metadata)
      : db_(std::move(db)), metadata_(std::move(metadata)) {}
  Connection db_;
  // The connection is used by one thread at a time. Each read prepares
  // its own statement, which keeps a failure (another program's lock held
  // past kBusyMilliseconds, say) to that read.
  mutable std::mutex mutex_;
  TileMetadata metadata_;
};

}  // namespace kalderun::navdb
