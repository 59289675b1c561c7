// kalderun-navdata: the stations of the FAA NASR navaid base table
// (NAV_BASE.csv).
#pragma once

#include <string>
#include <vector>

#include "convert.h"

namespace kalderun::tool {

// The VOR, VOR/DME and VORTAC rows whose status is not SHUTDOWN, chosen as
// Convert describes, in file order; skipped rows are counted in `counts`.
// `cycle` gets the table's effective date as 2026-01-22. Fails (kExitInput)
// for a wrong header, a missing column, a broken CSV or an effective date
// that is not one date, naming file, line and column.
ToolResult<std::vector<Station>> NasrStations(const CsvSource& source, const Selection& selection,
                                              FileResult& counts, std::string& cycle);

}  // namespace kalderun::tool
