#include "locate/locate.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "briefing/briefing_document.h"
#include "calc/base.h"
#include "locate/command.h"
#include "locate/locate_data.h"
#include "locate/map_answer.h"
#include "locate/options.h"
#include "locate/sheet.h"
#include "locate/sink.h"
#include "locate/target.h"
#include "locate/workers.h"
#include "pc/posix_files.h"
#include "pc/progress_meter.h"

namespace kalderun::locate {

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

// Lines of a descriptor, without their line ends (LF, or CR LF) and the
// input's leading byte order mark. Before it waits for more input it calls
// `beforeWait`, so that answers to the lines already read are not held back
// while a person types the next one. A line longer than kMaxTargetLine
// stops the reading there (tooLong()), so that no more of it is read.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  template <class BeforeWait>
  bool Next(std::string& line, BeforeWait&& beforeWait) {
    line.clear();
    if (tooLong_) return false;
    for (;;) {
      const std::size_t lf = buffer_.find('\n', pos_);
      if (lf != std::string::npos) {
        line.append(buffer_, pos_, lf - pos_);
        pos_ = lf + 1;
        break;
      }
      line.append(buffer_, pos_, std::string::npos);
      // Its CR LF end may still come.
      if (line.size() > kMaxTargetLine + 1) {
        tooLong_ = true;
        ++number_;
        return false;
      }
      buffer_.clear();
      pos_ = 0;
      if (eof_) {
        if (line.empty()) return false;
        break;
      }
      beforeWait();
      buffer_.resize(kBufferSize);
      ssize_t n = 0;
      do {
        n = ::read(fd_, buffer_.data(), buffer_.size());
      } while (n < 0 && errno == EINTR && !StopSignals::Requested());
      // A stop signal ends the input here, as its end would.
      if (n < 0 && !(errno == EINTR && StopSignals::Requested())) error_ = errno;
      buffer_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
      consumed_ += static_cast<long long>(buffer_.size());
      eof_ = n <= 0;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxTargetLine) {
      tooLong_ = true;
      ++number_;
      return false;
    }
    // A byte order mark, as some editors begin a UTF-8 file with.
    if (number_ == 0 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    ++number_;
    return true;
  }
  long long number() const { return number_; }
  // Bytes read from the descriptor so far.
  long long Consumed() const { return consumed_; }
  int error() const { return error_; }
  bool TooLong() const { return tooLong_; }

 private:
  int fd_;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool eof_ = false;
  bool tooLong_ = false;
  int error_ = 0;
  long long number_ = 0;
  long long consumed_ = 0;
};

bool Skipped(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#';
}

std::string LinePrefix(std::optional<long long> line) {
  return line ? "line " + std::to_string(*line) + ": " : std::string();
}

// What answering some targets wrote: their records, their messages,
// whether one could not be read, and what stopped them: the data failing
// (no answer can be given after it), or memory running out (thrown on).
struct Written {
  std::string out;
  std::string err;
  bool failed = false;
  std::optional<std::string> dataFailure;
  std::exception_ptr error;
};

// One target read and answered; its warnings, or why it could not be read,
// go to `messages`. Without an answer or an error when the data failed
// (messages.dataFailure).
Outcome OutcomeOf(std::string input, std::optional<long long> line, const Locator& locator,
                  Written& messages) {
  Outcome outcome;
  outcome.input = std::move(input);
  outcome.line = line;
  if (const Result<Position> where = ReadTarget(outcome.input, locator)) {
    Result<Answer> answer = AnswerTarget(locator, *where);
    if (!answer) {
      messages.dataFailure = answer.reason();
      return outcome;
    }
    outcome.answer = std::move(*answer);
    for (const std::string& warning : outcome.answer->warnings) {
      if (warning == kNoDataWarning) continue;  // said once, at the start
      messages.err +=
          "kalderun locate: " + LinePrefix(line) +
          EscapeControls("warning: " + warning + " (target \"" + outcome.input + "\")") + "\n";
    }
  } else {
    messages.failed = true;
    const std::string& why = where.reason();
    outcome.error = why;
    messages.err += "kalderun locate: " + LinePrefix(line) +
                    EscapeControls(why + " (target \"" + outcome.input + "\")") + "\n";
  }
  return outcome;
}

// Batches written on a thread of their own, one at a time and in order,
// while the caller goes on: the caller hands a batch over once the one
// before is written, so at most one waits.
template <class Batch>
class BatchWriter {
 public:
  // `write` writes a batch; false once no more can be written.
  explicit BatchWriter(std::function<bool(Batch&)> write)
      : write_(std::move(write)), thread_([this] { Work(); }) {}
  ~BatchWriter() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  BatchWriter(const BatchWriter&) = delete;
  BatchWriter& operator=(const BatchWriter&) = delete;

