#!/usr/bin/env bash
# Configures and builds everything into build/ (executables in build/bin/).
# VELTRIX_WERROR=ON makes every compiler warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELTRIX_WERROR="${VELTRIX_WERROR:-OFF}" >/dev/null
cmake --build build --parallel "$(nproc)"
