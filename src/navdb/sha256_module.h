// The SHA-256 as a module the program opens only when it hashes a file
// (dlopen): a run whose sums are known (pc/sum_cache) loads no
// cryptography library. The module and the program are built together; the
// table's version and the size of what crosses it must match, or the
// module is refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "calc/result.h"

namespace kalderun::navdb {

// The module's file name (pc/program_module.h says where it is found) and
// the entry it gives, as dlsym finds it.
inline constexpr char kSha256Module[] = "kalderun-sha256.so";
inline constexpr char kSha256Entry[] = "KalderunSha256V1";
inline constexpr int kSha256Version = 1;

// What the module does for the program: sha256.h's call.
struct Sha256Table {
  int version;
  std::size_t stringSize;  // sizeof(std::string)
  Result<std::string> (*sha256Hex)(std::string_view bytes);
};

}  // namespace kalderun::navdb

extern "C" {
using KalderunSha256Entry = const kalderun::navdb::Sha256Table* (*)();
}