  // Hands `batch` over once the one before is written; false once writing
  // has stopped. Throws what writing threw.
  bool Post(Batch batch) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
    Rethrow();
    if (!ok_) return false;
    pending_ = std::move(batch);
    changed_.notify_all();
    return true;
  }
  // Until every batch handed over is written. Throws what writing threw.
  void Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
    Rethrow();
  }
  bool Ok() const { return ok_.load(); }
  // The last batch written, to be filled again (its buffers kept), or an
  // empty one.
  Batch Spare() {
    const std::lock_guard lock(mutex_);
    return std::exchange(spare_, Batch());
  }

 private:
  void Rethrow() {
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }
  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stop_ || pending_; });
      if (!pending_) return;
      lock.unlock();
      bool written = false;
      std::exception_ptr error;
      try {
        written = ok_ && write_(*pending_);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      if (!written) ok_ = false;
      if (error) error_ = error;
      spare_ = std::move(*pending_);
      pending_.reset();
      changed_.notify_all();
    }
  }

  std::function<bool(Batch&)> write_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Batch> pending_;  // handed over, being written
  Batch spare_;                   // written
  std::atomic<bool> ok_{true};
  std::exception_ptr error_;
  bool stop_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

// Targets answered together, and in pieces of so many, one thread a piece.
constexpr std::size_t kBatchTargets = 2048;
constexpr std::size_t kPieceTargets = 32;
// The fewest targets in a batch for which the run takes its threads and
// reads every airport's texts in one pass first (by measurement, whole
// process, JSON: 450 targets 18.2 ms on one thread reading the texts its
// answers name, 20.3 ms on 15 after the pass; 640 targets 26.4 ms and
// 20.4 ms). On several threads reading the texts as they are named costs
// more still: the threads take turns at the one database connection.
constexpr std::size_t kThreadedTargets = 512;
// The buffer asked for a pipe that takes the answers of many targets: a
// batch's JSON records at the default radius (about 5 MB) pass in a few turns.
constexpr int kPipeBytes = 1 << 20;
// More than a piece's JSON records take at the default radius (about
// 2.5 kB a target), so that its buffer grows seldom.
constexpr std::size_t kPieceBytes = 1 << 17;

// A CSV run's header, before the first target.
class CsvHeading final : public SinkItem {
 public:
  explicit CsvHeading(const LocateSettings& settings) : settings_(settings) {}
  void Lines(Format format, std::string& out) const override {
    if (format == Format::kCsv) out += CsvHeader(settings_);
  }

 private:
  const LocateSettings& settings_;
};

// One target's outcome, the `number`th of the run (from 1, failed ones
// counted), in every kind: its record; its place in the map file; its page
// (or, when it could not be read, the page saying why).
class TargetItem final : public SinkItem {
 public:
  TargetItem(const Outcome& outcome, long long number, const LocateSettings& settings,
             JsonRecords* records, const std::vector<std::string>& footer)
      : outcome_(outcome),
        number_(number),
        settings_(settings),
        records_(records),
        footer_(footer) {}

  void Lines(Format format, std::string& out) const override {
    AppendOutcome(format, outcome_, settings_, out, records_);
  }
  Result<Done> Map(output::MapWriter& writer, std::string& out) const override {
    if (!outcome_.answer) {
      writer.Failure(MapFailureOf(outcome_, number_), out);
      return Done{};
    }
    return writer.Target(MapTargetOf(outcome_, number_, settings_), out);
  }
  Result<Done> Pages(PageSink& pages) const override {
    const briefing::Page page = SheetPage(outcome_, settings_, footer_);
    if (!outcome_.answer) {
      pages.AddFailurePage(page);
    } else {
      pages.AddPage(page, TargetSheetName(static_cast<std::size_t>(number_), outcome_));
    }
    return Done{};
  }

 private:
  const Outcome& outcome_;
  long long number_;
  const LocateSettings& settings_;
  JsonRecords* records_;
  const std::vector<std::string>& footer_;
};

class Run {
 public:
  Run(const LocateOptions& options, Locator& locator, int out, int err)
      : locator_(locator),
        jobs_(options.jobs.value_or(AvailableProcessors())),
        err_(err),
        sink_(OpenSink(options.shared, {"kalderun locate", "targets", true}, out, err)),
        lines_(sink_->Lines()),
        footer_(SheetFooter(locator.Data())) {
    if (lines_ && lines_->LinesFormat() == Format::kJson) jsonRecords_.emplace(locator.Data());
  }

