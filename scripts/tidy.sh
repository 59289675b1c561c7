#!/usr/bin/env bash
# clang-tidy over every source file with the checks of .clang-tidy (the
# naming style and a few that find bugs): the program, the tool, the tests
# and the benchmarks through the release build's compilation database, the
# fuzz targets through the fuzz build's. Fails on any finding.
#   tidy.sh   (after the release and fuzz builds are configured)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${JOBS:-$(nproc)}"
log="$root/build/tidy.log"
: >"$log"
failed=0
run() {
  local build="$1" files="$2"
  [[ -f "$build/compile_commands.json" ]] || return 0
  if ! run-clang-tidy -p "$build" -j "$jobs" -quiet "$files" >>"$log" 2>&1; then failed=1; fi
}
run build/release "$root/(src|tools|tests|bench)/"
run build/fuzz "$root/fuzz/"
if ((failed)) || grep -qE "(warning|error):" "$log"; then
  grep -E "(warning|error):" "$log" | sed 's/\x1b\[[0-9;]*m//g' | sort -u >&2
  echo "tidy: findings above (whole output in $log)" >&2
  exit 1
fi
echo "tidy: no findings" >&2
