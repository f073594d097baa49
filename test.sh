#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test twice:
# a release build with gcc, then a clang build with the address and
# undefined-behaviour sanitizers, which also runs each fuzz target briefly.
#
# Options for a day's work (a full run, as CI makes it, takes none):
#   -j N         build and test jobs (default: the number of processors)
#   --gcc        the gcc build only
#   --clang      the sanitizer build only
#   -R REGEX     only the tests whose names match (ctest -R)
#   -L LABEL     only the tests of a label (ctest -L): a folder of tests/
#                (e.g. link), build (the build's own checks) or fuzz
#                With -R or -L only the programs of those tests are built.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)
builds=(gcc clang)
filter=()
usage() {
  sed -n '7,13p' "$0" | sed 's/^# \{0,1\}//' >&$(($1 ? 2 : 1))
  exit "$1"
}
while [ $# -gt 0 ]; do
  case $1 in
    -h | --help) usage 0 ;;
    -j) [ $# -ge 2 ] || usage 2; jobs=$2; shift 2 ;;
    --gcc) builds=(gcc); shift ;;
    --clang) builds=(clang); shift ;;
    -R | -L) [ $# -ge 2 ] || usage 2; filter+=("$1" "$2"); shift 2 ;;
    *) usage 2 ;;
  esac
done

"$root/scripts/install-deps.sh"
"$root/scripts/check-format.sh"
export QT_QPA_PLATFORM=offscreen

# Builds a tree: everything, or with a filter only the programs its tests need (and what they link).
build() {
  if [ ${#filter[@]} -eq 0 ]; then
    cmake --build "$1" -j "$jobs"
    return
  fi
  local targets
  targets=$(cmake -DKVX_SOURCE="$root" -DKVX_BUILD="$1" "-DKVX_FILTERS=$(IFS=';'; echo "${filter[*]}")" \
    -P "$root/scripts/TestTargets.cmake")
  if [ -n "$targets" ]; then
    # shellcheck disable=SC2086 # one target a word
    cmake --build "$1" -j "$jobs" --target $targets
  fi
}

for b in "${builds[@]}"; do
  if [ "$b" = gcc ]; then
    "$root/scripts/configure.sh" build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
    build "$root/build-test"
    ctest --test-dir "$root/build-test" -j "$jobs" --output-on-failure "${filter[@]}"
  else
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0
    export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    CC=clang CXX=clang++ "$root/scripts/configure.sh" build-asan -DCMAKE_BUILD_TYPE=Debug \
      -DKVX_SANITIZE=ON -DKVX_FUZZ=ON -DKVX_BENCH=OFF
    build "$root/build-asan"
    ctest --test-dir "$root/build-asan" -j "$jobs" --output-on-failure "${filter[@]}"
  fi
done
