// The program's side of the sheet: Document opens the drawing module the
// first time a sheet is drawn and hands each call to it. The module is
// taken from beside the running program (the build tree), else from
// ../lib/kalderun below it (the installed tree); never from the current
// folder or a search path.
#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "briefing/briefing_document.h"
#include "briefing/sanitizer_hooks.h"
#include "briefing/sheets_module.h"

namespace kalderun::briefing {

namespace {

namespace fs = std::filesystem;

struct Loaded {
  const SheetsTable* table = nullptr;
  std::string why;
};

Loaded Load() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {nullptr, "cannot find the sheet module: the program's own path is unknown"};
  const fs::path folder = program.parent_path();
  const std::vector<fs::path> places = {folder / kSheetsModule,
                                        folder / ".." / kSheetsModuleFolder / kSheetsModule};
  std::string tried;
  for (const fs::path& place : places) {
    if (!fs::is_regular_file(place, ec)) {
      tried += (tried.empty() ? "" : ", ") + place.lexically_normal().string();
      continue;
    }
    void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return {nullptr, std::string("cannot load ") + ::dlerror()};
    const auto entry = reinterpret_cast<KalderunSheetsEntry>(::dlsym(module, kSheetsEntry));
    const SheetsTable* table = entry != nullptr ? entry() : nullptr;
    if (table == nullptr || table->version != kSheetsVersion || table->pageSize != sizeof(Page) ||
        table->stringSize != sizeof(std::string)) {
      return {nullptr, place.string() + " is not the sheet module of this program"};
    }
    return {table, ""};  // kept loaded for the rest of the run
  }
  return {nullptr, "the sheet module is missing (looked for " + tried + ")"};
}

// The module, loaded once.
const Loaded& Module() {
  static const Loaded kLoaded = Load();
  return kLoaded;
}

}  // namespace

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
  std::string why;
  void* document = module.table->open(format, paper, sink, why);
  if (document == nullptr) return Failure{why};
  return std::unique_ptr<Document>(new Document(std::make_unique<State>(module.table, document)));
}

Result<Done> Document::Add(const Page& page) {
  std::string why;
  const bool added = state_->table->add(state_->document, page, why);
  pages_ = state_->table->pages(state_->document);
  if (!added) return Failure{why};
  return Done{};
}

Result<Done> Document::Close() {
  std::string why;
  if (!state_->table->close(state_->document, why)) return Failure{why};
  return Done{};
}

}  // namespace kalderun::briefing
