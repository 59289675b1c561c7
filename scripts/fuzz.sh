#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset, clang) and runs each one for
# a bounded time, JOBS of them at once, seeded from fuzz/seeds and the test
# fixtures. Exits non-zero when any target finds a crash; the input is kept
# in build/fuzz/runs/<target>/.
#   FUZZ_SECONDS  seconds per target (default 15)
#   FUZZ_TARGETS  the targets to run (default all)
#   JOBS          targets run at once (default the number of processors)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
seconds="${FUZZ_SECONDS:-15}"
jobs="${JOBS:-$(nproc)}"
all=(fuzz_program fuzz_key_decoder fuzz_locate_target fuzz_vor_reader fuzz_airport_reader
  fuzz_number_rules fuzz_csv_reader fuzz_area_file)
read -r -a targets <<<"${FUZZ_TARGETS:-${all[*]}}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs" --target "${targets[@]}"

runs="$root/build/fuzz/runs"

# The seeds of a target into its seeds folder.
seed() {
  local target="$1" dir="$2"
  case "$target" in
    fuzz_number_rules)
      local n=0
      while IFS= read -r line; do
        printf '%s' "$line" >"$dir/seed$((n += 1))"
      done <"$root/fuzz/seeds/number_rules.txt"
      ;;
    fuzz_vor_reader | fuzz_airport_reader)
      cp "$root"/tests/fixtures/*.dat "$root"/tests/fixtures/*.bin "$dir/"
      ;;
    *)
      cp "$root/fuzz/seeds/${target#fuzz_}"/* "$dir/"
      ;;
  esac
}

run() {
  local target="$1" dir="$runs/$1"
  mkdir -p "$dir/corpus" "$dir/seeds"
  seed "$target" "$dir/seeds"
  "$root/build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/" \
    "$dir/corpus" "$dir/seeds" >"$dir/log" 2>&1
}

echo "== fuzzing ${targets[*]}: ${seconds}s each, $jobs at once" >&2
declare -A pids=()
for target in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  run "$target" &
  pids[$target]=$!
done

failed=()
for target in "${targets[@]}"; do
  if wait "${pids[$target]}"; then
    echo "$target: $(grep -E '^stat::number_of_executed_units' "$runs/$target/log" |
      awk '{print $2}') runs, $(grep -oE 'cov: [0-9]+' "$runs/$target/log" | tail -n 1)" >&2
  else
    echo "== $target failed:" >&2
    tail -n 40 "$runs/$target/log" >&2
    failed+=("$target")
  fi
done

if ((${#failed[@]})); then
  echo "fuzz: crash in ${failed[*]} (inputs in $runs)" >&2
  exit 1
fi
echo "fuzz: no crash" >&2
