/*
 * Turns briefing pages into the bytes of one PDF, SVG or PNG file and passes them to the caller's
 * sink. Open sets up a cairo surface and context in a heap-held state, Add has DrawPage paint on
 * them in points, and Close makes the file's end. A PDF's bytes may reach the sink at any of these
 * steps; an SVG's or PNG's reach it only in Close, so without Close there is no output. A sink
 * that refuses bytes is remembered in the state and fails the document from then on.
 */
#include "briefing/briefing_document.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <string>
#include <string_view>

#include "briefing/briefing_draw.h"
#include "briefing/briefing_font.h"
#include "calc/utf8.h"

namespace kalderun::briefing {

double PaperWidth(Paper paper) {
  // A4 is 210 mm wide: 210 / 25.4 * 72 = 595.28 points; Letter is 8.5 * 72 = 612.
  return paper == Paper::kA4 ? 595.28 : 612;
}
double PaperHeight(Paper paper) {
  return paper == Paper::kA4 ? 841.89 : 792;
}

struct Document::State {
  PageFormat format = PageFormat::kPdf;
  double width = 0;
  double height = 0;
  Sink sink;
  bool sinkFailed = false;
  bool closed = false;
  Fonts fonts;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  // An SVG's bytes, held until the document is finished: cairo numbers its
  // page group by a count of every surface the process made ("surface8"),
  // which is made "surface1" so that a page has the same bytes however
  // many were drawn before it.
  std::string svg;

  // Destroying a surface that was not finished finishes it, which may call Write once more. This
  // body runs before the members are destroyed, so the sink and the SVG buffer still exist then.
  ~State() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    ReleaseFonts(fonts);
  }

  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    auto* state = static_cast<State*>(closure);
    if (state->format == PageFormat::kSvg) {
      state->svg.append(reinterpret_cast<const char*>(data), length);
      return CAIRO_STATUS_SUCCESS;
    }
    // One refusal is final: the sink is not called again, so no later bytes can follow a gap.
    if (state->sinkFailed ||
        !state->sink(std::string_view(reinterpret_cast<const char*>(data), length))) {
      state->sinkFailed = true;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }

  Result<Done> Status() const {
    // Asked first, so that a refused write gets this message rather than cairo's general one.
    if (sinkFailed) return Failure{"cannot write the page"};
    const cairo_status_t status = cairo_status(cr);
    if (status != CAIRO_STATUS_SUCCESS) return Failure{cairo_status_to_string(status)};
    const cairo_status_t surfaceStatus = cairo_surface_status(surface);
    if (surfaceStatus != CAIRO_STATUS_SUCCESS)
      return Failure{cairo_status_to_string(surfaceStatus)};
    return Done{};
  }
};

namespace {

// Every text of the page as well-formed UTF-8, which is all cairo draws: a
// name in another encoding shows its U+FFFD instead of ending the document.
void MakeTextsValid(Page& page) {
  const auto valid = [](std::string& text) { text = ValidUtf8(text); };
  valid(page.title);
  valid(page.subtitle);
  if (page.cell) {
    for (Waypoint& w : page.cell->track) valid(w.name);
  }
  if (page.map) {
    for (MapCell& c : page.map->cells) valid(c.label);
    for (MapStation& s : page.map->stations) valid(s.label);
    for (MapAirport& a : page.map->airports) valid(a.ident);
    for (Waypoint& w : page.map->track) valid(w.name);
  }
  for (Table& table : page.tables) {
    valid(table.title);
    valid(table.empty);
    for (std::string& column : table.columns) valid(column);
    for (std::vector<std::string>& row : table.rows) {
      for (std::string& cell : row) valid(cell);
    }
  }
  for (std::string& line : page.footer) valid(line);
}

}  // namespace

