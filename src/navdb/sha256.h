// The SHA-256 checksums the navigation database records of its sources and
// of the DAT files written with it.
#pragma once

#include <string>
#include <string_view>

#include "calc/result.h"

namespace kalderun::navdb {

// The SHA-256 of bytes: 64 lower-case hexadecimal digits. Fails only when
// the cryptography library cannot compute it, or, in the program, which
// takes it from a module (sha256_module.h), when that cannot be opened.
Result<std::string> Sha256Hex(std::string_view bytes);

}  // namespace kalderun::navdb
