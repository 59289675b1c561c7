// kalderun-navdata: makes VOR.DAT, AIRPORT.DAT and the navigation database
// from the FAA NASR navaid table and the OurAirports open data. The parsing,
// selection and formatting are pure functions in the headers below; only
// the output files and RunNavdataTool touch files.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "change_report.h"
#include "convert.h"
#include "csv_reader.h"
#include "dat_format.h"
#include "database.h"
#include "nasr.h"
#include "options.h"
#include "output_files.h"
#include "row_selection.h"
#include "tool_result.h"

namespace kalderun::tool {

// The whole tool: args without the program name; the summary and messages
// to `err`; help, version and the change report to `out`. Returns the exit code. before_rename is
// passed to WriteFilesAtomically. The progress line goes to `progressFd`,
// the descriptor `err` writes to (none when -1).
int RunNavdataTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const std::function<void()>& beforeRename = {}, int progressFd = -1);

}  // namespace kalderun::tool
