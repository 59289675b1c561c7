// The sheet's typeface: DejaVu Sans, regular and bold, as cairo font faces.
#pragma once

#include <cairo.h>

#include "calc/result.h"

namespace kalderun::briefing {

struct Fonts {
  cairo_font_face_t* regular = nullptr;  // owned: released by ReleaseFonts
  cairo_font_face_t* bold = nullptr;
};

// Finds DejaVu Sans through fontconfig, else in the folder Debian's
// fonts-dejavu-core installs it to. A Failure names the package to install
// when the font is in neither place: another font would change every
// measured line of the page.
Result<Fonts> LoadFonts();
void ReleaseFonts(Fonts& fonts);

}  // namespace kalderun::briefing
