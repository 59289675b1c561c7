#!/usr/bin/env bash
# kalderun locate side by side with the Python peers on one machine, over
# the same data and targets, in one run: the peers' own per-target timings,
# and locate's whole process timed with hyperfine (per target = the run over
# N targets less the one-target run, over N), and the ratio to the numpy
# peer over the same 10 000 targets, on every processor (locate's default)
# and on one thread (--jobs 1).
#
#   bench/locate_side_by_side.sh [DATA_DIR] [KALDERUN] [PEER_TARGETS]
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
