#!/usr/bin/env bash
# The web page's figures, measured by hand (they are not tests): the page's
#   transferred size (wasm + js + data, gzip), the first frame after
#   navigation, one view in the browser against the native view of the same
#   run, the fades' steps in steady state and the CPU of the page's renderer
#   process while the demo waits for a key, and the turntable's frames a second
#   and the renderer's CPU while it turns. Headless Chromium on the page as
#   scripts/web serves it, on this machine.
#
# Usage: bench/web/run.sh [BUILD_DIR]     (default BUILD_DIR: build, for taluko-headless)
set -euo pipefail

usage() { sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; }

build=""
for arg in "$@"; do
  case "$arg" in
    --help|-h) usage; exit 0 ;;
    -*) echo "run.sh: unknown option '$arg'" >&2; usage >&2; exit 2 ;;
    *) build="$arg" ;;
  esac
done
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${build:-$root/build}" 2>/dev/null && pwd)" || { echo "run.sh: no build folder ${build:-$root/build}" >&2; exit 2; }
[ -x "$build/taluko-headless" ] || { echo "run.sh: $build/taluko-headless is missing; build first (scripts/build)" >&2; exit 2; }

"$root/scripts/web" --build >/dev/null
exec /usr/bin/python3 "$root/bench/web/measure.py" "$build/taluko-headless" "$root/build-web/web" "$root/data"
