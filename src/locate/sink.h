// Where a command's answer goes: one sink for each kind of output of the
// format table, chosen once by the --format row's kind (OpenSink): lines
// (text, JSON Lines, CSV), a map or avionics file (output::MapWriter, with
// --output its numbered parts) and pages (the briefing document, with
// --output a file each). A command gives its answer as items (SinkItem),
// each of which can say itself in every kind; the sink asks each for the
// form it writes. Begin, Add for each item, End.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "briefing/briefing_document.h"
#include "briefing/briefing_page.h"
#include "calc/result.h"
#include "locate/formats.h"
#include "locate/options.h"
#include "locate/route_files.h"
#include "output/map_writer.h"
#include "pc/progress_meter.h"

namespace kalderun::locate {

class PageSink;

// A part of a command's answer as each kind of sink takes it. An item has
// nothing of a kind it does not override.
class SinkItem {
 public:
  SinkItem() = default;
  SinkItem(const SinkItem&) = default;
  SinkItem& operator=(const SinkItem&) = default;
  virtual ~SinkItem() = default;
  // Its lines in `format`, appended to `out`; pure, so that several items
  // may be said at once on several threads.
  virtual void Lines(Format format, std::string& out) const;
  // It put into the map or avionics file through `writer`, its text
  // appended to `out`. A failure when the file cannot take it.
  virtual Result<Done> Map(output::MapWriter& writer, std::string& out) const;
  // Its pages, handed to `pages` in turn while it takes them. A failure
  // when the data's texts, read on demand, fail.
  virtual Result<Done> Pages(PageSink& pages) const;
};

// How a command's sink speaks and when it writes.
struct SinkSettings {
  std::string_view command;   // "kalderun cells", before every message
  std::string_view partBase;  // --output's numbered parts: "cells" (001-cells.fpl)
  // A stream of answers, a target at a time (locate), rather than one
  // answer (cells, pattern):
  // - the map file is written as it is made, and an item it cannot take
  //   ends it there (kExitTargetFailed), where one answer's file is
  //   written whole or not at all (kExitUsage, nothing written);
  // - a page that cannot be drawn is a target that failed
  //   (kExitTargetFailed), where for one answer the sheet cannot be drawn
  //   (kExitNoSheet);
  // - the command shows its own progress, and the pages none;
  // - "the answers", "the first target" where one answer says "the
  //   answer", "the first page";
  // - a reader gone away ends it with kExitOk, whatever failed before.
  bool stream = false;
};

// A descriptor written in whole records: what is held goes out when
// Flush is called or when it passes 64 kB, so that a reader that stops
// early never gets half of a record. A reader gone away (EPIPE) is no
// failure: it is closed.
class SinkOutput {
 public:
  explicit SinkOutput(int fd) : fd_(fd) {}
  std::string& Buffer() { return buffer_; }
  // Writes what is held. False once the output is closed or failed.
  bool Flush();
  bool FlushIfFull();
  bool Ok() const { return !closed_ && error_ == 0; }
  bool Closed() const { return closed_; }
  int Error() const { return error_; }

 private:
  int fd_;
  std::string buffer_;
  bool closed_ = false;
  int error_ = 0;
};

class LineSink;

class Sink {
 public:
  Sink(const SharedOptions& options, const SinkSettings& settings, int out, int err);
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  virtual ~Sink();

  // Before any item: the document opened (a missing font found now,
  // before any work), the --output folder made, the map file begun. False
  // when the answer cannot be written so, said on the error output; End
  // then gives the code (kExitNoSheet).
  virtual bool Begin() { return true; }
  // One item. False once no more can be taken (said on the error output,
  // or the reader gone away, or the data failed).
  virtual bool Add(const SinkItem& item) = 0;
  // Writes what is held, before the command waits for more input. False
  // once the output takes no more. A sink of one answer (no stream) holds
  // its map file until End.
  virtual bool Flush() { return out_.Flush(); }
  // Ends what was begun, writes what is held and says what went wrong.
  // The exit code: `code` when all went well or the reader went away (see
  // SinkSettings::stream); kExitTargetFailed when the answer cannot be
  // written; else the code of the failure said. When the data failed in
  // an item, said as DataFailed says it: kExitNoData.
  virtual int End(int code) = 0;
  // False once the output takes no more.
  bool Ok() const { return out_.Ok(); }
  // The lines sink, for a command that makes its items' lines elsewhere
  // (on other threads) and writes them in order; nullptr for the others.
  virtual LineSink* Lines() { return nullptr; }

