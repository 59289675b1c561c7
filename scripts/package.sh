#!/usr/bin/env bash
# Makes the Debian package build/package/kalderun_VERSION_ARCH.deb from the
# release build (configured and brought up to date first; a build that is
# already current is reused as it is). Install it with
#   apt install ./build/package/kalderun_*.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release -j"${KALDERUN_JOBS:-6}" >/dev/null
rm -f "$root"/build/package/kalderun_*.deb
cpack --preset deb >"$root/build/package.log" 2>&1 || {
  cat "$root/build/package.log" >&2
  exit 1
}
ls "$root"/build/package/kalderun_*.deb
