// Shared by the fuzz targets: a failed check aborts, so libFuzzer keeps the
// input; and a second, plainly written DOS line splitter to compare with.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "calc/dat_tables.h"

#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

namespace kalderun::fuzz {

// The lines as DosTextReader gives them, checking its contract on the way.
inline std::vector<std::string> ReaderLines(std::string_view bytes) {
  DosTextReader reader(bytes);
  std::vector<std::string> lines;
  while (!reader.AtEnd()) {
    FUZZ_CHECK(lines.size() < bytes.size());  // every line consumes a byte
    lines.push_back(reader.ReadLine());
    FUZZ_CHECK(lines.back().size() <= kLineBound);
    FUZZ_CHECK(lines.back().find_first_of("\r\n\x1A") == std::string::npos);
  }
  FUZZ_CHECK(reader.ReadLine().empty());
  FUZZ_CHECK(reader.AtEnd());
  return lines;
}

// The same rules the other way round: cut at the first 1Ah, split at CR LF,
// CR or LF, no line after a final line end, each line cut to 255.
inline std::vector<std::string> ModelLines(std::string_view bytes) {
  std::string_view text = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(current.substr(0, kLineBound));
      current.clear();
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current += text[i];
    }
  }
  if (!current.empty()) lines.push_back(current.substr(0, kLineBound));
  return lines;
}

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong
// form, no surrogate, nothing above U+10FFFF.
inline bool ValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xC2 ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF5 ? 4
                                             : 0;
    if (length == 0 || i + length > text.size()) return false;
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

inline bool SameReal(Real a, Real b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace kalderun::fuzz
