/*
 * Answers questions about the rows of kFormats by walking the table from its start, so names are
 * joined in the order the table lists them.
 */
#include "locate/formats.h"

#include <vector>

namespace kalderun::locate {

const OutputFormat* FindFormat(std::string_view name) {
  for (const OutputFormat& format : kFormats) {
    if (format.name == name) return &format;
  }
  return nullptr;
}

bool TakesOutputFolder(const OutputFormat& format) {
  // The kind is tested before Map() is called, since std::get throws on a row that holds another
  // type.
  return format.Is(FormatKind::kPage) ||
         (format.Is(FormatKind::kMap) &&
          (format.Map() == output::MapFormat::kGpx || format.Map() == output::MapFormat::kFpl));
}

std::string FormatNames(std::string_view between, std::string_view last,
                        bool (*keep)(const OutputFormat&)) {
  std::vector<std::string_view> names;
  for (const OutputFormat& format : kFormats) {
    if (keep == nullptr || keep(format)) names.push_back(format.name);
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Three names give a, between, b, last, c; two names are joined by `last` alone.
    if (i > 0) text += i + 1 == names.size() ? last : between;
    text += names[i];
  }
  return text;
}

}  // namespace kalderun::locate
