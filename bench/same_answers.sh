#!/usr/bin/env bash
# Two builds of kalderun give the same bytes: every format of locate, with
# its options, over 100 000 random targets and bench/data/odd_targets.txt
# (forms, errors, control bytes, edges of the globe, a line too long), on
# one thread and on 15, over the database and over the DAT files; cells and
# pattern in every format over each kind of area and pattern, with their
# --output folders, help texts, refusals and a --format given twice. Standard output, standard error and the exit code of
# each run are compared (the time of making that a flight plan and a PDF
# carry left out); a line for each run that differs, and a count.
#
#   bench/same_answers.sh BEFORE AFTER [DATA_DIR] [TARGETS]
#
# BEFORE and AFTER are kalderun binaries (a build of main before a change,
# and after). DATA_DIR holds navdata.sqlite, VOR.DAT and AIRPORT.DAT
# (default data/). TARGETS: how many random targets (default 100000),
# drawn as locate_side_by_side.sh draws them. The sheets (pdf, svg, png)
# take the first 40 of them: a page each.
# Exit status 0 when every run gave the same bytes, 1 otherwise.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
before="$1"
after="$2"
data="$(cd "${3:-$root/data}" && pwd)"
count="${4:-100000}"
odd="$root/bench/data/odd_targets.txt"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

awk -v n="$count" 'BEGIN { srand(1); for (i = 0; i < n; i++)
  printf "%.6fN %.6fW\n", 25 + 24 * rand(), 67 + 57 * rand() }' >"$work/random.txt"
head -n 40 "$work/random.txt" >"$work/few.txt"
mkdir "$work/dat"
cp "$data/VOR.DAT" "$data/AIRPORT.DAT" "$work/dat/"

# A flight plan and a PDF carry the time they were made.
untimed='s|<created>[^<]*</created>|<created>(time)</created>|g; s|/CreationDate (D:[0-9Z+-]*)|/CreationDate (time)|g'
runs=0
differ=0
# compare NAME ARGS...: the command under both binaries, in the scratch folder.
compare() {
  local name="$1"
  shift
  local side
  for side in before after; do
    local bin="$before"
    [ "$side" = after ] && bin="$after"
    mkdir -p "$work/$side"
    rm -rf "$work/$side/sheets"
    local code=0
    (cd "$work/$side" && "$bin" "$@" >"$work/$side.out" 2>"$work/$side.err") || code=$?
    echo "$code" >"$work/$side.code"
    if [ -d "$work/$side/sheets" ]; then
      find "$work/$side/sheets" -type f -exec sed -i "$untimed" {} +
      (cd "$work/$side/sheets" && find . -type f | sort | xargs -r sha256sum) >>"$work/$side.out"
    fi
    sed -i "$untimed" "$work/$side.out"
  done
  runs=$((runs + 1))
  local part
  for part in out err code; do
    if ! cmp -s "$work/before.$part" "$work/after.$part"; then
      differ=$((differ + 1))
      echo "DIFFERENT ($part): $name: $*"
      return
    fi
  done
  if [ "$(cat "$work/after.code")" = 3 ]; then
    differ=$((differ + 1))
    echo "NO DATA: $name: $*"
    return
  fi
  echo "same ($(wc -c <"$work/after.out") bytes out, exit $(cat "$work/after.code")): $name"
}

db="$data/navdata.sqlite"
for jobs in 1 15; do
  for input in random odd; do
    file="$work/random.txt"
    [ "$input" = odd ] && file="$odd"
    for format in text json csv geojson kml gpx fpl foreflight; do
      compare "locate $format, $input, --jobs $jobs" \
        locate --data "$db" --jobs "$jobs" --format "$format" --input "$file"
    done
    for options in "--wgs84" "--units km --radius 60" "--airports 2 --stations 5" \
      "--units sm --stations 0" "--radius 0"; do
      for format in text json csv; do
        # shellcheck disable=SC2086
        compare "locate $format $options, $input, --jobs $jobs" \
          locate --data "$db" --jobs "$jobs" --format "$format" $options --input "$file"
      done
    done
    for format in text json csv; do
      compare "locate $format, DAT files, $input, --jobs $jobs" \
        locate --data "$work/dat" --jobs "$jobs" --format "$format" --input "$file"
    done
  done
