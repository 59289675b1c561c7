#!/usr/bin/env bash
# Fails when a file of the calculation library includes, directly or through
# another header, anything of the program's own that is not a calculation
# file (the platform, the console, the classic screens) or a curses header.
#   check_layers.sh BUILD_DIR   (a configured build: BUILD_DIR/calc_files.txt)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
list="${1:?usage: check_layers.sh BUILD_DIR}/calc_files.txt"
mapfile -t calc <"$list"
cxx="${CXX:-c++}"
failed=0
for file in "${calc[@]}"; do
  # Every header the file pulls in, one a line, as the compiler finds them.
  deps="$("$cxx" -std=c++20 -I"$root/src" -x c++ -M "$file" | tr ' \\' '\n\n' | grep -v -e '^$' -e ':$')"
  while IFS= read -r dep; do
    dep="$(realpath -m "$dep")"
    case "$dep" in
      */curses.h | */ncurses*.h | */ncursesw/* | */term.h)
        echo "check_layers: ${file#"$root"/} includes the curses header $dep" >&2
        failed=1
        ;;
      "$root"/src/*)
        if ! printf '%s\n' "${calc[@]}" | grep -qxF "$dep"; then
          echo "check_layers: ${file#"$root"/} includes ${dep#"$root"/}, which is not a calculation file" >&2
          failed=1
        fi
        ;;
    esac
  done <<<"$deps"
done
if ((failed)); then exit 1; fi
echo "check_layers: ${#calc[@]} calculation files include only calculation files and the standard library" >&2
