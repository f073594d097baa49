#!/usr/bin/env bash
# startup-under-xvfb.sh <build-dir> [benchmark options...]: runs bench_startup
# on a display of its own, Xvfb with openbox as its window manager, so that
# the start-up is also measured to the window mapped as a user sees it.
# Needs: apt-get install xvfb openbox
set -euo pipefail
build=$(cd "$1" && pwd); shift
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
# Windows mapped while openbox is still starting can stay unmanaged for good.
sleep 3
"$build/bench/bench_startup" "$@"
