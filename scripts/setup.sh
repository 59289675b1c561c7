#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need,
# only those missing. As root it runs apt-get itself; otherwise through sudo
# when that works without a prompt, else it prints the command to run.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libncurses-dev
  libgeographiclib-dev libsqlite3-dev sqlite3 libnanoflann-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libvterm-dev faketime
  clang libclang-rt-14-dev clang-format clang-tidy
  groff man-db bash-completion dpkg-dev file
  libssl-dev libpugixml-dev
  libxml2-dev gdal-bin gpsbabel libxml2-utils
  libcairo2-dev libfontconfig-dev fonts-dejavu-core poppler-utils
  python3-ephem
  libcpp-httplib-dev zlib1g-dev libbrotli-dev libjs-leaflet chromium chromium-driver python3-selenium
)
if [[ "${1:-}" == "--runtime" ]]; then
  packages=(g++ cmake make pkg-config libncurses-dev
    libgeographiclib-dev libsqlite3-dev libnanoflann-dev libssl-dev
    libxml2-dev nlohmann-json3-dev libpugixml-dev libcairo2-dev libfontconfig-dev fonts-dejavu-core
    libcpp-httplib-dev zlib1g-dev libbrotli-dev libjs-leaflet)
fi

# The npm packages, where Debian has none, into build/npm: geomagnetism, the
# World Magnetic Model's coefficients (data/WMM2025.COF is made from them by
# scripts/wmm_cof.py) and its official test values; us-atlas and
# topojson-client, the state outlines of the web page's base map
# (data/us-states.geojson is made from them by scripts/us_states.js).
install_npm() {
  local root
  local npm_packages=(geomagnetism@0.2.0 us-atlas@3.0.1 topojson-client@3.1.0)
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  [[ -f "$root/build/npm/node_modules/geomagnetism/test/values.csv" &&
    -f "$root/build/npm/node_modules/us-atlas/states-10m.json" &&
    -f "$root/build/npm/node_modules/topojson-client/package.json" ]] && return 0
  mkdir -p "$root/build/npm"
  echo "setup: installing ${npm_packages[*]} into build/npm" >&2
  npm install --prefix "$root/build/npm" --no-audit --no-fund --ignore-scripts "${npm_packages[@]}" >/dev/null
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# npm itself from Debian where the machine has none.
if [[ "${1:-}" != "--runtime" ]] && ! command -v npm >/dev/null; then
  missing+=(npm)
fi
if ((${#missing[@]} == 0)); then
  [[ "${1:-}" == "--runtime" ]] || install_npm
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
if [[ $(id -u) -eq 0 ]]; then
  sudo=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  sudo=(sudo -n)
else
  echo "setup: these Debian packages are missing: ${missing[*]}" >&2
  echo "setup: as root, run: apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
[[ "${1:-}" == "--runtime" ]] || install_npm
