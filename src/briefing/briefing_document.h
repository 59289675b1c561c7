// Briefing pages drawn with cairo in the DejaVu Sans font: a PDF of any
// number of pages, or one page as SVG or PNG. The bytes go to a sink as
// cairo makes them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "briefing/briefing_page.h"
#include "calc/result.h"

namespace kalderun::briefing {

enum class PageFormat { kPdf, kSvg, kPng };
enum class Paper { kLetter, kA4 };

// Width and height in points (1/72 inch): Letter 612 x 792, A4 595.28 x 841.89.
double PaperWidth(Paper paper);
double PaperHeight(Paper paper);
// PNG pages are drawn at this many pixels to the inch.
inline constexpr double kPngDpi = 150;

// Takes the next bytes of the file; false when they could not be written
// (the document then fails).
using Sink = std::function<bool(std::string_view bytes)>;

class Document {
 public:
  // Fails when the DejaVu Sans font cannot be found (fontconfig, then the
  // Debian package's own folder) or cairo cannot make the surface.
  static Result<std::unique_ptr<Document>> Open(PageFormat format, Paper paper, Sink sink);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Draws a page. An SVG or PNG document takes one page; a second fails.
  Result<Done> Add(const Page& page);
  // Ends the file and hands its last bytes to the sink. Idempotent.
  Result<Done> Close();

  int Pages() const { return pages_; }

 private:
  struct State;
  explicit Document(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
  int pages_ = 0;
};

}  // namespace kalderun::briefing
