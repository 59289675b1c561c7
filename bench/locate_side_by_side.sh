#!/usr/bin/env bash
# kalderun locate side by side with the Python peers on one machine, over
# the same data and targets: the peers' own per-target timings, and locate's
# whole process timed with hyperfine (per target = run time / targets).
#
#   bench/locate_side_by_side.sh [DATA_DIR] [KALDERUN] [PEER_TARGETS]
#
# Needs Debian's python3-geographiclib, python3-numpy and hyperfine (not
# installed by scripts/setup.sh: the tests do not use them).
#
# DATA_DIR holds VOR.DAT and AIRPORT.DAT (the peers read those) and, when it
# has one, navdata.sqlite (then locate reads that). Default: data/.
# The target files give "LAT LON" as degrees north and degrees west, both
# positive. For locate a signed pair is east-positive, so the lines are fed
# with hemisphere letters instead: "36.853578 77.812858" becomes
# "36.853578N 77.812858W". The 100 000 targets are drawn the same way as
# targets_1000.txt: uniform over 25 to 49 N and 67 to 124 W, six decimals.
# The slow peer runs over PEER_TARGETS of them (default 1000): its cost per
# target does not depend on how many there are.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
data="${1:-$root/data}"
kalderun="${2:-$root/build/release/kalderun}"
peer_targets="${3:-1000}"
peer="$root/../shared/bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

awk '{ print $1 "N " $2 "W" }' "$peer/targets_1000.txt" >"$work/locate_1000.txt"
awk -v n=100000 'BEGIN { srand(1); for (i = 0; i < n; i++)
  printf "%.6f %.6f\n", 25 + 24 * rand(), 67 + 57 * rand() }' >"$work/peer_100000.txt"
awk '{ print $1 "N " $2 "W" }' "$work/peer_100000.txt" >"$work/locate_100000.txt"
head -n "$peer_targets" "$work/peer_100000.txt" >"$work/peer_sample.txt"

echo "== data: $data ($(ls "$data" | tr '\n' ' '))"
echo "== peer_locate.py, sphere, targets_1000.txt"
/usr/bin/python3 "$peer/peer_locate.py" "$data" "$peer/targets_1000.txt" sphere
echo "== peer_locate.py, sphere, $peer_targets of the 100 000"
/usr/bin/python3 "$peer/peer_locate.py" "$data" "$work/peer_sample.txt" sphere
echo "== peer_locate_numpy.py, targets_1000.txt and the 100 000"
/usr/bin/python3 "$peer/peer_locate_numpy.py" "$data" "$peer/targets_1000.txt"
/usr/bin/python3 "$peer/peer_locate_numpy.py" "$data" "$work/peer_100000.txt"

echo "== kalderun locate --format json, whole process"
hyperfine -N --warmup 5 --runs 50 \
  "$kalderun locate --data $data --format json 41.6667N 87.8333W" \
  "$kalderun locate --data $data --format json --input $work/locate_1000.txt"
hyperfine -N --warmup 1 --runs 10 \
  "$kalderun locate --data $data --format json --input $work/locate_100000.txt"
echo "== answers: $("$kalderun" locate --data "$data" --format json \
  --input "$work/locate_100000.txt" | wc -l) lines for 100000 targets"
