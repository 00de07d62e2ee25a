#!/usr/bin/env bash
# Sets up, builds (compiler warnings are errors unless VELTRIX_WERROR=OFF) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
VELTRIX_WERROR="${VELTRIX_WERROR:-ON}" scripts/build.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600
