/*
 * Carries a command's items to their output as text lines, a map file or drawn pages. OpenSink
 * picks the sink, and the command then calls Begin, Add for each item, and End. Output gathers in
 * the buffer of out_, which is written between records or at the end. A failure is said on the
 * error output and its exit code kept in code_, which stops further items in the map and page
 * sinks and outranks the command's own code in Written. With pages, control goes back and forth:
 * PageSink gives itself to the item, which calls AddPage.
 */
#include "locate/sink.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "calc/base.h"
#include "locate/command.h"
#include "locate/sheet.h"
#include "pc/posix_files.h"

namespace kalderun::locate {

void SinkItem::Lines(Format /*format*/, std::string& /*out*/) const {}

// Success rather than a failure, so that the sink passes over an item without map content and
// takes the next.
Result<Done> SinkItem::Map(output::MapWriter& /*writer*/, std::string& /*out*/) const {
  return Done{};
}

Result<Done> SinkItem::Pages(PageSink& /*pages*/) const {
  return Done{};
}

bool SinkOutput::Flush() {
  std::size_t done = 0;
  // write may take only a part of the bytes, so the rest is offered again, as it is after EINTR.
  // Any other error makes Ok() false and ends the loop.
  while (done < buffer_.size() && Ok()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
    } else if (errno == EPIPE) {
      // Reached only when SIGPIPE is ignored or blocked; by default the signal ends the process
      // before write returns.
      closed_ = true;
    } else if (errno != EINTR) {
      error_ = errno;
    }
  }
  // Cleared after a failure too: what could not be written is dropped, not kept for another try.
  buffer_.clear();
  return Ok();
}

bool SinkOutput::FlushIfFull() {
  constexpr std::size_t kFull = std::size_t{1} << 16;
  return buffer_.size() < kFull ? Ok() : Flush();
}

// The options are held by reference and must outlive the sink. The settings are copied, but their
// string views still point at the caller's text.
Sink::Sink(const SharedOptions& options, const SinkSettings& settings, int out, int err)
    : options_(options), settings_(settings), out_(out), err_(err) {}

Sink::~Sink() = default;

void Sink::Say(const std::string& line) const {
  WriteAll(err_, std::string(settings_.command) + ": " + EscapeControls(line) + "\n");
}

// Flushes first, so that the checks below cover the last bytes as well. A reader gone away is
// looked at before a write error, and a write error outranks code_.
int Sink::Written(int code) {
  out_.Flush();
  if (out_.Closed()) return settings_.stream ? kExitOk : code_.value_or(code);
  if (out_.Error() != 0) {
    Say(std::string("cannot write the ") + (settings_.stream ? "answers" : "answer") + ": " +
        std::strerror(out_.Error()));
    return kExitTargetFailed;
  }
  return code_.value_or(code);
}

bool LineSink::Add(const SinkItem& item) {
  item.Lines(LinesFormat(), out_.Buffer());
  // Tested after a whole item has been added, so a flush never splits one.
  return out_.FlushIfFull();
}

int LineSink::End(int code) {
  return Written(code);
}

MapSink::MapSink(const SharedOptions& options, const SinkSettings& settings, int out, int err)
    : Sink(options, settings, out, err) {}

MapSink::~MapSink() = default;

bool MapSink::Begin() {
  if (options_.outputDir) {
    if (Result<Done> folder = MakeSheetFolder(*options_.outputDir); !folder) {
      Say(folder.reason());
      code_ = kExitNoSheet;
      return false;
    }
    // Made before the writer, whose part sink refers to this object, and held by pointer so that
    // its address stays the same.
    files_ = std::make_unique<PartFiles>(
        *options_.outputDir, PartBase(options_, std::string(settings_.partBase)), options_.format);
  }
  Result<std::unique_ptr<output::MapWriter>> writer = output::NewMapWriter(
      options_.format.Map(), files_ ? files_->Sink() : output::PartSink{}, options_.sortie);
  if (!writer) {
    Say(writer.reason());
    // writer_ stays null here, which tells End that there is no file to end.
    code_ = kExitNoSheet;
    return false;
  }
  writer_ = std::move(*writer);
  writer_->Begin(out_.Buffer());
  return true;
}

