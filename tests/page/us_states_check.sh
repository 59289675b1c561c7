#!/usr/bin/env bash
# data/us-states.geojson is what scripts/us_states.js makes from the npm
# packages scripts/setup.sh installs, byte for byte. Skipped (77) where node
# or the packages are missing, except in CI, which runs the setup.
set -euo pipefail
source_dir="$1"
modules="$source_dir/build/npm/node_modules"
if ! command -v node >/dev/null || [[ ! -f "$modules/us-atlas/states-10m.json" ]] ||
  [[ ! -f "$modules/topojson-client/package.json" ]]; then
  if [[ "${CI:-}" == "true" ]]; then
    echo "node or the npm packages us-atlas and topojson-client are missing; scripts/setup.sh installs them" >&2
    exit 1
  fi
  echo "skipped: node or build/npm's us-atlas and topojson-client missing (scripts/setup.sh installs them)"
  exit 77
fi
made="$(mktemp)"
trap 'rm -f "$made"' EXIT
node "$source_dir/scripts/us_states.js" "$modules" >"$made"
cmp "$made" "$source_dir/data/us-states.geojson"
echo "data/us-states.geojson is what scripts/us_states.js makes from build/npm"
