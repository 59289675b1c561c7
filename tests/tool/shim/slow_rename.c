/* Loaded with LD_PRELOAD into kalderun-navdata by the tests of an
   interrupted switch: each rename onto one of the three output files says
   "rename" on standard error and then takes SLOW_RENAME_MS milliseconds
   (default 150) before it is done, so that a test can kill the tool while
   the files change names. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int IsOutputFile(const char* path) {
  const char* slash = strrchr(path, '/');
  const char* base = slash ? slash + 1 : path;
  return strcmp(base, "VOR.DAT") == 0 || strcmp(base, "AIRPORT.DAT") == 0 ||
         strcmp(base, "navdata.sqlite") == 0;
}

/* The C library's own name, which this stands in for. */
int rename(const char* from, const char* to) {  // NOLINT(readability-identifier-naming)
  static int (*real)(const char*, const char*) = NULL;
  if (real == NULL) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  if (IsOutputFile(to)) {
    const char* text = getenv("SLOW_RENAME_MS");
    const long ms = text ? atol(text) : 150;
    (void)!write(2, "rename\n", 7);
    struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
  }
  return real(from, to);
}
