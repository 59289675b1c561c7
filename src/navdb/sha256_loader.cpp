// The program's side of the SHA-256: opens its module the first time a run
// hashes a file, and hands the bytes to it.
#include <string>

#include "navdb/sha256.h"
#include "navdb/sha256_module.h"
#include "pc/program_module.h"

namespace kalderun::navdb {

namespace {

struct Loaded {
  const Sha256Table* table = nullptr;
  std::string why;
};

Loaded Load() {
  const std::string what = "the checksum module";
  Result<ProgramModule> module = OpenProgramModule(what, kSha256Module, kSha256Entry);
  if (!module) return {nullptr, module.reason()};
  const Sha256Table* table = reinterpret_cast<KalderunSha256Entry>(module->entry)();
  if (table == nullptr || table->version != kSha256Version ||
      table->stringSize != sizeof(std::string)) {
    return {nullptr, NotTheModule(what, module->path).reason};
  }
  return {table, ""};
}

}  // namespace

Result<std::string> Sha256Hex(std::string_view bytes) {
  static const Loaded kLoaded = Load();
  if (kLoaded.table == nullptr) return Failure{kLoaded.why};
  return kLoaded.table->sha256Hex(bytes);
}

}  // namespace kalderun::navdb
