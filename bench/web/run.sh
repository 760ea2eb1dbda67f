#!/usr/bin/env bash
# The web page's figures, measured by hand (they are not tests): the page's
#   transferred size (wasm + js + data, gzip), the first frame after
#   navigation, one view in the browser against the native view of the same
#   run (typed in the page against taluko-headless, and in a loop of views
#   built as the page is against viewer_bench), the presenting of a view, the
#   fades' steps in steady state and the CPU of the page's renderer process
#   while the demo waits for a key, and the turntable's frames a second and
#   the renderer's and GPU process's CPU while it turns, and the same CPU on
#   pages that do next to nothing (floor.py: its floor); the bytes on the
#   wire, the first frame on a throttled link (400 kbit/s, 400 ms), and
#   Lighthouse's mobile scores (lighthouse@12.2.3 from bench/web's
#   package-lock.json, installed here by npm ci). Headless Chromium on the
#   page as scripts/web serves it, on this machine.
#
# Usage: bench/web/run.sh [--views | --turntable | --clip] [BUILD_DIR]
#   BUILD_DIR: the native build, for taluko-headless and bench/viewer_bench
#   (default: build); --views: only the views' figures; --turntable: only the
#   turntable against its floor, side by side at 760 x 720 and 1400 x 1100;
#   --clip: only the turntable while a clip records, against the same turn without.
set -euo pipefail

usage() { sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; }

build=""
views=()
for arg in "$@"; do
  case "$arg" in
    --help|-h) usage; exit 0 ;;
    --views) views=(--views) ;;
    --turntable) views=(--turntable) ;;
    --clip) views=(--clip) ;;
    -*) echo "run.sh: unknown option '$arg'" >&2; usage >&2; exit 2 ;;
    *) build="$arg" ;;
  esac
done
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${build:-$root/build}" 2>/dev/null && pwd)" || { echo "run.sh: no build folder ${build:-$root/build}" >&2; exit 2; }
for program in taluko-headless bench/viewer_bench; do
  [ -x "$build/$program" ] || { echo "run.sh: $build/$program is missing; build first (scripts/build)" >&2; exit 2; }
done

"$root/scripts/web" --build >/dev/null
if [ ! -x "$root/bench/web/node_modules/.bin/lighthouse" ]; then
  (cd "$root/bench/web" && npm ci --no-audit --no-fund >/dev/null 2>&1) ||
    echo "run.sh: npm ci in bench/web failed: no Lighthouse figures" >&2
fi
export NODE_PATH=/usr/share/nodejs
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
cmake --build "$root/build-web" -j8 --target taluko-view-loop >"$log" 2>&1 ||
  { cat "$log" >&2; echo "run.sh: the view loop's page did not build (above)" >&2; exit 1; }
rm -f "$log"
exec /usr/bin/python3 "$root/bench/web/measure.py" "${views[@]}" "$build/taluko-headless" "$build/bench/viewer_bench" \
  "$root/build-web" "$root/data"
