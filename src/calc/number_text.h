// Numbers as text on the answers' hot path. Pure; the standard library only.
#pragma once

#include <string>

namespace kalderun {

// Appends the shortest text that reads back as `x`, character for
// character what std::to_chars(first, last, x) writes ("25", "-87.75",
// "1e+20", "nan"). Whole numbers, tenths and hundredths below 10 000 in
// size (cell edges, radii, frequencies) are written without its general
// search. Any double is accepted (infinities "inf" and "-inf", NaN "nan",
// -0 "-0"); never fails.
void AppendShortest(std::string& out, double x);

}  // namespace kalderun
