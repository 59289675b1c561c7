#!/usr/bin/env bash
# The bash completion scripts, sourced into bash with bash-completion loaded,
# asked for completions the way readline asks: words split at blanks and at
# '=', the cursor at the end of the line.
#   completion_test.sh COMPLETIONS_DIR
set -uo pipefail
dir=$1
# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion || exit 1
# compopt works only inside a completion run; record what is asked instead.
nospace=0
compopt() { [[ "$*" == *"-o nospace"* ]] && nospace=1; return 0; }
source "$dir/kalderun.bash" || exit 1
source "$dir/kalderun-navdata.bash" || exit 1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/sources" "$scratch/out"
touch "$scratch/NAV_BASE.csv" "$scratch/notes.txt" "$scratch/targets.txt"
cd "$scratch" || exit 1

# The sorted completions for LINE (the cursor at its end), blank-separated.
ask() {
  local line=$1 word
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMP_WORDS=()
  for word in $line; do
    while [[ $word == *=* ]]; do
      [[ -n ${word%%=*} ]] && COMP_WORDS+=("${word%%=*}")
      COMP_WORDS+=("=")
      word=${word#*=}
    done
    [[ -n $word ]] && COMP_WORDS+=("$word")
  done
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  nospace=0
  local registered func
  registered=$(complete -p "${COMP_WORDS[0]}") || return
  func=${registered#*-F }
  func=${func%% *}
  "$func" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
}

failed=0
check() {
  local line=$1 want=$2 got
  got=$(ask "$line")
  if [[ $got != "$want" ]]; then
    printf 'FAIL: "%s"\n  want: %s\n  got:  %s\n' "$line" "$want" "$got"
    failed=1
  fi
}
check_nospace() {
  local line=$1 want=$2
  ask "$line" >/dev/null
  if [[ $nospace != "$want" ]]; then
    printf 'FAIL: "%s": nospace %s, want %s\n' "$line" "$nospace" "$want"
    failed=1
  fi
}

# kalderun: the subcommand, options and classic parameters.
check "kalderun " "--data-path --help --version -V -h K N P+ P- S assign cells locate pattern serve"
check "kalderun lo" "locate"
check "kalderun --d" "--data-path"
check "kalderun N " "K N P+ P- S"
check "kalderun N 25 P" "P+ P-"
check "kalderun N 25 P- " ""
check "kalderun --help " ""
check "kalderun -V " ""
check "kalderun N 25 --h" "--help"
check "kalderun N -" "--data-path --help --version -V -h"
check "kalderun N --help " ""
check "kalderun -- -" ""
check "kalderun -- " "K N P+ P- S"
check "kalderun N -5" ""
# kalderun locate: options and their values.
check "kalderun locate --" "--airports --data --date --format --help --input --jobs --no-progress --output --paper --progress --radius --sortie --stations --units --wgs84"
check "kalderun locate --units " "km nm sm"
check "kalderun cells --" "--area --data --date --format --help --no-progress --output --paper --progress --quarters --radius --route --sortie --units --wgs84 --width"
check "kalderun assign --" "--aircraft --area --data --date --depart --endurance --format --from --help --no-progress --output --paper --progress --quarters --radius --route --spacing --speed --units --wgs84 --width"
check "kalderun assign --aircraft 3 --radius 5 JOT --format " "csv foreflight fpl geojson gpx json kml pdf png svg text"
check "kalderun pattern sector JOT --format " "csv foreflight fpl geojson gpx json kml pdf png svg text"
check "kalderun cells --radius 5 JOT --format " "csv foreflight fpl geojson gpx json kml pdf png svg text"
check "kalderun pattern " "creeping parallel sector square trackline"
check "kalderun pattern creeping \"ORD 309\" --start " "left right"
check "kalderun pattern trackline --traversals " "1 3 5"
check "kalderun pattern trackline --r" "--return --route"
check "kalderun pattern creeping --area " "NAV_BASE.csv notes.txt out sources targets.txt"
check "kalderun serve --" "--bind --data --date --format --help --paper --port --sortie --tiles --units --web --wgs84"
check "kalderun serve --tiles " "out sources"
check "kalderun serve --bind " "0.0.0.0 127.0.0.1 ::1"
check "kalderun pattern parallel \"ORD 309\" --start " "ne nw se sw"
check "kalderun pattern parallel ORD309 --legs " "ew ns"
check "kalderun pattern square 41,-88 --legs " ""
check "kalderun locate --units=" "km nm sm"
check "kalderun locate --units=s" "sm"
check "kalderun locate --format j" "json"
check "kalderun locate --format=" "csv foreflight fpl geojson gpx json kml pdf png svg text"
check "kalderun locate --format g" "geojson gpx"
check "kalderun locate --paper " "a4 letter"
check "kalderun locate --output " "out sources"
check "kalderun locate --radius " ""
check "kalderun locate --input t" "targets.txt"
check "kalderun locate --data so" "sources"
check "kalderun locate 41.5 -87.3 --wg" "--wgs84"
check "kalderun locate -" "--airports --data --date --format --help --input --jobs --no-progress --output --paper --progress --radius --sortie --stations --units --wgs84 -h"

# kalderun-navdata: options, folders, files and the list values.
check "kalderun-navdata --" "--airports --airports-date --box --country --dry-run --help --input --nasr --navaids --no-progress --output --progress --states --types --version"
check "kalderun-navdata --airports-date " ""
check "kalderun-navdata --output " "out sources"
check "kalderun-navdata -i s" "sources"
check "kalderun-navdata --nasr " "NAV_BASE.csv out sources"
check "kalderun-navdata --types " "all balloonport closed heliport large medium seaplane small"
check "kalderun-navdata --types s" "seaplane small"
check "kalderun-navdata --types small,me" "small,medium"
check "kalderun-navdata --types=small,large,h" "small,large,heliport"
check "kalderun-navdata -t small,a" ""
check "kalderun-navdata --states c" "contiguous"
check "kalderun-navdata --states IL,I" "IL,IA IL,ID IL,IL IL,IN"
check "kalderun-navdata --states W" "WA WI WV WY"
check "kalderun-navdata --country " "CA MX US"
check_nospace "kalderun-navdata --types small,me" 1
check_nospace "kalderun-navdata --types al" 0
check_nospace "kalderun locate --units " 0

if ((failed)); then
  exit 1
fi
echo "completion: all cases pass"
