#!/usr/bin/env bash
# kalderun locate side by side with the Python peers and the floor (the
# C++ reference program in ../shared/bench/floor) on one machine, over the
# same data and targets, in one run: the peers' own per-target timings,
# and locate's whole process timed with hyperfine (per target = the run over
# N targets less the one-target run, over N), and the ratio to the numpy
# peer over the same 10 000 targets, on every processor (locate's default)
# and on one thread (--jobs 1); then locate and the floor timed in turn in
# one hyperfine run over the same 100 000 targets, on one thread and on
# every processor, and 10^6 targets each through a pipe to wc, with the
# ratios locate / floor; with valgrind installed, the instructions per
# target of both on one thread (callgrind: the run over 10 000 targets less
# the one over 1, over 9 999) and their ratio. Before the floor: one target
# whole (text and JSON) and the shared libraries a text answer loads, and
# 3, 20 and 300 targets on one thread against the one-target run plus 1.5
# times the steady cost a target for each.
#
#   bench/locate_side_by_side.sh [DATA_DIR] [KALDERUN] [PEER_TARGETS]
#
# The floor is built with its own build.sh (g++, libgeographiclib-dev,
# libsqlite3-dev) into the scratch folder; it reads navdata.sqlite only,
# so its part needs DATA_DIR to hold one.
#
# Needs Debian's python3-geographiclib, python3-numpy and hyperfine (not
# installed by scripts/setup.sh: the tests do not use them). KALDERUN
# defaults to the bench preset's build (cmake --preset bench).
#
# DATA_DIR holds VOR.DAT and AIRPORT.DAT (the peers read those) and, when it
# has one, navdata.sqlite (then locate reads that). Default: data/.
# The target files give "LAT LON" as degrees north and degrees west, both
# positive. For locate a signed pair is east-positive, so the lines are fed
# with hemisphere letters instead: "36.853578 77.812858" becomes
# "36.853578N 77.812858W". The 100 000 targets are drawn the same way as
# targets_1000.txt: uniform over 25 to 49 N and 67 to 124 W, six decimals;
# the 10 000 are their first lines. The slow peer runs over PEER_TARGETS of
# them (default 1000): its cost per target does not depend on how many
# there are.
#
# The numpy peer runs with OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE unset (for
# that command alone): where this machine sets them for old OpenBLAS builds
# they would slow a current numpy. Debian's numpy here uses the reference
# BLAS anyway, and the peer's work is element-wise.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
data="${1:-$root/data}"
kalderun="${2:-$root/build/bench/kalderun}"
peer_targets="${3:-1000}"
peer="$root/../shared/bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

awk '{ print $1 "N " $2 "W" }' "$peer/targets_1000.txt" >"$work/locate_1000.txt"
awk -v n=100000 'BEGIN { srand(1); for (i = 0; i < n; i++)
  printf "%.6f %.6f\n", 25 + 24 * rand(), 67 + 57 * rand() }' >"$work/peer_100000.txt"
awk '{ print $1 "N " $2 "W" }' "$work/peer_100000.txt" >"$work/locate_100000.txt"
head -n 10000 "$work/peer_100000.txt" >"$work/peer_10000.txt"
head -n 10000 "$work/locate_100000.txt" >"$work/locate_10000.txt"
head -n "$peer_targets" "$work/peer_100000.txt" >"$work/peer_sample.txt"

echo "== data: $data ($(ls "$data" | tr '\n' ' '))"
echo "== peer_locate.py, sphere, targets_1000.txt"
/usr/bin/python3 "$peer/peer_locate.py" "$data" "$peer/targets_1000.txt" sphere
echo "== peer_locate.py, sphere, $peer_targets of the 100 000"
/usr/bin/python3 "$peer/peer_locate.py" "$data" "$work/peer_sample.txt" sphere
numpy() { env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 "$peer/peer_locate_numpy.py" "$@"; }
echo "== peer_locate_numpy.py, targets_1000.txt, the 10 000 and the 100 000"
numpy "$data" "$peer/targets_1000.txt"
numpy "$data" "$work/peer_10000.txt" | tee "$work/numpy_10000.txt"
numpy "$data" "$work/peer_100000.txt"

