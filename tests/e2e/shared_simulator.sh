#!/usr/bin/env bash
# The demos' shared simulator: the second demo uses the first one's, the simulator outlives the
# first demo to leave and stops with the last one, and a demo that died without leaving does
# not keep it alive.
# Usage: shared_simulator.sh SHARED_SIMULATOR_SCRIPT CANVAS_SIM
set -euo pipefail
script=$1 canvas_sim=$2
work=$(mktemp -d -t gradeloom-shared-XXXXXX)
export GRADELOOM_DEMO_DIR="$work/shared"
demos=()
cleanup() {
  kill "${demos[@]}" 2>/dev/null || true
  [ -s "$work/shared/sim.pid" ] && kill "$(cat "$work/shared/sim.pid")" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }
new_demo() { sleep 600 & demos+=($!); }
stopped() {
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}

new_demo; first=${demos[-1]}
new_demo; second=${demos[-1]}
info=$("$script" join "$canvas_sim" "$first")
grep -q '^host=127.0.0.1:' "$info" || fail "no host in $info"
simulator=$(cat "$work/shared/sim.pid")
[ "$("$script" join "$canvas_sim" "$second" 2>/dev/null)" = "$info" ] || fail "the second demo got another simulator"
[ "$(cat "$work/shared/sim.pid")" = "$simulator" ] || fail "a second simulator was started"

"$script" leave "$first"
kill -0 "$simulator" 2>/dev/null || fail "the simulator stopped while a demo still used it"
"$script" leave "$second"
stopped "$simulator" || fail "the simulator outlived the last demo"

# A demo that ended without leaving does not keep the next simulator alive.
new_demo; crashed=${demos[-1]}
"$script" join "$canvas_sim" "$crashed" >/dev/null
simulator=$(cat "$work/shared/sim.pid")
kill "$crashed"; wait "$crashed" 2>/dev/null || true
new_demo; last=${demos[-1]}
"$script" join "$canvas_sim" "$last" >/dev/null 2>&1
"$script" leave "$last"
stopped "$simulator" || fail "a demo that died kept the simulator running"
echo "1 passed, 0 failed"
