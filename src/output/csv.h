// CSV fields as RFC 4180 writes them, for every CSV the program writes.
#pragma once

#include <string>
#include <string_view>

namespace kalderun::output {

// Appends `field` as it is, or in double quotes (a quote doubled) when it
// holds a comma, a quote or a line end. Neutralising a formula or a
// control character is the caller's choice, made before.
void AppendCsvField(std::string& out, std::string_view field);

}  // namespace kalderun::output
