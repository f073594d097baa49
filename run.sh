#!/usr/bin/env bash
# Installs what is missing, builds Korvenix and the receiver simulator
# rxsim, and starts Korvenix.
# Arguments are passed to the program (an optional data file to open).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/configure.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVX_TESTS=OFF -DKVX_BENCH=OFF
cmake --build "$root/build" --target korvenix rxsim
exec "$root/build/program/korvenix" "$@"
