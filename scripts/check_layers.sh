#!/usr/bin/env bash
# Checks the house plan: a folder is a library, and a file of a folder may
# include only the folders below it (its own, and those its rule names).
# Curses is included only in src/terminal, SQLite and OpenSSL only in
# src/navdb, and src/calc nothing but the standard library.
#   check_layers.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# What each folder's files may include of ours, besides their own folder.
declare -A allowed=(
  [src/calc]=""
  [src/pc]="calc"
  [src/terminal]="calc pc"
  [src/classic]="calc pc"
  [src/navdb]="calc"
  [src/locate]="calc pc navdb output briefing"
  [src/output]="calc navdb"
  [src/briefing]="calc navdb output"
  [src/app]="calc pc terminal classic navdb locate output briefing"
  [tools/navdata]="calc pc navdb"
)
# Outside headers a folder may include beyond the standard library and
# POSIX; src/calc may include only the standard library.
declare -A outside=(
  [src/terminal]="curses.h ncursesw/ term.h"
  [src/navdb]="sqlite3.h openssl/"
  [src/locate]="GeographicLib/ nanoflann.hpp nlohmann/"
  [src/output]="nlohmann/ pugixml.hpp libxml/"
  [src/briefing]="cairo/ GeographicLib/"
)
# Outside headers that only the folders named above may include.
guarded=(curses.h ncursesw/ ncurses term.h sqlite3.h GeographicLib/ nanoflann.hpp nlohmann/ pugixml.hpp libxml/ cairo/ openssl/)

failed=0
fail() {
  echo "check_layers: $1" >&2
  failed=1
}
checked=0
for folder in "${!allowed[@]}"; do
  [[ -d "$folder" ]] || continue
  mapfile -t files < <(git ls-files "$folder/*.cpp" "$folder/*.h"; git ls-files -o --exclude-standard "$folder/*.cpp" "$folder/*.h")
  for file in "${files[@]}"; do
    checked=$((checked + 1))
    while IFS= read -r line; do
      if [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
        inc="${BASH_REMATCH[1]}"
        [[ "$inc" == */* ]] || continue  # a file of its own folder
        top="${inc%%/*}"
        [[ "$folder" == "src/$top" || "$folder" == "tools/$top" ]] && continue
        if [[ " ${allowed[$folder]} " != *" $top "* ]]; then
          fail "$file includes \"$inc\": $folder may include only ${allowed[$folder]:-its own files}"
        fi
      elif [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
        inc="${BASH_REMATCH[1]}"
        if [[ "$folder" == src/calc && ( "$inc" == */* || "$inc" == *.h* ) ]]; then
          fail "$file includes <$inc>: src/calc includes only the standard library"
          continue
        fi
        for g in "${guarded[@]}"; do
          if [[ "$inc" == "$g"* ]]; then
            ok=0
            for o in ${outside[$folder]:-}; do [[ "$inc" == "$o"* ]] && ok=1; done
            ((ok)) || fail "$file includes <$inc>, which $folder may not include"
          fi
        done
      fi
    done <"$file"
  done
done
if ((failed)); then exit 1; fi
echo "check_layers: $checked files include only what their folder may" >&2
