// The module's side: the table over the drawing's own Document.
#include "briefing/sheets_module.h"

#include <memory>

namespace kalderun::briefing {
namespace {

void* Open(PageFormat format, Paper paper, const Sink& sink, std::string& why) {
  Result<std::unique_ptr<Document>> document = Document::Open(format, paper, sink);
  if (!document) {
    why = document.reason();
    return nullptr;
  }
  return document->release();
}

bool Add(void* document, const Page& page, std::string& why) {
  const Result<Done> added = static_cast<Document*>(document)->Add(page);
  if (!added) why = added.reason();
  return static_cast<bool>(added);
}

bool Close(void* document, std::string& why) {
  const Result<Done> closed = static_cast<Document*>(document)->Close();
  if (!closed) why = closed.reason();
  return static_cast<bool>(closed);
}

int Pages(const void* document) {
  return static_cast<const Document*>(document)->Pages();
}

void Destroy(void* document) {
  delete static_cast<Document*>(document);
}

constexpr SheetsTable kTable{kSheetsVersion, sizeof(Page), sizeof(std::string), Open, Add, Close,
                             Pages,          Destroy};

}  // namespace
}  // namespace kalderun::briefing

extern "C" __attribute__((visibility("default"))) const kalderun::briefing::SheetsTable*
KalderunSheetsV1() {
  return &kalderun::briefing::kTable;
}
