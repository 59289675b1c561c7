/* Loaded with LD_PRELOAD into kalderun-navdata by the test of raced links:
   just before the tool creates a file whose name begins with a dot (its
   temporary, backup and switch files), a symbolic link to PLANT_LINK_TARGET
   is made under that name, as another user's loop in a shared folder would.
   Each kind of name (the name up to its last "-") is planted once, so that
   a tool that takes another name then goes on. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kKinds = 16, kKindBytes = 256 };
static char planted[kKinds][kKindBytes];
static int plantedCount = 0;

static void Plant(const char* path, int flags) {
  const char* target = getenv("PLANT_LINK_TARGET");
  if (target == NULL || (flags & O_CREAT) == 0) return;
  const char* slash = strrchr(path, '/');
  const char* base = slash ? slash + 1 : path;
  if (base[0] != '.') return;
  const char* dash = strrchr(base, '-');
  const size_t length = dash ? (size_t)(dash - base) + 1 : strlen(base);
  if (length >= kKindBytes) return;
  for (int i = 0; i < plantedCount; ++i) {
    if (strlen(planted[i]) == length && strncmp(planted[i], base, length) == 0) return;
  }
  if (plantedCount == kKinds) return;
  memcpy(planted[plantedCount], base, length);
  planted[plantedCount][length] = '\0';
  ++plantedCount;
  (void)!symlink(target, path);
}

typedef int (*OpenFunction)(const char*, int, ...);

/* Plants, then opens with the C library's `name`. */
static int PlantAndOpen(const char* name, OpenFunction* real, const char* path, int flags,
                        va_list args) {
  if (*real == NULL) *real = (OpenFunction)dlsym(RTLD_NEXT, name);
  const mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
  Plant(path, flags);
  return (*real)(path, flags, mode);
}

/* The C library's own names, which these stand in for. */
int open(const char* path, int flags, ...) {  // NOLINT(readability-identifier-naming)
  static OpenFunction real = NULL;
  va_list args;
  va_start(args, flags);
  const int fd = PlantAndOpen("open", &real, path, flags, args);
  va_end(args);
  return fd;
}

int open64(const char* path, int flags, ...) {  // NOLINT(readability-identifier-naming)
  static OpenFunction real = NULL;
  va_list args;
  va_start(args, flags);
  const int fd = PlantAndOpen("open64", &real, path, flags, args);
  va_end(args);
  return fd;
}
