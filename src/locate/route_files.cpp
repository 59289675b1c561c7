/*
 * Writes numbered output parts to a folder, one file at a time, through a sink that forwards to
 * Write. A part may come in several pieces; its last one commits the file and records its path.
 */
#include "locate/route_files.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "locate/sheet.h"
#include "pc/posix_files.h"

namespace kalderun::locate {

bool SplitsIntoFiles(const SharedOptions& options) {
  return options.format.Is(FormatKind::kMap) && TakesOutputFolder(options.format);
}

std::string PartBase(const SharedOptions& options, const std::string& base) {
  return options.sortie.empty() ? base : options.sortie + "-" + base;
}

PartFiles::PartFiles(std::string dir, std::string base, const OutputFormat& format)
    : dir_(std::move(dir)), base_(std::move(base)), extension_(format.extension) {}

PartFiles::~PartFiles() = default;

// The sink holds a bare `this`, so the PartFiles must outlive it and stay in place.
output::PartSink PartFiles::Sink() {
  return [this](int number, std::string_view bytes, bool end) { return Write(number, bytes, end); };
}

bool PartFiles::Write(int number, std::string_view bytes, bool end) {
  // The first failure is final: later calls write nothing.
  if (failed_) return false;
  // A new number opens the next file, so the pieces of a part must arrive together.
  if (number != open_) {
    path_ = dir_ + "/" + NumberedName(static_cast<std::size_t>(number), base_) + "." + extension_;
    file_.emplace(path_);
    open_ = number;
  }
  if (!file_->Write(bytes) || (end && !file_->Commit())) {
    // The file before it is kept; no part after it is written.
    failed_ = "cannot write " + path_ + ": " + std::strerror(file_->error());
    // Released only after the message has read its error.
    file_.reset();
    return false;
  }
  if (end) {
    file_.reset();
    written_ += path_ + "\n";
  }
  return true;
}

}  // namespace kalderun::locate
