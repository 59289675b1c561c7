// The program's side of the sheet: Document opens the drawing module the
// first time a sheet is drawn (pc/program_module.h says where it is found)
// and hands each call to it.
#include <memory>
#include <string>
#include <utility>

#include "briefing/briefing_document.h"
#include "briefing/sanitizer_hooks.h"
#include "briefing/sheets_module.h"
#include "pc/program_module.h"

namespace kalderun::briefing {

namespace {

using Loaded = ProgramTable<SheetsTable>;

// The version is compared first: when it differs, && stops before reading the sizes, whose place
// in the table may have changed. The sizes catch a Page or std::string laid out with another size
// on the two sides.
bool Fits(const SheetsTable& table) {
  return table.version == kSheetsVersion && table.pageSize == sizeof(Page) &&
         table.stringSize == sizeof(std::string);
}

// The module, loaded once.
const Loaded& Module() {
  // A function's static is initialised once, on the first call, even with several threads. A
  // failed load is kept too, so later calls give the same reason without trying again.
  static const Loaded kLoaded =
      LoadProgramTable("the sheet module", kSheetsModule, kSheetsEntry, &Fits);
  return kLoaded;
}

}  // namespace

// Ties a document to the table that made it, so that the module's own code deletes it. Copying is
// off because two States would destroy the same document twice.
struct Document::State {
  const SheetsTable* table;
  void* document;
  ~State() { table->destroy(document); }
  State(const SheetsTable* t, void* d) : table(t), document(d) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;
};

Document::Document(std::unique_ptr<State> state) : state_(std::move(state)) {}

Document::~Document() = default;

Result<std::unique_ptr<Document>> Document::Open(PageFormat format, Paper paper, Sink sink) {
  const Loaded& module = Module();
  if (module.table == nullptr) return Failure{module.why};
  SheetsOpened opened = module.table->open(format, paper, sink);
  if (opened.document == nullptr) return Failure{std::move(opened.reason)};
  return std::unique_ptr<Document>(
      new Document(std::make_unique<State>(module.table, opened.document)));
}

Result<Done> Document::Add(const Page& page) {
  SheetsDone added = state_->table->add(state_->document, page);
  // Read before the failure check, so the count follows the module's even when the step failed.
  pages_ = state_->table->pages(state_->document);
  if (!added.done) return Failure{std::move(added.reason)};
  return Done{};
}

// Closing does not destroy the document; that waits for State's destructor.
Result<Done> Document::Close() {
  SheetsDone closed = state_->table->close(state_->document);
  if (!closed.done) return Failure{std::move(closed.reason)};
  return Done{};
}

}  // namespace kalderun::briefing
