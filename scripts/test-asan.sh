#!/usr/bin/env bash
# Sets up, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs every test there; a report of either fails the test it is in.
#   VELTRIX_JOBS: parallel build jobs and tests (default: the number of cores)
#   extra arguments go to ctest (e.g. -R platform_ to run some tests only)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs="${VELTRIX_JOBS:-$(nproc)}"
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -O1"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTRIX_BUILD_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_C_FLAGS=$flags" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" \
  "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined" \
  -DVELTRIX_TEST_TIMEOUT=1200 "${launcher[@]}" >/dev/null
cmake --build build-asan --parallel "$jobs"
cd build-asan
# detect_leaks=0: Qt keeps objects until exit that LeakSanitizer would report.
# verify_asan_link_order=0: the robot and the stalled share (testsupport/) are preloaded into
# the programs the end-to-end tests start, ahead of the sanitizer runtime.
export ASAN_OPTIONS="detect_leaks=0:verify_asan_link_order=0:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$jobs" "$@"
