#!/usr/bin/env bash
# The clip's figures, measured side by side in one run (they are not tests):
#   the CPU of build/taluko while the turntable turns, 10 s without a clip
#   and 10 s recording one (Shift+F12), twice over, read from /proc; the
#   clip's bytes a second for the turntable and for the intro (its fades,
#   two keys, its scroll); and what a screen recorder makes of the same 10 s
#   of the turntable: ffmpeg's x11grab of the window to GIF (50 frames a
#   second, its default palette) and to WebM (VP9, realtime, 60 frames a
#   second), with ffmpeg's own CPU. The window at 1x (640 x 480), the
#   software renderer, on a private virtual display (Xvfb).
# Needs ffmpeg (with ffprobe), which scripts/install-deps does not install.
#
# Usage: bench/window/clip.sh [BUILD_DIR]     (default BUILD_DIR: build)
set -euo pipefail

usage() { sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; }

build=""
for arg in "$@"; do
  case "$arg" in
    --help|-h) usage; exit 0 ;;
    -*) echo "clip.sh: unknown option '$arg'" >&2; usage >&2; exit 2 ;;
    *) build="$arg" ;;
  esac
done
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${build:-$root/build}" 2>/dev/null && pwd)" || { echo "clip.sh: no build folder ${build:-$root/build}" >&2; exit 2; }
[ -x "$build/taluko" ] || { echo "clip.sh: $build/taluko is missing; build first (scripts/build)" >&2; exit 2; }
for tool in ffmpeg ffprobe Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "clip.sh: needs $tool (apt-get install ffmpeg xvfb xdotool)" >&2; exit 2; }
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

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 2>"$work/xvfb.log" &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "clip.sh: Xvfb cannot start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"

cp "$root"/data/*.PAL "$root"/data/*.SPR "$root"/data/*.FNT "$root"/data/3D.DAT "$work"/
hz=$(getconf CLK_TCK)
seconds=10

start_taluko() {
  (cd "$work" && XDG_CONFIG_HOME="$work/config" exec "$build/taluko" --renderer software --scale 1 \
    >"$work/taluko.out" 2>>"$work/taluko.err") &
  taluko=$!
  window="$(timeout 10 xdotool search --sync --onlyvisible --name '^Taluko' | head -1)"
}
stop_taluko() {
  kill -INT "$taluko"
  wait "$taluko" || true
  taluko=""
}
ticks() { awk '{print $14 + $15}' "/proc/$taluko/stat"; }
# The CPU of taluko over $seconds s, as a share of one core.
measure() {
  local before after
  before=$(ticks)
  sleep "$seconds"
  after=$(ticks)
  awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" -v what="$1" \
    'BEGIN { printf "%-34s %6.2f %% of one core over %d s\n", what, t / hz / s * 100, s }'
}
# The newest clip's bytes, frames and length, and its bytes a second.
clip_figures() {
  local file duration frames size
  file="$(ls -t "$work"/screenshots/*.gif | head -1)"
  size=$(stat -c %s "$file")
  duration=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$file")
  frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of default=nw=1:nk=1 "$file")
  awk -v b="$size" -v d="$duration" -v f="$frames" -v what="$1" \
    'BEGIN { printf "%-34s %9d bytes, %4d frames, %6.2f s: %8.0f bytes a second\n", what, b, f, d, b / d }'
}
# ffmpeg's grab of the window for $seconds s at $3 frames a second into $2,
# encoded as the options after say; its CPU and output.
grab() {
  local what="$1" out="$2" rate="$3"
  shift 3
  local geometry x y
  geometry="$(xdotool getwindowgeometry "$window")"
  x="$(sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1/p' <<<"$geometry")"
  y="$(sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\2/p' <<<"$geometry")"
  local TIMEFORMAT="%U %S %R"
  if ! { time ffmpeg -nostdin -loglevel error -y -f x11grab -draw_mouse 0 -framerate "$rate" \
      -video_size 640x480 -i "$DISPLAY+$x,$y" -t "$seconds" "$@" "$work/$out" 2>"$work/ffmpeg.log" ; } 2>"$work/grab.time"; then
    echo "clip.sh: ffmpeg failed: $(cat "$work/ffmpeg.log")" >&2
    return 1
  fi
  local size
  size=$(stat -c %s "$work/$out")
  read -r user system real <"$work/grab.time"
  awk -v b="$size" -v s="$seconds" -v u="$user" -v k="$system" -v r="$real" -v what="$what" \
    'BEGIN { printf "%-34s %9d bytes in %d s: %8.0f bytes a second; ffmpeg %.1f %% of one core\n",
             what, b, s, b / s, (u + k) / r * 100 }'
}

echo "== the turntable, without a clip and recording one (display $DISPLAY)"
start_taluko
sleep 2
xdotool type --window "$window" xx10
xdotool key --window "$window" Return
sleep 6
xdotool key --window "$window" F9
sleep 2
for round in 1 2; do
  measure "turning, round $round"
  xdotool key --window "$window" shift+F12
  measure "turning and recording, round $round"
  xdotool key --window "$window" shift+F12
  sleep 1
  clip_figures "clip of the turntable, round $round"
done

echo "== a screen recorder on the same turn"
grab "ffmpeg x11grab to GIF" turn.gif 50
grab "ffmpeg x11grab to WebM (VP9)" turn.webm 60 -c:v libvpx-vp9 -deadline realtime -cpu-used 8 \
  -row-mt 1 -b:v 0 -crf 33
xdotool key --window "$window" F9
stop_taluko

echo "== the intro"
start_taluko
xdotool key --window "$window" shift+F12
sleep 3
xdotool type --window "$window" x
sleep 3
xdotool type --window "$window" x
sleep 4
xdotool key --window "$window" shift+F12
sleep 1
clip_figures "clip of the intro"
stop_taluko
grep -v '^taluko: \(saved\|●\)' "$work/taluko.err" >&2 || true
