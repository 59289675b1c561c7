#!/usr/bin/env bash
# Checks the house plan against the code: a folder is a library, and its
# files include exactly what docs/DESIGN.md says it uses. The rules are read
# from that page, so the page and the includes cannot drift apart:
#   - the arrow block ("src/locate  ...  -> calc, pc, navdb"): the folders
#     of ours a folder's files may include besides their own;
#   - the library table's "Outside libraries" column: the outside headers
#     they may include (curses, SQLite, cairo, ...); src/calc includes
#     nothing but the standard library.
# It fails on an include the page does not allow, and on a rule that no
# include uses (an arrow or an outside library the folder does not need).
#   check_layers.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
design=docs/DESIGN.md

# The header names of each outside library the table may name, by the
# first word of its name there, lower case ("OpenSSL's crypto": openssl).
declare -A headers=(
  [ncursesw]="curses.h ncursesw/ ncurses.h term.h"
  [sqlite]="sqlite3.h"
  [openssl]="openssl/"
  [libxml2]="libxml/"
  [nlohmann-json]="nlohmann/"
  [pugixml]="pugixml.hpp"
  [cairo]="cairo.h cairo-"
  [fontconfig]="fontconfig/"
  [geographiclib]="GeographicLib/"
  [nanoflann]="nanoflann.hpp"
  [cpp-httplib]="httplib.h"
)

failed=0
fail() {
  echo "check_layers: $1" >&2
  failed=1
}

# The arrow block: the first fenced block of the page's section on folders.
declare -A allowed=()
while IFS= read -r line; do
  if [[ "$line" =~ ^((src|tools)/[a-z_]+)[[:space:]].*-\>[[:space:]]*(.*)$ ]]; then
    folder="${BASH_REMATCH[1]}"
    uses="${BASH_REMATCH[3]}"
    [[ "$uses" == "the standard library only" ]] && uses=""
    allowed[$folder]="$(tr ',' ' ' <<<"$uses" | xargs)"
  fi
done < <(awk '/^## A folder is a library/ { s = 1 } s && /^```/ { n++; next } s && n == 1' "$design")
((${#allowed[@]} > 0)) || { fail "no arrow block found in $design"; exit 1; }

# The table: each row's folder and its outside libraries (a folder may have
# several rows; their libraries add up).
declare -A outside=()
while IFS='|' read -r _ _ folder libs _; do
  folder="$(tr -d '` ' <<<"$folder")"
  [[ "$folder" =~ ^(src|tools)/ ]] || continue
  libs="$(sed -E 's/\([^)]*\)//g' <<<"$libs")"
  IFS=',' read -ra names <<<"$libs"
  for name in "${names[@]}"; do
    key="$(awk '{ print tolower($1) }' <<<"$name" | sed "s/'s\$//")"
    [[ -z "$key" || "$key" == none || "$key" == posix ]] && continue
    if [[ -z "${headers[$key]:-}" ]]; then
      fail "$design names the outside library \"$(xargs <<<"$name")\" for $folder, which this script does not know"
      continue
    fi
    outside[$folder]="${outside[$folder]:-} $key"
  done
done < <(grep -E '^\| `[^|]*` \| `(src|tools)/' "$design")

for folder in "${!outside[@]}"; do
  [[ -n "${allowed[$folder]+x}" ]] || fail "$design's table names $folder, which its arrow block does not"
done

# The outside library whose header `inc` is, or nothing.
library_of() {
  local key prefix
  for key in "${!headers[@]}"; do
    for prefix in ${headers[$key]}; do
      if [[ "$1" == "$prefix"* ]]; then
        echo "$key"
        return 0
      fi
    done
  done
  return 0
}

checked=0
for folder in "${!allowed[@]}"; do
  if [[ ! -d "$folder" ]]; then
    fail "$design names $folder, which does not exist"
    continue
  fi
  declare -A used=()
  mapfile -t files < <(git ls-files "$folder/*.cpp" "$folder/*.h"; git ls-files -o --exclude-standard "$folder/*.cpp" "$folder/*.h")
  for file in "${files[@]}"; do
    checked=$((checked + 1))
    while IFS= read -r line; do
      if [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
        inc="${BASH_REMATCH[1]}"
        [[ "$inc" == */* ]] || continue  # a file of its own folder
        top="${inc%%/*}"
        [[ "$folder" == "src/$top" || "$folder" == "tools/$top" ]] && continue
        used[$top]=1
        if [[ " ${allowed[$folder]} " != *" $top "* ]]; then
          fail "$file includes \"$inc\": $folder may include only ${allowed[$folder]:-its own files}"
        fi
      elif [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
        inc="${BASH_REMATCH[1]}"
        if [[ "$folder" == src/calc && ("$inc" == */* || "$inc" == *.h*) ]]; then
          fail "$file includes <$inc>: src/calc includes only the standard library"
          continue
        fi
        lib="$(library_of "$inc")"
        [[ -n "$lib" ]] || continue
        used[lib:$lib]=1
        if [[ " ${outside[$folder]:-} " != *" $lib "* ]]; then
          fail "$file includes <$inc> ($lib), which $design does not list for $folder"
        fi
      fi
    done <"$file"
  done
  for top in ${allowed[$folder]}; do
    [[ -n "${used[$top]:-}" ]] || fail "$design says $folder uses $top, but none of its files includes it"
  done
  for lib in ${outside[$folder]:-}; do
    [[ -n "${used[lib:$lib]:-}" ]] || fail "$design lists $lib for $folder, but none of its files includes it"
  done
  unset used
done

# Every folder that holds a library is in the page.
for list in src/*/CMakeLists.txt tools/*/CMakeLists.txt; do
  folder="${list%/CMakeLists.txt}"
  [[ -n "${allowed[$folder]+x}" ]] || fail "$folder is not in $design's arrow block"
done

if ((failed)); then exit 1; fi
echo "check_layers: $checked files include exactly what $design allows" >&2