  // Before any target is read: the sheet's document opened, so that a
  // missing font ends the run at once, or the --output folder made, or the
  // map file begun; a CSV's header. False, said on the error output, when
  // the answers cannot be written so (Finish gives the code).
  bool Begin() {
    if (!sink_->Begin()) return false;
    return sink_->Add(CsvHeading(locator_.Settings()));
  }

  // One target. False once the output can take no more. Answers in a
  // line format wait in a batch, answered at once (on several threads) when
  // it is full or the input would wait; Drain writes them. The others
  // are written one at a time.
  bool Answer(std::string_view input, std::optional<long long> line) {
    ++targets_;
    if (lines_) {
      // The batch's texts are held in one buffer: each answer makes its
      // input's string on its own thread, which frees it too.
      batch_.push_back({batchText_.size(), input.size(), line});
      batchText_ += input;
      return batch_.size() < kBatchTargets || Drain();
    }
    Written messages;
    const Outcome outcome = OutcomeOf(std::string(input), line, locator_, messages);
    failed_ = failed_ || messages.failed;
    WriteAll(err_, messages.err);
    if (messages.dataFailure) {
      dataFailure_ = messages.dataFailure;
      return false;
    }
    return sink_->Add(TargetItem(outcome, targets_, locator_.Settings(), nullptr, footer_));
  }

  // Answers the batch and writes it, its messages first. False once the
  // output can take no more or the data failed (DataFailure()).
  bool Drain() {
    if (batch_.empty()) return OutputOk();
    std::vector<Written> pieces = Pieces((batch_.size() + kPieceTargets - 1) / kPieceTargets);
    Workers* workers = WorkersFor(batch_.size(), pieces.size());
    if (dataFailure_) return false;
    const Format format = lines_->LinesFormat();
    JsonRecords* records = jsonRecords_ ? &*jsonRecords_ : nullptr;
    const auto piece = [&](std::size_t p) {
      Written& written = pieces[p];
      try {
        written.out.reserve(kPieceBytes);
        const std::size_t end = std::min(batch_.size(), (p + 1) * kPieceTargets);
        for (std::size_t i = p * kPieceTargets; i < end; ++i) {
          const Outcome outcome =
              OutcomeOf(std::string(batchText_, batch_[i].start, batch_[i].size), batch_[i].line,
                        locator_, written);
          if (written.dataFailure) break;
          TargetItem(outcome, 0, locator_.Settings(), records, footer_).Lines(format, written.out);
        }
      } catch (...) {
        written.error = std::current_exception();
      }
    };
    if (workers) {
      workers->Run(pieces.size(), piece);
    } else {
      for (std::size_t p = 0; p < pieces.size(); ++p) piece(p);
    }
    batch_.clear();
    batchText_.clear();
    for (const Written& written : pieces) failed_ = failed_ || written.failed;
    const bool whole = std::none_of(pieces.begin(), pieces.end(), [](const Written& w) {
      return w.error || w.dataFailure.has_value();
    });
    if (workers && whole) {
      // Written on a thread of its own while the next batch is answered.
      if (StopSignals::Requested()) return false;
      if (!writer_) {
        const StopSignals::Blocked blocked;  // they go to the reading thread
        writer_.emplace([this](std::vector<Written>& done) { return Write(done); });
      }
      return writer_->Post(std::move(pieces));
    }
    WaitWritten();
    const bool written = Write(pieces);
    spare_ = std::move(pieces);
    return written;
  }

  // Until every batch handed to the writing thread is written; then the
  // output is this thread's again. Throws what the writing threw.
  void WaitWritten() {
    if (writer_) writer_->Wait();
  }
  // Writes what is held, once every batch is written. False once the
  // output is closed or failed.
  bool Flush() {
    WaitWritten();
    return sink_->Flush();
  }
  // False once the output can take no more (as far as known: the batch
  // being written may find it closed later).
  bool OutputOk() const { return writer_ ? writer_->Ok() : sink_->Ok(); }

  // Ends the answers (a map file and a document are ended even when the
  // run stops early) and says what went wrong; the exit code.
  int Finish() {
    WaitWritten();
    return sink_->End(failed_ ? kExitTargetFailed : kExitOk);
  }

  // Why the data failed after start-up (they are read on demand), if they did.
  const std::optional<std::string>& DataFailure() const { return dataFailure_; }

 private:
  // `count` pieces to be answered into, made of those written before, so
  // that their buffers are not made and touched anew for every batch.
  std::vector<Written> Pieces(std::size_t count) {
    std::vector<Written> pieces = writer_ ? writer_->Spare() : std::move(spare_);
    pieces.resize(count);
    for (Written& written : pieces) {
      written.out.clear();
      written.err.clear();
      written.failed = false;
      written.dataFailure.reset();
      written.error = nullptr;
    }
    return pieces;
  }