bool MapSink::Add(const SinkItem& item) {
  if (code_) return false;
  const Result<Done> put = item.Map(*writer_, out_.Buffer());
  // One answer stays in the buffer until End, so that an item refused later can still leave
  // nothing written.
  if (put) return !settings_.stream || out_.FlushIfFull();
  Say(put.reason());
  // A file too large for a unit, or one answer's, is not written at all.
  code_ = !settings_.stream || writer_->TooLarge() ? kExitUsage : kExitTargetFailed;
  return false;
}

bool MapSink::Flush() {
  return settings_.stream ? out_.Flush() : out_.Ok();
}

int MapSink::End(int code) {
  if (!writer_ || code_ == kExitUsage) return code_.value_or(code);  // said; nothing written
  // The file is ended even when the run stopped early.
  writer_->End(out_.Buffer(), [this] {
    if (settings_.stream) out_.FlushIfFull();
  });
  // Dropped before the files are read below, as the writer may still refer to them. A second End
  // then finds no writer and returns at once.
  writer_.reset();
  if (files_) {
    // The new files' names made durable, once for the run.
    if (!files_->Written().empty()) SyncFolder(*options_.outputDir);
    if (files_->Failed()) {
      Say(*files_->Failed());
      code_ = kExitTargetFailed;
    }
    // One answer names its files only when every one was written.
    if (settings_.stream || !code_) out_.Buffer() += files_->Written();
  }
  // Returns without Written, so the held text of a failed single answer never goes out.
  if (!settings_.stream && code_) return *code_;
  return Written(code);
}

PageSink::PageSink(const SharedOptions& options, const SinkSettings& settings, int out, int err)
    : Sink(options, settings, out, err),
      // Pages on the terminal, or their files' names, show how far it is;
      // a stream's command shows its own.
      progress_(err, settings.stream ? ProgressChoice::kOff : options.progress, ::isatty(out) == 1,
                std::string(settings.command)) {
  progress_.Begin("drawing pages");
}

PageSink::~PageSink() {
  // What a document not ended would still write goes nowhere.
  discard_ = true;
  // Done here rather than left to the members' own destruction, because the document's callback
  // reads discard_ and out_, which must still be alive.
  document_.reset();
}

// Starts the progress line again, now with a total; the constructor began it without one.
void PageSink::Expect(std::size_t pages) {
  progress_.Begin("drawing pages", static_cast<long long>(pages));
}

bool PageSink::Begin() {
  // With --output each page opens a document of its own; this one only
  // shows that the font is there, and writes nowhere.
  const bool trial = options_.outputDir.has_value();
  Result<std::unique_ptr<briefing::Document>> document = briefing::Document::Open(
      options_.format.Page(), PaperOf(options_), [this, trial](std::string_view bytes) {
        if (trial || discard_) return true;
        out_.Buffer().append(bytes);
        return out_.FlushIfFull();
      });
  // The document is tried before the folder is made, so a missing font leaves no new folder
  // behind.
  if (!document) {
    Say("cannot draw the sheet: " + document.reason());
  } else if (Result<Done> folder = trial ? MakeSheetFolder(*options_.outputDir) : Done{}; !folder) {
    Say(folder.reason());
  } else {
    if (!trial) document_ = std::move(*document);
    begun_ = true;
    return true;
  }
  code_ = kExitNoSheet;
  return false;
}

bool PageSink::Add(const SinkItem& item) {
  if (code_ || dataFailure_ || !out_.Ok()) return false;
  if (Result<Done> pages = item.Pages(*this); !pages) {
    // Only kept here; End says it after the pages already drawn have been written.
    dataFailure_ = pages.reason();
    return false;
  }
  // A page that failed does not show in the item's own result, so the state is checked again.
  return !code_ && out_.Ok();
}

