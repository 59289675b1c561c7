#!/usr/bin/env bash
# Sets up, builds and runs every test: the release build with warnings as
# errors, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# the benchmarks built alone, the Debian package made from the release build
# and checked, a bounded fuzzing run, clang-tidy (the naming style and a few
# bug-finding checks) over every source file, and the format check.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/setup.sh"
jobs="${JOBS:-$(nproc)}"  # JOBS=6 on a shared machine

for preset in release asan; do
  echo "== $preset: build" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  echo "== $preset: tests" >&2
  ctest --preset "$preset" -j"$jobs"
done

echo "== bench: the benchmarks build without the tests" >&2
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$jobs" --target kalderun_bench

echo "== layers" >&2
"$root/scripts/check_layers.sh"

echo "== package" >&2
"$root/scripts/check-package.sh"

if [[ -x "$root/scripts/fuzz.sh" ]]; then
  echo "== fuzz" >&2
  "$root/scripts/fuzz.sh"
fi

echo "== tidy" >&2
"$root/scripts/tidy.sh"

echo "== format" >&2
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"
echo "== all tests passed" >&2