  // Writes answered pieces in order, their messages first. False once the
  // output can take no more or the data failed (DataFailure()).
  bool Write(std::vector<Written>& pieces) {
    SinkOutput& out = lines_->Out();
    for (Written& written : pieces) {
      // A stop signal ends the run between records.
      if (StopSignals::Requested()) return false;
      if (!written.err.empty()) WriteAll(err_, written.err);
      if (out.Buffer().empty()) {
        out.Buffer().swap(written.out);  // no copy of what is written whole
      } else {
        out.Buffer() += written.out;
      }
      if (written.error) {
        out.Flush();
        std::rethrow_exception(written.error);
      }
      if (written.dataFailure) {
        dataFailure_ = written.dataFailure;
        return false;
      }
      if (!out.FlushIfFull()) return false;
    }
    return out.Ok();
  }

  // The threads for a batch of `targets` in `pieces`; none when one thread
  // does it. The locator is made ready for several threads the first time
  // (the airport index built while every airport's texts are read) and the
  // threads are started, which a batch of fewer than kThreadedTargets does
  // not repay: one thread answers it sooner, reading only the texts its
  // answers name. None when that fails (DataFailure()). On one thread a
  // full batch, after which more are likely to come, has every text read
  // at once: one pass costs about as much as 9 000 texts read on demand, which
  // a full batch's answers come near to naming (by measurement, 10 000
  // targets: 70.0k instructions a target instead of 72.1k; 2 048: 255M
  // for the run instead of 279M).
  Workers* WorkersFor(std::size_t targets, std::size_t pieces) {
    if (jobs_ < 2 && targets >= kBatchTargets && !everyText_) {
      everyText_ = true;
      if (const Result<Done> read = locator_.ReadEveryText(); !read) {
        dataFailure_ = read.reason();
        return nullptr;
      }
    }
    if (pieces < 2 || jobs_ < 2) return nullptr;
    if (!workers_) {
      if (targets < kThreadedTargets) return nullptr;
      if (const Result<Done> ready = locator_.PrepareForMany(); !ready) {
        dataFailure_ = ready.reason();
        return nullptr;
      }
      // The stop signals go to the reading thread, whose wait they end.
      const StopSignals::Blocked blocked;
      workers_ = std::make_unique<Workers>(jobs_ - 1);
    }
    return workers_.get();
  }

  // A target of the batch: its input, batchText_'s `size` bytes from
  // `start`, and its line.
  struct Pending {
    std::size_t start = 0;
    std::size_t size = 0;
    std::optional<long long> line;
  };

  Locator& locator_;
  std::size_t jobs_;
  std::vector<Pending> batch_;
  std::string batchText_;  // the batch's inputs, one after another
  std::unique_ptr<Workers> workers_;
  bool everyText_ = false;  // read at once on one thread
  std::optional<std::string> dataFailure_;
  int err_;
  bool failed_ = false;
  std::unique_ptr<Sink> sink_;
  LineSink* lines_;                  // the sink, when its answers are lines
  long long targets_ = 0;            // read so far, failed ones included
  std::vector<std::string> footer_;  // every page's, once for the run
  std::optional<JsonRecords> jsonRecords_;
  std::vector<Written> spare_;  // written on this thread, to be filled again
  // Declared last: it ends (its last batch written) before what it writes with.
  std::optional<BatchWriter<std::vector<Written>>> writer_;
};

}  // namespace

namespace {

// Where the targets are read from: the --input file, opened before the
// data are read, or standard input.
class TargetInput {
 public:
  explicit TargetInput(int in) : fd_(in), in_(in) {}
  ~TargetInput() {
    if (fd_ != in_) ::close(fd_);
  }
  TargetInput(const TargetInput&) = delete;
  TargetInput& operator=(const TargetInput&) = delete;

  // Opens --input; kExitOk, or the code of the failure said on `err`.
  int Open(const LocateOptions& options, int err) {
    // A closed standard input would read as empty (and the first file opened
    // would take its number): the targets cannot be read.
    if (!options.input && !TargetText(options) && ::fcntl(in_, F_GETFD) < 0 && errno == EBADF) {
      WriteAll(err, "kalderun locate: cannot read the targets: standard input is closed\n");
      return kExitTargetFailed;
    }
    if (!options.input) return kExitOk;
    int fd = ::open(options.input->c_str(), O_RDONLY | O_CLOEXEC);
    // A folder opens but cannot be read: it is refused as a file that is
    // not there is.
    struct stat status {};
    if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
      ::close(fd);
      fd = -1;
      errno = EISDIR;
    }
    if (fd < 0) {
      WriteAll(err, "kalderun locate: cannot open " + EscapeControls(*options.input) + ": " +
                        std::strerror(errno) + "\n" + kLocateUsage);
      return kExitUsage;
    }
    fd_ = fd;
    return kExitOk;
  }

