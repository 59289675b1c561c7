#!/usr/bin/env bash
# Sets up, builds and starts KALDERUN on the bundled navigation data.
# Parameters are passed on to the program (for example: N 25 P-).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" --runtime
cmake -S "$root" -B "$root/build/run" -DCMAKE_BUILD_TYPE=Release -DKALDERUN_TESTS=OFF >/dev/null
cmake --build "$root/build/run" -j"$(nproc)" --target kalderun >/dev/null
cd "$root/data"
exec "$root/build/run/kalderun" "$@"
