// kalderun serve's answers from a planner's own MBTiles file (--tiles):
// its metadata for the page and its tiles by zoom, column and row.
#pragma once

#include <string>

#include "navdb/tiles.h"
#include "serve/http_module.h"

namespace kalderun::serve {

// A tile's address: /tiles/Z/X/Y, Y counted from the north.
inline constexpr char kTilesPath[] = "/tiles/";

// GET /api/tiles: {"tiles":true,"format":"png","mediaType":"image/png",
// "name":...,"minzoom":0,"maxzoom":12,"bounds":[W,S,E,N] (null when the
// file has none)}, or {"tiles":false} when `tiles` is none.
std::string TilesJson(const navdb::TileFile* tiles);

// GET /tiles/Z/X/Y: the tile's bytes with the file's Content-Type; 400
// when Z, X or Y is no whole number (decimal digits only), 404 when there
// are no tiles or the file has none there.
Reply TileReply(const navdb::TileFile* tiles, const std::string& path);

}  // namespace kalderun::serve
