#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test twice:
# a release build with gcc, then a clang build with the address and
# undefined-behaviour sanitizers, which also runs each fuzz target briefly.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/check-format.sh"
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

"$root/scripts/configure.sh" build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build-test" -j "$jobs"
ctest --test-dir "$root/build-test" -j "$jobs" --output-on-failure

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
CC=clang CXX=clang++ "$root/scripts/configure.sh" build-asan -DCMAKE_BUILD_TYPE=Debug \
  -DKVX_SANITIZE=ON -DKVX_FUZZ=ON -DKVX_BENCH=OFF
cmake --build "$root/build-asan" -j "$jobs"
ctest --test-dir "$root/build-asan" -j "$jobs" --output-on-failure
