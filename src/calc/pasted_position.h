// Positions as they are pasted from receivers, packet radio, map links and
// web pages, brought into the plain forms a position reader takes (decimal
// degrees, or degrees and minutes apart with a hemisphere letter on each).
// Pure; the standard library only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "calc/result.h"

namespace kalderun {

// `text` with Unicode spaces (no-break, thin, figure, narrow no-break,
// ideographic) as blanks, zero-width characters and byte order marks left
// out, and the minus sign U+2212 as '-'.
std::string PlainSpaces(std::string_view text);

// An NMEA 0183 sentence ($GPGGA, $GPRMC, $GPGLL from any talker: $GNGGA,
// $GLRMC, ...), its checksum checked when it has one (over the sentence
// in capitals, as NMEA writes it, so that case does not matter), or NMEA
// position
// fields alone (4152.687,N,08737.788,W): the position as degrees and
// minutes apart ("41 52.687N 087 37.788W"). nullopt when the text is
// neither; a failure with the reason when it is one but gives no position
// (a wrong checksum, a receiver without a fix, another sentence).
Result<std::optional<std::string>> FromNmea(std::string_view text);

// A map link holding a position: Google's /@41.878113,-87.629799,15z,
// !3d41.878113!4d-87.629799 and ?q= (also query=, ll=, sll=, daddr=,
// destination=, center=), geo:41.878113,-87.629799, OpenStreetMap's
// #map=15/41.878113/-87.629799 and mlat=/mlon=, Bing's cp=41.878113~
// -87.629799: "41.878113 -87.629799", as written. nullopt when the text is
// no link (no "://", and no "geo:" or "www." at its start); a failure with
// the reason when it is a link that holds no position.
Result<std::optional<std::string>> FromMapLink(std::string_view text);

// The wrappings of a position taken off and its words made letters and
// marks: surrounding brackets; labels (Lat: 41.8 Lon: -87.6, lat=41.8,
// lon=-87.6, Latitude ... Longitude ..., either order, latitude first in
// the result; a "Coordinates:" or "lat/lon:" heading); semicolons as
// commas; North, South, East, West as N, S, E, W; deg, degrees, min,
// minutes, sec, seconds (and m and s on numbers after degrees and minutes:
// 41d52m41.2s) as ° ' "; a hemisphere letter run together between two
// numbers set apart (41.878113N87.629799W). Anything else is kept.
std::string Unwrapped(std::string_view text);

}  // namespace kalderun
