// Numbers as the XML and CSV formats want them.
#pragma once

#include <string>

namespace kalderun::output {

// The shortest decimal text without an exponent that reads back as the
// same number ("41.75", "-88", "0.0000001"): xsd:decimal takes no exponent.
std::string Decimal(double x);

// A longitude in [-180, 180): 180 east is written as 180 west, the same
// meridian, for formats whose range stops short of it.
double BelowAntimeridian(double lon);

}  // namespace kalderun::output
