#!/usr/bin/env bash
# Each manual page given renders without a warning, through groff and through
# man as a reader would see it, and its 80-column rendering keeps within 80
# columns (lines set without filling are not wrapped for you).
set -uo pipefail
export LC_ALL=C.UTF-8
failed=0
for page in "$@"; do
  if ! out=$(groff -ww -z -man "$page" 2>&1) || [[ -n $out ]]; then
    echo "$page: groff -ww: ${out:-failed}"
    failed=1
  fi
  errors=$(mktemp)
  text=$(MANWIDTH=80 man --warnings -l "$page" 2>"$errors")
  status=$?
  if ((status != 0)) || [[ -s $errors ]]; then
    echo "$page: man --warnings (status $status):"
    cat "$errors"
    failed=1
  fi
  rm -f "$errors"
  if [[ $(head -n 1 <<<"$text") != *"($(basename "$page" | sed 's/.*\.//'))"* ]]; then
    echo "$page: no title line in the rendering"
    failed=1
  fi
  width=$(wc -L <<<"$text")
  if ((width > 80)); then
    echo "$page: a line of $width columns:"
    awk 'length > 80' <<<"$text"
    failed=1
  fi
done
exit "$failed"
