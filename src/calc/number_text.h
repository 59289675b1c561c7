// Numbers as text on the answers' hot path. Pure; the standard library only.
#pragma once

#include <charconv>
#include <string>

namespace kalderun {

// Appends the shortest text that reads back as `x`, character for
// character what std::to_chars(first, last, x) writes ("25", "-87.75",
// "1e+20", "nan"). Whole numbers, tenths and hundredths below 10 000 in
// size (cell edges, radii, frequencies) are written without its general
// search. Any double is accepted (infinities "inf" and "-inf", NaN "nan",
// -0 "-0"); never fails.
void AppendShortest(std::string& out, double x);
// The same text written at `first`; room for 24 characters (the longest
// such text) is needed. Returns its end.
char* WriteShortest(char* first, double x);

// Writes `x` in fixed notation with `decimals` places into [first, last),
// character for character what std::to_chars(first, last, x,
// std::chars_format::fixed, decimals) writes (rounded by the exact value,
// halves to even; "-0.000" for a small negative), and gives the same
// result. Up to 15 decimals and below 9e15 once scaled, a number is
// written from whole numbers, unless its scaled value is a half; the rest
// go to std::to_chars.
std::to_chars_result ToFixed(char* first, char* last, double x, int decimals);

}  // namespace kalderun
