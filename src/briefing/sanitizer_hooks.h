// Fontconfig keeps what it read of the font files for the life of the
// process (cairo's font faces hold it, and nothing gives it back before
// exit); LeakSanitizer is told that this is not a leak of ours. The
// sanitizer asks the executable, not the module: this is included once in
// each executable that draws sheets, by the file that draws them
// (briefing_font.cpp) or opens their module (sheets_loader.cpp), which an
// executable never links both of.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
// Without a report of the suppression on standard error at every exit.
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif
