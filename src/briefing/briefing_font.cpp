/*
 * Resolves the two styles to fontconfig patterns, then turns the patterns into cairo faces.
 * LoadFonts asks Match for each style, registers Debian's files and asks again for what was
 * missing, and destroys its patterns on success and failure alike. The faces it returns belong to
 * the caller until ReleaseFonts.
 */
#include "briefing/briefing_font.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <cstring>
#include <string>

#include "briefing/sanitizer_hooks.h"

namespace kalderun::briefing {

namespace {

constexpr const char* kFamily = "DejaVu Sans";
constexpr const char* kDebianFolder = "/usr/share/fonts/truetype/dejavu/";

// The face fontconfig gives for the family and style, when it is that
// family (fontconfig answers with a substitute rather than nothing).
FcPattern* Match(const char* style) {
  FcPattern* wanted = FcPatternCreate();
  FcPatternAddString(wanted, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
  FcPatternAddString(wanted, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
  // FcFontMatch expects the configuration's rules and then the defaults to be applied already, so
  // both calls come before it, in this order.
  FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
  FcDefaultSubstitute(wanted);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, wanted, &result);
  FcPatternDestroy(wanted);
  if (!found) return nullptr;
  FcChar8* family = nullptr;
  FcChar8* file = nullptr;
  // Both strings belong to `found` and are not freed here; they are compared before the pattern is
  // destroyed.
  if (FcPatternGetString(found, FC_FAMILY, 0, &family) != FcResultMatch ||
      FcPatternGetString(found, FC_FILE, 0, &file) != FcResultMatch ||
      std::strcmp(reinterpret_cast<const char*>(family), kFamily) != 0) {
    FcPatternDestroy(found);
    return nullptr;
  }
  return found;
}

}  // namespace

Result<Fonts> LoadFonts() {
  if (!FcInit()) return Failure{"fontconfig cannot start, so no font can be found"};
  FcPattern* regular = Match("Book");
  FcPattern* bold = Match("Bold");
  if (!regular || !bold) {
    // Not known to fontconfig: the files where Debian puts them.
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
      const std::string path = std::string(kDebianFolder) + file;
      // The result is not looked at: if the file cannot be added, the style stays unmatched below
      // and the Failure is returned.
      FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()));
    }
    // Only a missing style is matched again, as overwriting a pattern already held would leak it.
    if (!regular) regular = Match("Book");
    if (!bold) bold = Match("Bold");
  }
  if (!regular || !bold) {
    if (regular) FcPatternDestroy(regular);
    if (bold) FcPatternDestroy(bold);
    return Failure{
        "the font DejaVu Sans (regular and bold) is not installed; on Debian: "
        "apt-get install fonts-dejavu-core"};
  }
  Fonts fonts;
  fonts.regular = cairo_ft_font_face_create_for_pattern(regular);
  fonts.bold = cairo_ft_font_face_create_for_pattern(bold);
  FcPatternDestroy(regular);
  FcPatternDestroy(bold);
  // On an error cairo returns a face in an error state, not nullptr, so the status is what tells.
  if (cairo_font_face_status(fonts.regular) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_status(fonts.bold) != CAIRO_STATUS_SUCCESS) {
    ReleaseFonts(fonts);
    return Failure{"cairo cannot use the font DejaVu Sans"};
  }
  return fonts;
}

void ReleaseFonts(Fonts& fonts) {
  if (fonts.regular) cairo_font_face_destroy(fonts.regular);
  if (fonts.bold) cairo_font_face_destroy(fonts.bold);
  // Clearing the pointers makes a second call do nothing.
  fonts = Fonts{};
}

}  // namespace kalderun::briefing