done
for format in pdf svg png; do
  compare "locate $format, 40 targets" locate --data "$db" --format "$format" --input "$work/few.txt"
  compare "locate $format --output, 40 targets" \
    locate --data "$db" --format "$format" --output sheets --input "$work/few.txt"
done
for target in "41.6667N 87.8333W" "ORD 309B" "JOT270015" "0 0" "61.2 -149.9"; do
  for format in text json csv geojson gpx; do
    compare "locate $format $target" locate --data "$db" --format "$format" "$target"
  done
done
for format in text json csv geojson kml gpx fpl foreflight; do
  compare "cells radius $format" cells --data "$db" --format "$format" --radius 30 "ORD 309"
  compare "cells route $format" cells --data "$db" --format "$format" \
    --route "JOT; 41.9 -88.9; ORD 309; 42.5 -87.6" --width 6
  compare "pattern parallel $format" pattern --data "$db" --format "$format" \
    parallel "ORD 309B" --spacing 1
  compare "pattern square $format" pattern --data "$db" --format "$format" \
    square JOT --spacing 2 --legs 12
  compare "pattern sector $format" pattern --data "$db" --format "$format" \
    sector "41.5N 87.3W" --radius 5 --wgs84
done
for format in pdf svg; do
  compare "pattern sector $format" pattern --data "$db" --format "$format" \
    sector "41.5N 87.3W" --radius 5
  compare "cells radius $format" cells --data "$db" --format "$format" --radius 10 "ORD 309"
done
# Every format of cells and pattern over each kind of area and pattern, the
# sheets also into an --output folder, the route formats in parts, the help
# texts, the refusals, a failed target in each kind of format and a --format
# given twice.
cat >"$work/area.geojson" <<'AREA'
{"type": "Polygon", "coordinates": [[[-88.2, 41.3], [-87.6, 41.3], [-87.9, 41.8], [-88.2, 41.3]]]}
AREA
mkdir -p "$work/before" "$work/after"
cp "$work/area.geojson" "$work/before/"
cp "$work/area.geojson" "$work/after/"
for format in text json csv geojson kml gpx fpl foreflight pdf svg png; do
  compare "cells area $format" cells --data "$db" --format "$format" --area area.geojson --quarters
  compare "cells route, DAT files $format" cells --data "$work/dat" --format "$format" \
    --route "JOT; 41.9 -88.9" --width 2 --units km --wgs84
  compare "pattern parallel ns $format" pattern --data "$db" --format "$format" \
    parallel "ORD 309" --spacing 2 --legs ns --start se --speed 90 --date 2026-06-01
  compare "pattern square sortie $format" pattern --data "$db" --format "$format" \
    square "41.5 -87.5" --spacing 1 --legs 6 --left --sortie 2B --from KJOT --speed 100 \
    --depart 14:30 --endurance 3:00 --date 2026-06-01 --paper a4
  compare "cells failed target $format" cells --data "$db" --format "$format" --radius 5 "ZZZ 001"
  compare "pattern failed target $format" pattern --data "$db" --format "$format" \
    square "north of here" --spacing 1 --legs 4
done
for format in pdf svg png gpx fpl; do
  compare "cells --output $format" cells --data "$db" --format "$format" --output sheets \
    --radius 8 "ORD 309"
  compare "pattern --output $format" pattern --data "$db" --format "$format" --output sheets \
    --sortie A sector JOT --radius 3
done
compare "locate png 40 targets" locate --data "$db" --format png --input "$work/few.txt"
for command in locate cells pattern; do
  compare "$command --help" "$command" --help
  compare "$command bad format" "$command" --data "$db" --format xml "41.5 -87.5"
  compare "$command --output with text" "$command" --data "$db" --output sheets "41.5 -87.5"
done
# Refusals of the command line, each option's own and their order: a
# line each, its words as the shell reads them.
while IFS= read -r line; do
  eval "set -- $line"
  compare "refused: $line" "$@"
