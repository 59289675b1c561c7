// The module's side: the table over the SHA-256 linked into it.
#include "navdb/sha256_module.h"

#include "navdb/sha256.h"

namespace kalderun::navdb {
namespace {

constexpr Sha256Table kTable{kSha256Version, sizeof(std::string), Sha256Hex};

}  // namespace
}  // namespace kalderun::navdb

extern "C" __attribute__((visibility("default"))) const kalderun::navdb::Sha256Table*
KalderunSha256V1() {
  return &kalderun::navdb::kTable;
}
