// The briefing sheet as a module the program opens when it draws a sheet
// (dlopen), so that a run that writes text, JSON, CSV or a map loads none
// of cairo's and fontconfig's libraries. The module and the program are
// built together; the table's version and the sizes of what crosses it
// must match, or the module is refused.
#pragma once

#include <cstddef>
#include <string>

#include "briefing/briefing_document.h"

namespace kalderun::briefing {

// The module's file name (pc/program_module.h says where it is found).
inline constexpr char kSheetsModule[] = "kalderun-sheets.so";
// The entry the module gives, as dlsym finds it.
inline constexpr char kSheetsEntry[] = "KalderunSheetsV1";
inline constexpr int kSheetsVersion = 2;

// What the module's calls give back, as plain structs: the document
// opened (nullptr when it could not be, with the reason), or whether a
// step was done (with the reason when not).
struct SheetsOpened {
  void* document;
  std::string reason;
};
struct SheetsDone {
  bool done;
  std::string reason;
};

// What the module does for the program's Document.
struct SheetsTable {
  int version;
  std::size_t pageSize;    // sizeof(Page)
  std::size_t stringSize;  // sizeof(std::string)
  SheetsOpened (*open)(PageFormat format, Paper paper, const Sink& sink);
  SheetsDone (*add)(void* document, const Page& page);
  SheetsDone (*close)(void* document);
  int (*pages)(const void* document);
  void (*destroy)(void* document);
};

}  // namespace kalderun::briefing

extern "C" {
using KalderunSheetsEntry = const kalderun::briefing::SheetsTable* (*)();
}
