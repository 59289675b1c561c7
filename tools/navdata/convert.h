// kalderun-navdata: the conversion of the CSV sources into the DAT files,
// with the counts of what was kept and skipped.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "selection.h"

namespace kalderun::tool {

struct FileResult {
  std::string bytes;  // the file: CP437 text, CR LF line ends
  std::size_t kept = 0;
  std::array<std::size_t, kSkipKinds> skipped{};
  std::size_t Skipped() const;
};

struct Conversion {
  FileResult vor;
  FileResult airports;
};

// Converts the two CSV files. navaids.csv rows of type VOR, VOR-DME and
// VORTAC are stations; navaids carry no region, so a station takes the
// region of its associated airport, or else the one most of its five
// nearest airports of the country share. Throws ToolError (kExitInput) for a
// missing header or column or a broken CSV; `navaids_name` and
// `airports_name` name the files in the message.
Conversion Convert(std::string_view navaids_csv, std::string_view airports_csv,
                   const Selection& selection, std::string_view navaids_name = "navaids.csv",
                   std::string_view airports_name = "airports.csv");

// "VOR.DAT: 998 kept, 52 skipped (52 outside region); AIRPORT.DAT: ..."
std::string Summary(const Conversion& conversion);

}  // namespace kalderun::tool
