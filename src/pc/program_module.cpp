/*
 * Looks for a shared object in two places worked out from the running program's own path, loads
 * the first one that is there and looks up one entry in it. Each way this can fail comes back as a
 * Failure with its own text.
 */
#include "pc/program_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace kalderun {

namespace fs = std::filesystem;

Failure NotTheModule(const std::string& what, const std::string& path) {
  return Failure{path + " is not " + what + " of this program"};
}

Result<ProgramModule> OpenProgramModule(const std::string& what, const std::string& file,
                                        const char* entry) {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return Failure{"cannot find " + what + ": the program's own path is unknown"};
  const fs::path folder = program.parent_path();
  const fs::path places[] = {folder / file, folder / ".." / kProgramModuleFolder / file};
  std::string tried;
  for (const fs::path& place : places) {
    // With `ec` passed, a place that cannot be examined does not throw but counts as missing and
    // joins the list in `tried`.
    if (!fs::is_regular_file(place, ec)) {
      tried += (tried.empty() ? "" : ", ") + place.lexically_normal().string();
      continue;
    }
    void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A file that is there but does not load ends the search; the second place is not tried.
    if (module == nullptr) return Failure{std::string("cannot load ") + ::dlerror()};
    void* found = ::dlsym(module, entry);
    if (found == nullptr) return NotTheModule(what, place.string());
    return ProgramModule{found, place.string()};  // kept loaded for the rest of the run
  }
  return Failure{what + " is missing (looked for " + tried + ")"};
}

}  // namespace kalderun
