#!/usr/bin/env bash
# Sets up, builds and starts KALDERUN on the bundled navigation data, in the
# folder it is called from, so the printed record (LPT1) lands there. The
# data is found through KALDERUN_DATA, which points at data/; a VOR.DAT or
# AIRPORT.DAT in the current folder still comes first. The build shows its
# progress on one line and keeps its whole output in build/run.log.
# Parameters are passed on to the program (for example: N 25 P-).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" --runtime
build="$root/build/run"
log="$root/build/run.log"
mkdir -p "$root/build"
: >"$log"

# Keeps every line of the build in the log and shows how far it is.
show_progress() {
  local line
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if [[ -t 2 && $line =~ ^\[\ *([0-9]+)%\] ]]; then
      printf '\rrun: building KALDERUN... %s%%' "${BASH_REMATCH[1]}" >&2
    fi
  done
}

printf 'run: building KALDERUN...' >&2
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKALDERUN_TESTS=OFF &&
  cmake --build "$build" -j"$(nproc)" --target kalderun; } 2>&1 | show_progress; then
  printf '\n' >&2
  tail -n 25 "$log" >&2
  echo "run: the build failed; its whole output is in build/run.log" >&2
  exit 1
fi
printf '\rrun: building KALDERUN... done (output in build/run.log)\n' >&2

export KALDERUN_DATA="$root/data"
exec "$build/kalderun" "$@"
