#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks need.
# The fonts stand in for the ones the forms were laid out with, at the same widths: Arial,
# Arial Narrow, Times New Roman, Courier New (Liberation) and Calibri (Carlito).
# Idempotent and quiet when everything is there.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
  libxlsxwriter-dev libasound2-dev
  libbenchmark-dev nlohmann-json3-dev
  clang libclang-rt-14-dev
  sqlite3 libsqlite3-dev
  fonts-liberation2 fonts-liberation fonts-crosextra-carlito
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