echo "== kalderun locate --format json, whole process ($(nproc) processors; --jobs 1: one thread)"
hyperfine -N --warmup 5 --runs 30 --export-json "$work/one.json" \
  "$kalderun locate --data $data --format json 41.6667N 87.8333W"
hyperfine -N --warmup 3 --runs 20 --export-json "$work/many.json" \
  "$kalderun locate --data $data --format json --input $work/locate_1000.txt" \
  "$kalderun locate --data $data --format json --input $work/locate_10000.txt" \
  "$kalderun locate --jobs 1 --data $data --format json --input $work/locate_10000.txt"
hyperfine -N --warmup 1 --runs 10 \
  "$kalderun locate --data $data --format json --input $work/locate_100000.txt"
echo "== answers: $("$kalderun" locate --data "$data" --format json \
  --input "$work/locate_100000.txt" | wc -l) lines for 100000 targets"

echo "== per target (run less the one-target run, over the targets)"
/usr/bin/python3 - "$work" <<'PY'
import json, re, sys
work = sys.argv[1]
one = json.load(open(f"{work}/one.json"))["results"][0]
many = json.load(open(f"{work}/many.json"))["results"]
numpy = float(re.search(r"median ([0-9.]+) us", open(f"{work}/numpy_10000.txt").read()).group(1))
for result, n, jobs in zip(many, (1000, 10000, 10000), ("", "", ", --jobs 1")):
    per = (result["mean"] - one["mean"]) / n * 1e6
    per_median = (result["median"] - one["median"]) / n * 1e6
    line = f"locate, {n} targets{jobs}: {per:.1f} us a target (means), {per_median:.1f} us (medians)"
    if n == 10000:
        line += f"; numpy peer median {numpy:.1f} us: {numpy / per:.1f} times (means)"
    print(line)
PY

echo "== one target, whole process: text and JSON; the shared libraries a text answer loads"
hyperfine -N --warmup 20 --runs 200 --export-json "$work/oneshot.json" \
  "$kalderun locate --data $data 41.5N 87.5W" \
  "$kalderun locate --data $data --format json 41.5N 87.5W"
echo "libraries loaded beside the dynamic loader, text: $(LD_DEBUG=files "$kalderun" locate \
  --data "$data" 41.5N 87.5W 2>&1 >/dev/null | grep -c 'generating link map')"
echo "== a few targets, --jobs 1, JSON: 1, 3, 20 and 300 against 1 and 1 + 1.5 x the steady cost"
for n in 1 3 20 300; do head -n "$n" "$work/locate_10000.txt" >"$work/locate_few_$n.txt"; done
hyperfine -N --warmup 5 --runs 60 --export-json "$work/few.json" \
  "$kalderun locate --jobs 1 --data $data --format json --input $work/locate_few_1.txt" \
  "$kalderun locate --jobs 1 --data $data --format json --input $work/locate_few_3.txt" \
  "$kalderun locate --jobs 1 --data $data --format json --input $work/locate_few_20.txt" \
  "$kalderun locate --jobs 1 --data $data --format json --input $work/locate_few_300.txt"
/usr/bin/python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
one = json.load(open(f"{work}/one.json"))["results"][0]
steady_run = json.load(open(f"{work}/many.json"))["results"][2]  # 10 000, --jobs 1
oneshot = json.load(open(f"{work}/oneshot.json"))["results"]
few = json.load(open(f"{work}/few.json"))["results"]
print(f"one target, text: {oneshot[0]['median'] * 1e3:.2f} ms, JSON: "
      f"{oneshot[1]['median'] * 1e3:.2f} ms (medians)")
