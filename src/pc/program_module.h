// The program's own modules: shared objects built with it that hold what
// only some runs need (the sheets' drawing, the XML formats, the
// checksums), opened with dlopen the first time a run needs one, as GDAL
// loads its drivers, so that the other runs load none of their libraries.
#pragma once

#include <string>

#include "calc/result.h"

namespace kalderun {

// Where a module is installed below the prefix (../lib/kalderun from the
// program's folder); in the build tree it lies beside the program.
inline constexpr char kProgramModuleFolder[] = "lib/kalderun";

// A module opened, and the address of its entry.
struct ProgramModule {
  void* entry = nullptr;
  std::string path;
};

// The module `file` ("kalderun-sheets.so"), which `what` names in a
// failure ("the sheet module"), taken from beside the running program,
// else from ../lib/kalderun below it; never from the current folder or a
// library search path. It stays loaded for the rest of the run. Fails with
// the places looked at when there is none, with the loader's reason when it
// does not load, and when it lacks `entry` (a file that is not that module:
// NotTheModule's reason).
Result<ProgramModule> OpenProgramModule(const std::string& what, const std::string& file,
                                        const char* entry);
// "PATH is not WHAT of this program": for an entry that does not match too.
Failure NotTheModule(const std::string& what, const std::string& path);

// A module's table of calls, or why there is none.
template <typename Table>
struct ProgramTable {
  const Table* table = nullptr;
  std::string why;
};

// Opens the module as OpenProgramModule does, calls its entry (a function
// that gives the module's table) and keeps the table only when `fits` finds
// its version and the sizes it was built with to be this program's; a table
// that does not fit fails as NotTheModule.
template <typename Table>
ProgramTable<Table> LoadProgramTable(const std::string& what, const std::string& file,
                                     const char* entry, bool (*fits)(const Table&)) {
  Result<ProgramModule> module = OpenProgramModule(what, file, entry);
  if (!module) return {nullptr, module.reason()};
  using Entry = const Table* (*)();
  const Table* table = reinterpret_cast<Entry>(module->entry)();
  if (table == nullptr || !fits(*table)) return {nullptr, NotTheModule(what, module->path).reason};
  return {table, ""};
}

}  // namespace kalderun
