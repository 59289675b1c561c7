// The program's side of the SHA-256: opens its module the first time a run
// hashes a file, and hands the bytes to it.
#include <string>

#include "navdb/sha256.h"
#include "navdb/sha256_module.h"
#include "pc/program_module.h"

namespace kalderun::navdb {

namespace {

bool Fits(const Sha256Table& table) {
  return table.version == kSha256Version && table.stringSize == sizeof(std::string);
}

}  // namespace

Result<std::string> Sha256Hex(std::string_view bytes) {
  static const ProgramTable<Sha256Table> kLoaded =
      LoadProgramTable("the checksum module", kSha256Module, kSha256Entry, &Fits);
  if (kLoaded.table == nullptr) return Failure{kLoaded.why};
  return kLoaded.table->sha256Hex(bytes);
}

}  // namespace kalderun::navdb
