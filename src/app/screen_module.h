// The classic screen as a module the program opens when it runs on the
// terminal (dlopen), so that kalderun locate, cells, pattern and the others
// load neither ncursesw nor its terminfo library. The module and the
// program are built together; the table's version and the sizes of what
// crosses it must match, or the module is refused.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kalderun {

// The module's file name (pc/program_module.h says where it is found) and
// the entry it gives, as dlsym finds it.
inline constexpr char kScreenModule[] = "kalderun-screen.so";
inline constexpr char kScreenEntry[] = "KalderunScreenV1";
inline constexpr int kScreenVersion = 1;

struct ScreenTable {
  int version;
  std::size_t stringSize;      // sizeof(std::string)
  std::size_t parametersSize;  // sizeof(std::vector<std::string>)
  // The program with its start-up parameters on the terminal; the exit code.
  int (*run)(std::vector<std::string> parameters);
};

}  // namespace kalderun

extern "C" {
using KalderunScreenEntry = const kalderun::ScreenTable* (*)();
}
