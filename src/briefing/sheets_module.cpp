// The module's side: the table over the drawing's own Document.
#include "briefing/sheets_module.h"

#include <memory>

namespace kalderun::briefing {
namespace {

// On success release() hands ownership to the caller as a bare pointer, which must come back
// through Destroy.
SheetsOpened Open(PageFormat format, Paper paper, const Sink& sink) {
  Result<std::unique_ptr<Document>> document = Document::Open(format, paper, sink);
  if (!document) return {nullptr, document.reason()};
  return {document->release(), {}};
}

SheetsDone DoneOf(const Result<Done>& step) {
  return step ? SheetsDone{true, {}} : SheetsDone{false, step.reason()};
}

// The cast holds only for a pointer that Open gave, since void* carries no type.
SheetsDone Add(void* document, const Page& page) {
  return DoneOf(static_cast<Document*>(document)->Add(page));
}

SheetsDone Close(void* document) {
  return DoneOf(static_cast<Document*>(document)->Close());
}

int Pages(const void* document) {
  return static_cast<const Document*>(document)->Pages();
}

void Destroy(void* document) {
  delete static_cast<Document*>(document);
}

// The values follow the order of SheetsTable's fields. The sizes are those of the module's build,
// for Fits to compare with the program's.
constexpr SheetsTable kTable{kSheetsVersion, sizeof(Page), sizeof(std::string), Open, Add, Close,
                             Pages,          Destroy};

}  // namespace
}  // namespace kalderun::briefing

// C linkage keeps the name unmangled, so it matches kSheetsEntry, and default visibility lets
// dlsym find it.
extern "C" __attribute__((visibility("default"))) const kalderun::briefing::SheetsTable*
KalderunSheetsV1() {
  return &kalderun::briefing::kTable;
}