done <<'REFUSALS'
locate --units parsecs 41.5 -87.5
locate --units 41.5 -87.5
locate --units
locate --wgs84=yes 41.5 -87.5
locate --help=1
locate -h 41.5 -87.5
locate --paper legal 41.5 -87.5
locate --paper=A4 --format pdf --output "" 41.5 -87.5
locate --sortie ABC 41.5 -87.5
locate --date 2027-02-30 41.5 -87.5
locate --radius -0 41.5 -87.5
locate --radius 1e3 41.5 -87.5
locate --stations 1001 41.5 -87.5
locate --stations 3.5 41.5 -87.5
locate --airports -1 41.5 -87.5
locate --jobs 0 41.5 -87.5
locate --jobs 257 41.5 -87.5
locate --input x 41.5 -87.5
locate --frob 41.5 -87.5
locate --format=png --output sheets --input
locate --quarters 41.5 -87.5
cells --radius 0 "41.5 -87.5"
cells --radius 5
cells --radius 5 --route JOT --width 2 "41.5 -87.5"
cells --route JOT
cells --width 2 --area a.geojson
cells --route JOT --width 2 "41.5 -87.5"
cells --area a.geojson "41.5 -87.5"
cells
cells --radius 50000 "41.5 -87.5"
cells --route "JOT; ORD" --width 9000
cells --quarters=1 --radius 5 "41.5 -87.5"
cells --width x --route JOT
cells --jobs 2 --radius 5 "41.5 -87.5"
cells --format pdf --output sheets --help
pattern
pattern zigzag "41.5 -87.5"
pattern parallel
pattern sector
pattern parallel "ORD 309" --radius 3
pattern parallel "ORD 309" --first 90 --spacing 1
pattern parallel "ORD 309" --left --spacing 1
pattern parallel "ORD 309" --legs up --spacing 1
pattern parallel "ORD 309" --start middle --spacing 1
pattern parallel "ORD 309" --legs up --depart 10:00
pattern parallel "ORD 309"
pattern parallel "ORD 309" --depart 10:00
pattern parallel "ORD 309" --endurance 3:00
pattern square JOT
pattern square JOT --spacing 1
pattern square JOT --legs 4
pattern square JOT --legs x
pattern square JOT --legs x --depart 10:00
pattern square JOT --spacing 1 --legs x --depart 10:00
pattern square JOT --spacing 1 --legs 101
pattern square JOT --spacing 1 --legs 0
pattern square JOT --spacing 60 --legs 100
pattern square JOT --spacing 60 --legs 100 --endurance 2:00
pattern square JOT --spacing 1 --legs 4 --start nw
pattern square JOT --spacing 1 --legs 4 --radius 2
pattern sector JOT
pattern sector JOT --radius 80
pattern sector JOT --radius 80 --depart 9:00
pattern sector JOT --radius 3 --spacing 1
pattern sector JOT --radius 3 --legs 4
pattern sector JOT --radius 3 --start nw
pattern sector JOT --radius 3 --left
pattern sector JOT --radius 3 --first 361
pattern sector JOT --radius 3 --first -1
pattern sector JOT --radius 3 --speed 0
pattern sector JOT --radius 3 --speed 90 --depart 24:00
pattern sector JOT --radius 3 --speed 90 --depart 9:00
pattern sector JOT --radius 3 --speed 90 --endurance 0:00
pattern sector JOT --radius 3 --speed 90 --endurance 100:00
pattern sector JOT --radius 3 --from ""
pattern sector JOT --radius 3 --from
pattern SECTOR JOT --radius 3 --spacing 1
pattern --format svg --output sheets sector JOT --radius 3 --help
REFUSALS
for pair in "pdf kml" "kml pdf" "json geojson" "csv gpx" "fpl text" "foreflight png"; do
  # shellcheck disable=SC2086
  set -- $pair
  compare "locate --format $1 --format $2" locate --data "$db" --format "$1" --format "$2" "ORD 309B"
  compare "cells --format $1 --format $2" cells --data "$db" --format "$1" --format "$2" \
    --radius 5 "41.5 -87.5"
  compare "pattern --format $1 --format $2" pattern --data "$db" --format "$1" --format "$2" \
    square "41.5 -87.5" --spacing 1 --legs 4
done
echo "== $runs runs, $differ with different bytes"
[ "$differ" -eq 0 ]
