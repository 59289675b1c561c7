#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset, clang) and runs each one for
# a bounded time, seeded from the test fixtures. Exits non-zero when any
# target finds a crash; the input is kept in build/fuzz/runs/<target>/.
#   FUZZ_SECONDS  seconds per target (default 15)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
seconds="${FUZZ_SECONDS:-15}"
targets=(fuzz_vor_reader fuzz_airport_reader fuzz_number_rules fuzz_csv_reader)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]}"

runs="$root/build/fuzz/runs"
failed=()
for target in "${targets[@]}"; do
  dir="$runs/$target"
  mkdir -p "$dir/corpus" "$dir/seeds"
  if [[ "$target" == fuzz_number_rules ]]; then
    n=0
    while IFS= read -r line; do
      printf '%s' "$line" >"$dir/seeds/seed$((n += 1))"
    done <"$root/fuzz/seeds/number_rules.txt"
  elif [[ "$target" == fuzz_csv_reader ]]; then
    cp "$root"/fuzz/seeds/csv_reader/* "$dir/seeds/"
  else
    cp "$root"/tests/fixtures/*.dat "$root"/tests/fixtures/*.bin "$dir/seeds/"
  fi
  echo "== $target: ${seconds}s" >&2
  if ! "$root/build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/" \
      "$dir/corpus" "$dir/seeds" >"$dir/log" 2>&1; then
    tail -n 40 "$dir/log" >&2
    failed+=("$target")
  else
    grep -E '^stat::number_of_executed_units|^Done' "$dir/log" >&2 || true
  fi
done

if ((${#failed[@]})); then
  echo "fuzz: crash in ${failed[*]} (inputs in $runs)" >&2
  exit 1
fi
echo "fuzz: no crash" >&2
