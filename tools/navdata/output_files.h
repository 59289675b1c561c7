// kalderun-navdata: reading the input files and writing the output files
// all together or not at all.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kalderun::tool {

// The whole file; throws ToolError (kExitInput) naming it.
std::string ReadFile(const std::string& path);

// Writes every file (path, bytes) or none. A target that is a directory is
// refused before anything is written. Each file goes to a temporary file in
// its folder (.NAME.tmp-XXXXXX); only when all are written and flushed are
// they renamed into place, the old files kept aside until every rename has
// succeeded and put back otherwise. Throws ToolError (kExitWrite) naming the
// file. The temporary files are removed on every way out, a terminating
// signal included (the signal then ends the process as it would have).
// before_rename, when given, runs after the temporary files are written.
void WriteFilesAtomically(const std::vector<std::pair<std::string, std::string>>& files,
                          const std::function<void()>& before_rename = {});

}  // namespace kalderun::tool