steady = (steady_run["median"] - one["median"]) / 9999
first = few[0]["median"]
print(f"steady, --jobs 1: {steady * 1e6:.2f} us a target (10 000 targets less one, medians)")
for result, n in zip(few[1:], (3, 20, 300)):
    bound = first + 1.5 * steady * n
    print(f"{n} targets: {result['median'] * 1e3:.2f} ms, bound {bound * 1e3:.2f} ms; "
          f"{(result['median'] - first) / (steady * n):.2f} times the steady cost a target")
PY

if [ ! -f "$data/navdata.sqlite" ]; then
  echo "== the floor: skipped (no navdata.sqlite in $data)"
  exit 0
fi
floor="$("$peer/floor/build.sh" "$work/floor" | tail -n 1)"
db="$data/navdata.sqlite"
awk -v n=1000000 'BEGIN { srand(2); for (i = 0; i < n; i++)
  printf "%.6fN %.6fW\n", 25 + 24 * rand(), 67 + 57 * rand() }' >"$work/locate_1000000.txt"
echo "== locate and the floor, 100 000 targets, in turn: one thread, then every processor"
hyperfine -N --warmup 1 --runs 10 --export-json "$work/floor.json" \
  "$kalderun locate --jobs 1 --data $data --format json --input $work/locate_100000.txt" \
  "$floor $db 1 $work/locate_100000.txt" \
  "$kalderun locate --data $data --format json --input $work/locate_100000.txt" \
  "$floor $db 0 $work/locate_100000.txt"
echo "== 10^6 targets through a pipe to wc"
hyperfine --warmup 1 --runs 5 --export-json "$work/pipe.json" \
  "$kalderun locate --data $data --format json --input $work/locate_1000000.txt | wc -c" \
  "$floor $db 0 $work/locate_1000000.txt | wc -c"
if cmp -s <("$kalderun" locate --data "$data" --format json --input "$work/locate_100000.txt" \
  2>/dev/null) <("$floor" "$db" 1 "$work/locate_100000.txt"); then
  echo "== the same bytes as the floor over the 100 000 targets"
else
  echo "== NOT the same bytes as the floor over the 100 000 targets"
fi
instructions=""
if command -v valgrind >/dev/null; then
  head -n 1 "$work/locate_100000.txt" >"$work/locate_1.txt"
  count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
      sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
  }
  instructions="$(count "$kalderun" locate --jobs 1 --data "$data" --format json \
    --input "$work/locate_1.txt") $(count "$kalderun" locate --jobs 1 --data "$data" \
    --format json --input "$work/locate_10000.txt") $(count "$floor" "$db" 1 \
    "$work/locate_1.txt") $(count "$floor" "$db" 1 "$work/locate_10000.txt")"
fi
/usr/bin/python3 - "$work" "$instructions" <<'PY'
import json, sys
work, counts = sys.argv[1], sys.argv[2].split()
runs = json.load(open(f"{work}/floor.json"))["results"]
pipe = json.load(open(f"{work}/pipe.json"))["results"]
pairs = (((runs[0], runs[1]), "100 000 targets, one thread", 1e5),
         ((runs[2], runs[3]), "100 000 targets, every processor", 1e5),
         ((pipe[0], pipe[1]), "10^6 targets through a pipe to wc", 1e6))
for (locate, floor), what, n in pairs:
    print(f"{what}: locate {locate['median']:.3f} s, floor {floor['median']:.3f} s (medians), "
          f"{locate['median'] / n * 1e6:.2f} and {floor['median'] / n * 1e6:.2f} us a target: "
          f"ratio {locate['median'] / floor['median']:.2f}")
if len(counts) == 4:
    one, many, floor_one, floor_many = map(int, counts)
    locate_per, floor_per = (many - one) / 9999, (floor_many - floor_one) / 9999
    print(f"instructions per target, one thread (callgrind): locate {locate_per / 1e3:.1f}k, "
          f"floor {floor_per / 1e3:.1f}k: ratio {locate_per / floor_per:.2f}")
PY
