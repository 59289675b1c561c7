// The flight plan and GPX of a command as numbered files in an --output
// folder, when what they hold passes what a unit takes in one file.
#pragma once

#include <optional>
#include <string>

#include "locate/options.h"
#include "output/map_writer.h"
#include "pc/posix_files.h"

namespace kalderun::locate {

// True for the formats that may be split into numbered files (gpx, fpl).
bool SplitsIntoFiles(const SharedOptions& options);

// The files' name after their number: `base`, or with --sortie A1
// "A1-base", so that the sorties' files can share a folder.
std::string PartBase(const SharedOptions& options, const std::string& base);

// The numbered files of one run: part n of the run as DIR/NNN-BASE.EXT
// ("plans/001-pattern.fpl"), made as the writer gives its bytes, each
// whole or not at all (ReplacingFile). A part that cannot be written ends
// the parts there, the files before it kept.
class PartFiles {
 public:
  PartFiles(std::string dir, std::string base, const OutputFormat& format);
  PartFiles(const PartFiles&) = delete;
  PartFiles& operator=(const PartFiles&) = delete;
  ~PartFiles();

  // The sink for the writer; it refers to this object.
  output::PartSink Sink();
  // The paths written, one a line.
  const std::string& Written() const { return written_; }
  // Why a file could not be written, if one could not ("cannot write PATH: REASON").
  const std::optional<std::string>& Failed() const { return failed_; }

 private:
  bool Write(int number, std::string_view bytes, bool end);

  std::string dir_, base_, extension_;
  std::optional<ReplacingFile> file_;  // the part being written
  int open_ = 0;                       // its number
  std::string path_;
  std::string written_;
  std::optional<std::string> failed_;
};

}  // namespace kalderun::locate
