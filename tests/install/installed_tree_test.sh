#!/usr/bin/env bash
# cmake --install into a staging folder (DESTDIR and a prefix, as a packager
# does), then checks what landed where and runs the installed program from an
# empty folder: it must find the installed data beside itself, and man must
# find its page.
#   installed_tree_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() {
  echo "installed tree: $*" >&2
  exit 1
}

DESTDIR="$stage" cmake --install "$build" --prefix /opt/kalderun >"$stage/install.log" ||
  fail "cmake --install failed: $(cat "$stage/install.log")"
root="$stage/opt/kalderun"
expected=(
  bin/kalderun bin/kalderun-navdata lib/kalderun/kalderun-sheets.so
  lib/kalderun/kalderun-xml.so lib/kalderun/kalderun-sha256.so lib/kalderun/kalderun-screen.so
  share/kalderun/VOR.DAT share/kalderun/AIRPORT.DAT share/kalderun/README.md
  share/man/man1/kalderun.1.gz share/man/man1/kalderun-navdata.1.gz
  share/bash-completion/completions/kalderun share/bash-completion/completions/kalderun-navdata
  share/doc/kalderun/README.md share/doc/kalderun/README.data.md
)
if [[ -e $source_dir/data/navdata.sqlite ]]; then
  expected+=(share/kalderun/navdata.sqlite)
fi
for file in "${expected[@]}"; do
  [[ -f $root/$file ]] || fail "missing $file"
done
cmp -s "$root/share/kalderun/VOR.DAT" "$source_dir/data/VOR.DAT" || fail "VOR.DAT differs from data/"
[[ -x $root/bin/kalderun ]] || fail "bin/kalderun is not executable"

# From an empty folder, with no data folder of the user's or the system's
# holding the files: the installed data is found relative to the program.
mkdir "$stage/empty" "$stage/home"
cd "$stage/empty"
run() {
  env -i PATH=/usr/bin:/bin HOME="$stage/home" XDG_DATA_DIRS="$stage/none" "$@"
}
report=$(run "$root/bin/kalderun" --data-path)
for name in VOR.DAT AIRPORT.DAT; do
  grep -qxF "  $name: $root/share/kalderun/$name" <<<"$report" ||
    fail "$name not taken from the installed folder:"$'\n'"$report"
done
# A copy in the user's data folder comes first.
mkdir -p "$stage/home/.local/share/kalderun"
cp "$source_dir/data/VOR.DAT" "$stage/home/.local/share/kalderun/"
report=$(run "$root/bin/kalderun" --data-path)
grep -qxF "  VOR.DAT: $stage/home/.local/share/kalderun/VOR.DAT" <<<"$report" ||
  fail "the user's VOR.DAT is not taken:"$'\n'"$report"

# The sheet's module is found below the prefix: an SVG sheet is drawn.
sheet=$(run "$root/bin/kalderun" locate --data "$source_dir/data" --format svg 41.6667 -87.8333 2>&1) ||
  fail "kalderun locate --format svg failed: $sheet"
[[ $sheet == *"<svg"* ]] || fail "kalderun locate --format svg drew no SVG: ${sheet:0:200}"
# So are the XML formats' module and, for the mixed-set check of the data's
# DAT files (their sums not yet in this user's cache), the SHA-256's: a KML
# with nothing on the error output.
kml=$(run "$root/bin/kalderun" locate --data "$source_dir/data" --format kml 41.6667 -87.8333 2>"$stage/kml.err") ||
  fail "kalderun locate --format kml failed: $(cat "$stage/kml.err")"
[[ $kml == *"<kml"* ]] || fail "kalderun locate --format kml wrote no KML: ${kml:0:200}"
[[ ! -s $stage/kml.err ]] || fail "kalderun locate --format kml said: $(cat "$stage/kml.err")"

version=$(run "$root/bin/kalderun" --version)
[[ $version == "kalderun "* ]] || fail "kalderun --version said: $version"
version=$(run "$root/bin/kalderun-navdata" --version)
[[ $version == "kalderun-navdata "* ]] || fail "kalderun-navdata --version said: $version"

title=$(MANWIDTH=80 man -M "$root/share/man" kalderun 2>&1 | head -n 1)
[[ $title == KALDERUN\(1\)* ]] || fail "man kalderun: $title"
title=$(MANWIDTH=80 man -M "$root/share/man" kalderun-navdata 2>&1 | head -n 1)
[[ $title == KALDERUN-NAVDATA\(1\)* ]] || fail "man kalderun-navdata: $title"
echo "installed tree: $((${#expected[@]})) files in place, data and manual pages found"
