/*
 * Answers tile requests from a tile file or from none: one function writes the metadata as JSON,
 * the other reads zoom, column and row from the path before it asks the file.
 */
#include "serve/tiles.h"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace kalderun::serve {

namespace {

Reply Text(int status, const std::string& text) {
  Reply reply;
  reply.status = status;
  reply.body = text + "\n";
  return reply;
}

// Digits only, at most 10 of them (no sign, no blank, no "0x").
std::optional<std::int64_t> Digits(std::string_view text) {
  // Ten digits reach at most 9999999999, so the sum below cannot overflow 64 bits.
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string TilesJson(const navdb::TileFile* tiles) {
  if (tiles == nullptr) return R"({"tiles":false})";
  const navdb::TileMetadata& m = tiles->Metadata();
  nlohmann::ordered_json json{
      {"tiles", true},        {"format", m.format},   {"mediaType", m.mediaType}, {"name", m.name},
      {"minzoom", m.minZoom}, {"maxzoom", m.maxZoom}, {"bounds", nullptr}};
  if (m.bounds) json["bounds"] = *m.bounds;
  return json.dump();
}

Reply TileReply(const navdb::TileFile* tiles, const std::string& path) {
  std::array<std::int64_t, 3> zxy{};
  // The path must begin with kTilesPath: the prefix is cut by length, not compared.
  std::string_view rest = std::string_view(path).substr(std::string_view(kTilesPath).size());
  for (std::size_t i = 0; i < zxy.size(); ++i) {
    // The last part takes all that is left: /tiles/3/4/5/6 reads "5/6" as the row and gets 400,
    // while /tiles/3/4 lacks a slash and gets 404.
    const std::size_t slash = i + 1 < zxy.size() ? rest.find('/') : rest.size();
    if (slash == std::string_view::npos) return Text(404, "a tile is /tiles/Z/X/Y");
    const std::optional<std::int64_t> number = Digits(rest.substr(0, slash));
    if (!number) return Text(400, "a tile's zoom, column and row are whole numbers: /tiles/Z/X/Y");
    zxy[i] = *number;
    // After the last number slash + 1 lies past the end, which remove_prefix does not allow.
    rest.remove_prefix(std::min(rest.size(), slash + 1));
  }
  if (tiles == nullptr) return Text(404, "no tiles are served (kalderun serve --tiles FILE)");
  // Tested before the cast to int, which a ten-digit zoom might not fit.
  if (zxy[0] > navdb::kMostTileZoom) return Text(404, "no such tile");
  Result<std::optional<std::string>> tile = tiles->Tile(static_cast<int>(zxy[0]), zxy[1], zxy[2]);
  if (!tile) return Text(500, "the tiles cannot be read: " + tile.reason());
  if (!*tile) return Text(404, "no such tile");
  Reply reply;
  reply.body = std::move(**tile);
  reply.mediaType = tiles->Metadata().mediaType;
  return reply;
}

}  // namespace kalderun::serve