bool PageSink::AddPage(const briefing::Page& page, const std::string& name) {
  if (code_ || !out_.Ok()) return false;
  const bool added = Draw(page, name);
  // Pages left out of a one-page picture count too: three pages to SVG give added_ 3 and leftOut_
  // 2.
  if (added) progress_.Step(++added_);
  return added;
}

bool PageSink::AddFailurePage(const briefing::Page& page) {
  // A skipped page reports Ok() rather than false, since false would tell the item to stop.
  if (options_.outputDir || options_.format.Page() != briefing::PageFormat::kPdf) return Ok();
  return AddPage(page, {});
}

bool PageSink::Draw(const briefing::Page& page, const std::string& name) {
  if (options_.outputDir) {
    const std::string path =
        *options_.outputDir + "/" + name + "." + std::string(options_.format.extension);
    const Result<Done> done = WriteSheetFile(path, options_, page);
    if (!done) {
      // The file before it is kept; the run stops here.
      Say("cannot write " + path + ": " + done.reason());
      code_ = kExitTargetFailed;
      return false;
    }
    // Added after the file is in place, so a listed path names a finished file.
    out_.Buffer() += path + "\n";
    written_ = true;
    return out_.FlushIfFull();
  }
  if (options_.format.Page() != briefing::PageFormat::kPdf && document_->Pages() > 0) {
    ++leftOut_;
    return true;
  }
  if (const Result<Done> added = document_->Add(page); !added) {
    // When the output itself failed, Written reports it, and a second message here would blame the
    // drawing.
    if (out_.Ok()) {
      Say("cannot draw the sheet: " + added.reason());
      code_ = settings_.stream ? kExitTargetFailed : kExitNoSheet;
    }
    return false;
  }
  return out_.FlushIfFull();
}

int PageSink::End(int code) {
  progress_.End();
  if (!begun_) return code_.value_or(code);
  if (dataFailure_ && added_ == 0) {
    // No page was drawn: nothing is written.
    discard_ = true;
    document_.reset();
    out_.Buffer().clear();
  }
  if (document_) {
    const Result<Done> closed = document_->Close();
    // For one answer a failure already said is enough; a stream reports this one as well.
    if (!closed && out_.Ok() && (settings_.stream || !code_)) {
      Say("cannot draw the sheet: " + closed.reason());
      code_ = settings_.stream ? kExitTargetFailed : kExitNoSheet;
    }
    document_.reset();
  }
  if (settings_.stream) {
    // A stream says what a one-page picture left out before its writing fails.
    if (leftOut_ > 0) {
      Say("the picture shows the first target; " + std::to_string(leftOut_) +
          " more left out (--format " + std::string(FormatName(briefing::PageFormat::kPdf)) +
          ", or --output DIR for a file each)");
    }
  } else {
    out_.Flush();
  }
  // The renames made durable, once for the run.
  if (written_) SyncFolder(*options_.outputDir);
  const int ended = Written(code);
  // Said only when the picture was written without an error. A reader gone away leaves Error() at
  // 0, so the message still comes.
  if (!settings_.stream && out_.Error() == 0 && leftOut_ > 0) {
    Say("the picture shows the first page; " + std::to_string(leftOut_) +
        " more left out (--format " + std::string(FormatName(briefing::PageFormat::kPdf)) +
        ", or --output DIR for a file each)");
  }
  // Comes last and replaces the code from Written, after the pages drawn before the failure have
  // gone out.
  if (dataFailure_) {
    return DataFailed(settings_.command, *dataFailure_, err_);
  }
  return ended;
}

std::unique_ptr<Sink> OpenSink(const SharedOptions& options, const SinkSettings& settings, int out,
                               int err) {
  switch (options.format.kind) {
    case FormatKind::kLines:
      return std::make_unique<LineSink>(options, settings, out, err);
    case FormatKind::kMap:
      return std::make_unique<MapSink>(options, settings, out, err);
    case FormatKind::kPage:
      break;
  }
  return std::make_unique<PageSink>(options, settings, out, err);
}

}  // namespace kalderun::locate