Document::Document(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defined here, where State is complete; unique_ptr could not delete it from the header.
Document::~Document() = default;

Result<std::unique_ptr<Document>> Document::Open(PageFormat format, Paper paper, Sink sink) {
  Result<Fonts> fonts = LoadFonts();
  if (!fonts) return Failure{fonts.reason()};
  auto state = std::make_unique<State>();
  state->fonts = *fonts;
  state->format = format;
  state->width = PaperWidth(paper);
  state->height = PaperHeight(paper);
  state->sink = std::move(sink);
  switch (format) {
    case PageFormat::kPdf:
      // Cairo keeps this raw pointer for Write. Moving the unique_ptr into the Document leaves the
      // State at the same address.
      state->surface = cairo_pdf_surface_create_for_stream(&State::Write, state.get(), state->width,
                                                           state->height);
      cairo_pdf_surface_set_metadata(state->surface, CAIRO_PDF_METADATA_CREATOR,
                                     "kalderun " KALDERUN_VERSION);
      cairo_pdf_surface_set_metadata(state->surface, CAIRO_PDF_METADATA_TITLE, "Briefing sheet");
      break;
    case PageFormat::kSvg:
      state->surface = cairo_svg_surface_create_for_stream(&State::Write, state.get(), state->width,
                                                           state->height);
      cairo_svg_surface_set_document_unit(state->surface, CAIRO_SVG_UNIT_PT);
      break;
    case PageFormat::kPng:
      // Whole pixels: Letter is 612 * 150 / 72 = 1275 by 1650, A4 1240.17 by 1753.94, rounded to
      // 1240 by 1754.
      state->surface = cairo_image_surface_create(
          CAIRO_FORMAT_RGB24, static_cast<int>(std::lround(state->width * kPngDpi / 72)),
          static_cast<int>(std::lround(state->height * kPngDpi / 72)));
      break;
  }
  state->cr = cairo_create(state->surface);
  // Text measured alike on every surface, so that a page's lines break
  // where they do in the PDF.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(state->cr, options);
  cairo_font_options_destroy(options);
  // Lets DrawPage work in points on the pixel image too. Set outside Add's save and restore, so it
  // stays in force.
  if (format == PageFormat::kPng) cairo_scale(state->cr, kPngDpi / 72, kPngDpi / 72);
  // Cairo's create calls return an object in an error state rather than null, so one check here
  // covers the calls above.
  if (Result<Done> status = state->Status(); !status) {
    return Failure{"cannot start the picture: " + status.reason()};
  }
  return std::unique_ptr<Document>(new Document(std::move(state)));
}

Result<Done> Document::Add(const Page& page) {
  State& s = *state_;
  if (s.closed) return Failure{"the document is closed"};
  if (s.format != PageFormat::kPdf && pages_ > 0) {
    return Failure{"an SVG or PNG picture holds one page"};
  }
  const bool pdf = s.format == PageFormat::kPdf;
  // A copy, since the texts are changed in place and the caller's page is const.
  std::optional<Page> next = page;
  MakeTextsValid(*next);
  // A PDF page whose whole tables run over goes on to further pages.
  while (next) {
    cairo_save(s.cr);
    // Returns what is left for a further page, or nullopt. With `pdf` false it leaves nothing
    // over, so an SVG or PNG goes round once.
    next = DrawPage(s.cr, s.fonts, s.width, s.height, *next, pdf);
    cairo_restore(s.cr);
    if (pdf) cairo_show_page(s.cr);
    // Counts sheets, not calls: one page whose table runs over two more sheets adds 3.
    ++pages_;
  }
  return s.Status();
}

Result<Done> Document::Close() {
  State& s = *state_;
  if (s.closed) return s.Status();
  // Set before the work, so that a second call after a failure sends no bytes twice.
  s.closed = true;
  if (s.format == PageFormat::kPng) {
    cairo_surface_flush(s.surface);
    const cairo_status_t status = cairo_surface_write_to_png_stream(s.surface, &State::Write, &s);
    // The PNG writer returns its error without marking the surface, so Status would miss it; a
    // sink failure is left to Status.
    if (status != CAIRO_STATUS_SUCCESS && !s.sinkFailed)
      return Failure{cairo_status_to_string(status)};
  } else {
    // Writes the file's remaining bytes through Write, so it must come before the SVG text is
    // edited and sent.
    cairo_surface_finish(s.surface);
  }
  if (s.format == PageFormat::kSvg && !s.sinkFailed) {
    constexpr std::string_view kGroup = "<g id=\"surface";
    if (const std::size_t at = s.svg.find(kGroup); at != std::string::npos) {
      const std::size_t digits = at + kGroup.size();
      const std::size_t end = s.svg.find_first_not_of("0123456789", digits);
      // With "surface12", `digits` is at the 1 and `end` at the closing quote, so two characters
      // become "1". Without a number the text stays as it is.
      if (end != std::string::npos && end > digits) s.svg.replace(digits, end - digits, "1");
    }
    if (!s.sink(s.svg)) s.sinkFailed = true;
    s.svg.clear();
  }
  return s.Status();
}

}  // namespace kalderun::briefing