  int Fd() const { return fd_; }

 private:
  int fd_;
  int in_;
};

// Answers the targets of the command line or of `inputFd`, a line each.
int AnswerTargets(const LocateOptions& options, Locator& locator, int inputFd, int out, int err) {
  Run run(options, locator, out, err);
  if (!run.Begin()) return run.Finish();

  const std::optional<std::string> target = TargetText(options);
  if (target && target->size() > kMaxTargetLine) {
    WriteAll(err, "kalderun locate: target too long (more than " + std::to_string(kMaxTargetLine) +
                      " bytes)\n");
    return kExitTargetFailed;
  }
  if (!target && ::isatty(inputFd) == 1) {
    // A person at a terminal would otherwise see nothing happen.
    WriteAll(err,
             "kalderun locate: reading targets from standard input, one a line; Ctrl-D to end\n");
  }
  LineReader reader(inputFd);
  // Many answers through a pipe: its reader and the writing thread take
  // turns less often with more room between them.
  if (!target) WidenPipe(out, kPipeBytes);
  // Answers or targets on the terminal show how far the run is themselves.
  ProgressMeter progress(err, options.shared.progress,
                         ::isatty(out) == 1 || (!target && ::isatty(inputFd) == 1),
                         "kalderun locate");
  struct stat input {};
  std::optional<long long> inputSize;
  if (options.input && ::fstat(inputFd, &input) == 0 && S_ISREG(input.st_mode)) {
    inputSize = static_cast<long long>(input.st_size);
  }
  progress.Begin("answering targets", std::nullopt, inputSize);
  if (target) {
    if (run.Answer(*target, std::nullopt)) run.Drain();
  } else {
    std::string line;
    bool more = true;
    long long answered = 0;
    while (more && !StopSignals::Requested() && reader.Next(line, [&] {
      more = run.Drain() && run.Flush();
      progress.Poll(answered, reader.Consumed());
    })) {
      if (!run.OutputOk() || StopSignals::Requested()) break;
      if (Skipped(line)) continue;
      more = run.Answer(line, reader.number());
      progress.Step(++answered, reader.Consumed());
    }
    if (more) run.Drain();
  }
  progress.End();
  if (const std::optional<std::string>& failure = run.DataFailure()) {
    run.Finish();
    return DataFailed("kalderun locate", *failure, err);
  }
  if (target) return run.Finish();
  if (reader.TooLong()) {
    run.Finish();
    WriteAll(err, "kalderun locate: line " + std::to_string(reader.number()) +
                      ": line too long (more than " + std::to_string(kMaxTargetLine) +
                      " bytes); the rest of the targets is not read\n");
    return kExitTargetFailed;
  }
  if (reader.error() != 0) {
    WriteAll(err, std::string("kalderun locate: cannot read the targets: ") +
                      std::strerror(reader.error()) + "\n");
    run.Finish();
    return kExitTargetFailed;
  }
  return run.Finish();
}

}  // namespace

namespace {

const DataCommand<LocateOptions> kLocateCommand{
    "kalderun locate",
    kLocateUsage,
    ParseLocateOptions,
    LocateHelp,
    [](const LocateOptions& options) { return options.settings; },
    true};

}  // namespace

int RunLocate(const std::vector<std::string>& args, int in, int out, int err) {
  TargetInput input(in);
  return RunDataCommand(
      kLocateCommand, args, out, err,
      [&input, err](const LocateOptions& options) { return input.Open(options, err); },
      [&input](const LocateOptions& options, Locator& locator, int answerOut, int answerErr) {
        return AnswerTargets(options, locator, input.Fd(), answerOut, answerErr);
      });
}

Prepared PrepareLocate(const std::vector<std::string>& args, int in, int out, int err) {
  const auto input = std::make_shared<TargetInput>(in);
  return PrepareDataCommand(
      kLocateCommand, args, out, err,
      [input, err](const LocateOptions& options) { return input->Open(options, err); },
      [input](const LocateOptions& options, Locator& locator, int answerOut, int answerErr) {
        return AnswerTargets(options, locator, input->Fd(), answerOut, answerErr);
      });
}

}  // namespace kalderun::locate