 protected:
  // Says "COMMAND: LINE" on the error output, its control bytes escaped.
  void Say(const std::string& line) const;
  // What is held written, and the end every kind shares: a reader gone
  // away, a failure to write (said), else `code_` or `code`.
  int Written(int code);

  const SharedOptions& options_;
  SinkSettings settings_;
  SinkOutput out_;
  int err_;
  std::optional<int> code_;  // of a failure said
};

// Text, JSON Lines or CSV: each item's lines as it comes.
class LineSink final : public Sink {
 public:
  LineSink(const SharedOptions& options, const SinkSettings& settings, int out, int err)
      : Sink(options, settings, out, err) {}
  bool Add(const SinkItem& item) override;
  int End(int code) override;
  LineSink* Lines() override { return this; }

  Format LinesFormat() const { return options_.format.Lines(); }
  // Where lines made elsewhere are put, to be written in order.
  SinkOutput& Out() { return out_; }
};

// A map or avionics file (geojson, kml, gpx, fpl, foreflight): begun at
// Begin, each item put into it, ended at End; with --output (gpx, fpl) the
// numbered parts in the folder, their paths written out.
class MapSink final : public Sink {
 public:
  MapSink(const SharedOptions& options, const SinkSettings& settings, int out, int err);
  ~MapSink() override;
  bool Begin() override;
  bool Add(const SinkItem& item) override;
  bool Flush() override;
  int End(int code) override;

 private:
  std::unique_ptr<PartFiles> files_;  // --output with gpx or fpl
  std::unique_ptr<output::MapWriter> writer_;
};

// The pages of the briefing sheet, each written as soon as it is made, so
// that a run holds one page at a time however many there are: on standard
// output all of them as a PDF, or the first as SVG or PNG (the rest
// counted and said at the end); with --output a file each
// (WriteSheetFile), named by the command, its path written out after it.
class PageSink final : public Sink {
 public:
  PageSink(const SharedOptions& options, const SinkSettings& settings, int out, int err);
  ~PageSink() override;
  bool Begin() override;
  bool Add(const SinkItem& item) override;
  int End(int code) override;

  // The next page, named `name` (without the extension: SheetStem's) for
  // --output. False once no more can be written: a page that cannot be
  // drawn or a file that cannot be written (said), or a reader gone away.
  bool AddPage(const briefing::Page& page, const std::string& name);
  // The page of a target that could not be read: drawn into a PDF on
  // standard output only, so that a printed stack has a page for every
  // target; no file of --output, nor the one page of an SVG or PNG.
  bool AddFailurePage(const briefing::Page& page);
  // The pages the sheet will have, for the progress line.
  void Expect(std::size_t pages);

 private:
  bool Draw(const briefing::Page& page, const std::string& name);

  std::unique_ptr<briefing::Document> document_;  // on standard output
  std::optional<std::string> dataFailure_;
  bool begun_ = false;
  bool discard_ = false;  // what the document writes goes nowhere
  bool written_ = false;  // a file was written into the --output folder
  std::size_t leftOut_ = 0;
  long long added_ = 0;  // pages drawn
  ProgressMeter progress_;
};

// The sink of the options' --format, by its kind. Nothing is written
// before Begin.
std::unique_ptr<Sink> OpenSink(const SharedOptions& options, const SinkSettings& settings, int out,
                               int err);

}  // namespace kalderun::locate
