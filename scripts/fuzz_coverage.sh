#!/usr/bin/env bash
# The line coverage each fuzz target reaches: builds the targets once more
# with clang's source-based coverage (build/fuzz-coverage), runs each over
# the corpus that scripts/fuzz.sh left in build/fuzz/runs/<target>/ (corpus
# and seeds), and prints llvm-cov's report per target over the project's
# files that target links, then the union of all targets over the core
# library (the files the fuzz build compiles again) and over everything.
#   FUZZ_SECONDS  when set, scripts/fuzz.sh runs first for that long per
#                 target, to grow the corpora
#   FUZZ_TARGETS  the targets (default all)
#   JOBS          build jobs (default the number of processors)
# Not part of CI: it is run by hand to give the figures.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${JOBS:-$(nproc)}"
all=(fuzz_program fuzz_key_decoder fuzz_locate_target fuzz_vor_reader fuzz_airport_reader
  fuzz_number_rules fuzz_csv_reader)
read -r -a targets <<<"${FUZZ_TARGETS:-${all[*]}}"
profdata=llvm-profdata-14
cov=llvm-cov-14

if [[ -n "${FUZZ_SECONDS:-}" ]]; then
  FUZZ_TARGETS="${targets[*]}" "$root/scripts/fuzz.sh"
fi

build="$root/build/fuzz-coverage"
flags="-fprofile-instr-generate -fcoverage-mapping"
cmake --preset fuzz -B "$build" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]}" >/dev/null

runs="$root/build/fuzz/runs"
profiles="$build/profiles"
rm -rf "$profiles"
mkdir -p "$profiles"
objects=()
for target in "${targets[@]}"; do
  corpora=()
  for dir in "$runs/$target/corpus" "$runs/$target/seeds"; do
    [[ -d "$dir" ]] && corpora+=("$dir")
  done
  if ((${#corpora[@]} == 0)); then
    echo "$target: no corpus in $runs/$target (run scripts/fuzz.sh first)" >&2
    exit 1
  fi
  binary="$build/fuzz/$target"
  LLVM_PROFILE_FILE="$profiles/$target-%p.profraw" "$binary" -runs=0 "${corpora[@]}" \
    >"$profiles/$target.log" 2>&1
  "$profdata" merge -sparse "$profiles/$target"-*.profraw -o "$profiles/$target.profdata"
  inputs=$(find "${corpora[@]}" -type f | wc -l)
  echo "== $target ($inputs inputs)"
  "$cov" report "$binary" -instr-profile="$profiles/$target.profdata" \
    "$root/src" "$root/tools" | sed "s|$root/||"
  if ((${#objects[@]} == 0)); then objects=("$binary"); else objects+=(-object "$binary"); fi
done

"$profdata" merge -sparse "$profiles"/*.profdata -o "$profiles/all.profdata"
# The core library: the sources the fuzz build compiles again.
mapfile -t core <"$build/fuzz_core_files.txt"
echo "== all targets, the core library"
"$cov" report "${objects[@]}" -instr-profile="$profiles/all.profdata" "${core[@]}" |
  sed "s|$root/||" | tail -n 1
echo "== all targets, every file reached"
"$cov" report "${objects[@]}" -instr-profile="$profiles/all.profdata" "$root/src" "$root/tools" |
  sed "s|$root/||" | tail -n 1
