#!/usr/bin/env bash
# The window's figures, measured by hand (they are not tests): start-up to
#   the first frame, a fade of 64 steps of 10,000 us, the CPU the demo uses
#   while it sits at a key wait, and the intro's fades and scroll against
#   their nominal 2.78 s (window_timing), frames a second, CPU and rows
#   uploaded while the turntable turns, beside what the views alone cost
#   (window_timing --turntable), then the CPU of build/taluko
#   itself at the panel's key wait and at the viewer's prompt, read from
#   /proc over 20 s each.
# Runs on a private virtual display (Xvfb) unless --here is given, which uses
# $DISPLAY as it is.
#
# Usage: bench/window/run.sh [--here] [BUILD_DIR]     (default BUILD_DIR: build)
set -euo pipefail

usage() { sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; }

here=0
build=""
for arg in "$@"; do
  case "$arg" in
    --help|-h) usage; exit 0 ;;
    --here) here=1 ;;
    -*) echo "run.sh: unknown option '$arg'" >&2; usage >&2; exit 2 ;;
    *) build="$arg" ;;
  esac
done
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${build:-$root/build}" 2>/dev/null && pwd)" || { echo "run.sh: no build folder ${build:-$root/build}" >&2; exit 2; }
for program in "$build/taluko" "$build/bench/window_timing"; do
  [ -x "$program" ] || { echo "run.sh: $program is missing; build first (scripts/build)" >&2; exit 2; }
done

work="$(mktemp -d)"
xvfb=""
taluko=""
cleanup() {
  [ -n "$taluko" ] && kill "$taluko" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ "$here" -eq 0 ]; then
  "$root/scripts/install-deps"
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 2>"$work/xvfb.log" &
  xvfb=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "run.sh: Xvfb cannot start: $(cat "$work/xvfb.log")" >&2; exit 1; }
  export DISPLAY=":$(cat "$work/display")"
fi

cp "$root"/data/*.PAL "$root"/data/*.SPR "$root"/data/*.FNT "$root"/data/3D.DAT "$work"/

echo "== window_timing (display $DISPLAY)"
"$build/bench/window_timing" --wait 10 --launched "$(date +%s%N)" --intro "$work"
echo "== window_timing: the turntable (display $DISPLAY)"
"$build/bench/window_timing" --wait 10 --turntable "$work"

echo "== taluko at the panel's key wait and at the viewer's prompt"
# Its settings kept apart from the user's; the software renderer, as the
# figures are compared across machines.
(cd "$work" && XDG_CONFIG_HOME="$work/config" exec "$build/taluko" --renderer software >"$work/taluko.out" \
  2>"$work/taluko.err") &
taluko=$!
window="$(timeout 10 xdotool search --sync --onlyvisible --name '^Taluko$' | head -1)"
ticks() { awk '{print $14 + $15}' "/proc/$taluko/stat"; }
hz=$(getconf CLK_TCK)
seconds=20
# The CPU of taluko over $seconds s, as a share of one core.
measure() {
  local before after
  before=$(ticks)
  sleep "$seconds"
  after=$(ticks)
  awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" -v what="$1" \
    'BEGIN { printf "%s_cpu %.2f %% of one core over %d s (target <= 0.2)\n", what, t / hz / s * 100, s }'
}
# The panel fades in, then waits for its first key.
sleep 4
measure panel
# Two keys end the intro's key waits; its fades and scroll then run out.
xdotool type --window "$window" xx
sleep 8
measure prompt
kill -INT "$taluko"
status=0
wait "$taluko" || status=$?
taluko=""
echo "exit status after Ctrl+C: $status (expected 130)"
# Ended in the graphics mode, taluko prints nothing to the terminal.
[ -s "$work/taluko.err" ] && echo "run.sh: taluko said: $(cat "$work/taluko.err")" >&2
[ -s "$work/taluko.out" ] && echo "run.sh: taluko printed after Ctrl+C: $(cat "$work/taluko.out")" >&2
true
