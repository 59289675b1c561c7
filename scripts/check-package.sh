#!/usr/bin/env bash
# Makes the Debian package (scripts/package.sh, over the release build) and
# checks it: its contents and control fields (dpkg-deb -c / -f), a dependency
# for every library the programs link, that apt would install it, and, from
# the tree unpacked with dpkg -x into a scratch folder, that the programs run
# from an empty folder and find the packaged data and manual pages.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deb=$("$root/scripts/package.sh")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kalderun-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "check-package: $*" >&2
  failures=$((failures + 1))
}

# Contents.
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
expected=(
  ./usr/bin/kalderun ./usr/bin/kalderun-navdata ./usr/lib/kalderun/kalderun-sheets.so
  ./usr/lib/kalderun/kalderun-xml.so ./usr/lib/kalderun/kalderun-sha256.so
  ./usr/lib/kalderun/kalderun-screen.so
  ./usr/share/kalderun/VOR.DAT ./usr/share/kalderun/AIRPORT.DAT ./usr/share/kalderun/README.md
  ./usr/share/man/man1/kalderun.1.gz ./usr/share/man/man1/kalderun-navdata.1.gz
  ./usr/share/bash-completion/completions/kalderun
  ./usr/share/bash-completion/completions/kalderun-navdata
  ./usr/share/doc/kalderun/README.md ./usr/share/doc/kalderun/README.data.md
)
if [[ -e $root/data/navdata.sqlite ]]; then
  expected+=(./usr/share/kalderun/navdata.sqlite)
fi
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$contents" || fail "$path is not in the package"
done

# Control fields.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build/release/CMakeCache.txt")
[[ $(dpkg-deb -f "$deb" Package) == kalderun ]] || fail "Package is not kalderun"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "Version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
[[ -n $depends ]] || fail "no Depends field"
# The package names of Depends, one a line (alternatives too).
depends_names=$(tr ',|' '\n\n' <<<"$depends" | awk 'NF {print $1}')

# A dependency for each library the programs and their modules link, by
# the package that holds it on this machine.
tree="$scratch/tree"
dpkg -x "$deb" "$tree"
for program in "$tree/usr/bin/kalderun" "$tree/usr/bin/kalderun-navdata" \
  "$tree"/usr/lib/kalderun/kalderun-{sheets,xml,sha256,screen}.so; do
  for library in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(ldd "$program" | awk -v lib="$library" '$1 == lib {print $3}')
    [[ -n $path ]] || {
      fail "$(basename "$program"): $library is not found by ldd"
      continue
    }
    owner=""
    for candidate in "$path" "$(realpath "$path")" "${path#/usr}" "/usr$path"; do
      owner=$(dpkg -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1) && [[ -n $owner ]] && break
    done
    if [[ -z $owner ]]; then
      fail "$(basename "$program"): no package holds $library ($path)"
    elif ! grep -qxF "$owner" <<<"$depends_names"; then
      fail "$(basename "$program") links $library of $owner, which Depends lacks: $depends"
    fi
  done
done

# The briefing sheet's font, which no linked library brings.
grep -qxF fonts-dejavu-core <<<"$depends_names" || fail "Depends lacks fonts-dejavu-core: $depends"

# Installable: apt resolves its dependencies (simulated, nothing installed).
if command -v apt-get >/dev/null; then
  apt-get install --simulate --no-install-recommends "$deb" >"$scratch/apt.log" 2>&1 ||
    fail "apt-get would not install it: $(tail -n 5 "$scratch/apt.log")"
fi

# The unpacked tree, run from an empty folder with no data folder of the
# user's or the system's: only the packaged data can be found.
mkdir "$scratch/empty" "$scratch/home"
cd "$scratch/empty"
run() {
  env -i PATH=/usr/bin:/bin HOME="$scratch/home" XDG_DATA_DIRS="$scratch/none" "$@"
}
bin="$tree/usr/bin"
[[ $(run "$bin/kalderun" --version) == "kalderun $version" ]] || fail "kalderun --version"
[[ $(run "$bin/kalderun-navdata" --version) == "kalderun-navdata $version" ]] ||
  fail "kalderun-navdata --version"
report=$(run "$bin/kalderun" --data-path)
for name in VOR.DAT AIRPORT.DAT; do
  grep -qxF "  $name: $tree/usr/share/kalderun/$name" <<<"$report" ||
    fail "the unpacked kalderun does not take the packaged $name:"$'\n'"$report"
done
for page in kalderun kalderun-navdata; do
  title=$(MANWIDTH=80 man -M "$tree/usr/share/man" "$page" 2>&1 | head -n 1)
  [[ $title == "${page^^}(1)"* ]] || fail "man $page: $title"
done
for command in kalderun kalderun-navdata; do
  bash -c 'source /usr/share/bash-completion/bash_completion && source "$1" && complete -p "$2"' \
    _ "$tree/usr/share/bash-completion/completions/$command" "$command" >/dev/null 2>&1 ||
    fail "the completion for $command does not load"
done

# kalderun locate on the packaged database.
if ! answer=$(run "$bin/kalderun" locate --format json 41.6667 -87.8333 2>&1); then
  fail "kalderun locate 41.6667 -87.8333 failed: $answer"
elif ! grep -qE '"label" *: *"ORD 309"' <<<"$answer" ||
  ! grep -qE '"stations" *: *\[ *\{' <<<"$answer"; then
  fail "kalderun locate 41.6667 -87.8333 did not answer ORD 309 with stations: $answer"
fi

# The briefing sheet from the unpacked tree: a PDF page with the cell.
if ! run "$bin/kalderun" locate --format pdf 41.6667 -87.8333 >"$scratch/sheet.pdf" 2>"$scratch/sheet.log"; then
  fail "kalderun locate --format pdf failed: $(cat "$scratch/sheet.log")"
elif ! pdftotext "$scratch/sheet.pdf" - | grep -qF "ORD 309"; then
  fail "the packaged kalderun's PDF sheet does not name ORD 309"
fi

if ((failures)); then
  echo "check-package: $failures failures in $deb" >&2
  exit 1
fi
echo "check-package: $(basename "$deb") holds ${#expected[@]} files checked; Depends: $depends" >&2
