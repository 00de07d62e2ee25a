#!/usr/bin/env bash
# Sets up, builds, makes the demo program folder demo/ when missing and starts a program
# on it (default: orderwall). Offscreen when there is no display and QT_QPA_PLATFORM is unset.
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-orderwall}"
scripts/setup.sh
scripts/build.sh
demo="$PWD/demo"
build/bin/make_demo "$demo" >/dev/null   # adds only what is missing
export VELTRIX_APP_DIR="$demo"
export VELTRIX_SETTINGS="$demo/settings.ini"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
  echo "No display: $program runs offscreen (Ctrl+C ends it)."
fi
exec "build/bin/$program"
