// kalderun-navdata: reading the input files and writing the output files
// all together or not at all.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kalderun::tool {

// The whole file; throws ToolError (kExitInput) naming it.
std::string ReadFile(const std::string& path);

// Writes every file (path, bytes) or none: each goes to a temporary file in
// its folder, and only when all are written and flushed are they renamed
// into place. Throws ToolError (kExitWrite) naming the file; the temporary
// files are removed.
void WriteFilesAtomically(const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace kalderun::tool
