/*
 * Checks RunToEnd, which runs a program body and turns its return, or whatever it throws, into an
 * Ending. Each row pairs a body with the expected exit code, the closing text, the report for
 * standard error and whether the end was orderly.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "pc/platform.h"
#include "terminal/run.h"

namespace kalderun {
namespace {

// `ending` is written in the order code, epilogue, report, orderly.
struct RunCase {
  const char* name;
  std::function<void()> body;
  Ending ending;
};

TEST(TerminalRun, EveryWayTheProgramEnds) {
  const RunCase cases[] = {
      {"Quit",
       [] {
         throw ProgramExit{0, {}};
       },
       {0, "", "", true}},
      {"framed message",
       [] {
         throw ProgramExit{1, "*****\n"};
       },
       {1, "*****\n", "", true}},
      {"framed message with its line for standard error",
       [] {
         // The third member of ProgramExit becomes the report, apart from the framed text, which
         // stays the epilogue.
         throw ProgramExit{1, "*****\n", "kalderun: 4 parameters given; at most 3"};
       },
       {1, "*****\n", "kalderun: 4 parameters given; at most 3", true}},
      {"break",
       [] {
         // Break and signal also arrive as ProgramExit, but do not count as orderly, unlike codes
         // 0 and 1 above.
         throw ProgramExit{255, "^C\n"};
       },
       {255, "^C\n", "", false}},
      {"signal",
       [] {
         // 143 is 128 + 15, the shell's way to show an end by SIGTERM.
         throw ProgramExit{143, {}};
       },
       {143, "", "", false}},
      {"runtime error",
       [] {
         throw RuntimeError{160, "PrinterDevice"};
       },
       {160, "", "Runtime error 160 at PrinterDevice.", false}},
      {"runtime error naming the device and the reason",
       [] {
         // When the error names a device and a reason, that line comes before the usual runtime
         // error line.
         throw RuntimeError{160, "PrinterDevice", "LPT1", "Permission denied"};
       },
       {160, "", "kalderun: LPT1: Permission denied\nRuntime error 160 at PrinterDevice.", false}},
      {"runtime error number cut to 8 bits",
       [] {
         // An exit status holds 8 bits: 300 - 256 = 44. The report keeps the full number.
         throw RuntimeError{300, "X"};
       },
       {44, "", "Runtime error 300 at X.", false}},
      {"out of memory",
       [] { throw std::bad_alloc(); },
       {70, "", "kalderun: out of memory (std::bad_alloc)", false}},
      {"standard exception",
       [] { throw std::length_error("basic_string::_M_create"); },
       {70, "", "kalderun: internal error: basic_string::_M_create", false}},
      {"anything else",
       [] { throw 42; },
       {70, "", "kalderun: internal error: an unknown exception", false}},
      {"returned", [] {}, {0, "", "", true}},
  };
  // An exception that RunToEnd let through would end the loop, so the row that throws an int also
  // shows that nothing needs to derive from std::exception.
  for (const RunCase& c : cases) {
    const Ending e = RunToEnd(c.body);
    EXPECT_EQ(e.code, c.ending.code) << c.name;
    EXPECT_EQ(e.epilogue, c.ending.epilogue) << c.name;
    EXPECT_EQ(e.report, c.ending.report) << c.name;
    EXPECT_EQ(e.orderly, c.ending.orderly) << c.name;
  }
}

}  // namespace
}  // namespace kalderun
