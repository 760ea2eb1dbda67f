#!/usr/bin/python3
"""The demo's web page in a real browser, against the headless runner.

Usage: browser_test.py TALUKO_HEADLESS PAGE_FOLDER DATA_FOLDER

Serves PAGE_FOLDER (build-web/web), drives headless Chromium through
chromedriver and types real key events through a whole run: two keys, an
angle and Enter, a key, then 0 and Enter. At every key wait the canvas must
equal, pixel for pixel, the snapshot the headless runner (--mouse 2) takes
at the same wait, and the page's trace must hold the runner's events. The
canvas's size follows the window's in whole device pixels. Then
a surface given through #surface-file is viewed and compared, and a damaged
surface file must end the run with the runner's message and status 1, and
the self-contained taluko.html must start from file:// and show the same.
The turntable is started at a view by F9 and by the #turntable button: the
frames the canvas shows while it turns must each be the runner's snapshot
of an angle it types, and the page's trace that of the runner's
--turntable with as many steps.
Exits 0 when all hold, 1 with the reasons otherwise.
"""
import base64
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

DATA_FILES = ["QEL.PAL", "DORAVIN.PAL", "HANGUL.FNT", "ENGLISH.FNT", "DORAVIN.SPR", "3D.DAT"]
WAIT_SECONDS = 60

# The whole run, one key per wait: the runner's script and the browser's keys.
RUN = [("x", "x"), ("x", "x"), ("4", "4"), ("5", "5"), ("\\r", Keys.ENTER),
       ("x", "x"), ("0", "0"), ("\\r", Keys.ENTER)]


class Failure(Exception):
    pass


# ---- PNG -----------------------------------------------------------------------

def read_png(path):
    """The PNG's pixels as (width, height, RGB bytes); 8-bit indexed or RGB only."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure(f"{path} is no PNG")
    pos, chunks, idat = 8, {}, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    if depth != 8 or colour not in (2, 3):
        raise Failure(f"{path}: only 8-bit indexed or RGB PNGs are read here")
    channels = 3 if colour == 2 else 1
    stride = width * channels
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = row[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(row))
        previous = row
    pixels = b"".join(rows)
    if colour == 3:
        palette = chunks[b"PLTE"]
        pixels = b"".join(palette[3 * i:3 * i + 3] for i in pixels)
    return width, height, pixels


# ---- The headless runner ---------------------------------------------------------

def headless_run(runner, data, folder, keys, surface=None, options=()):
    """Runs the runner in `folder` with snapshots at every wait and at the end;
    returns (status, stderr, snapshot paths, trace lines)."""
    os.makedirs(folder)
    for name in DATA_FILES:
        shutil.copy(os.path.join(data, name), folder)
    if surface is not None:
        shutil.copy(surface, os.path.join(folder, "3D.DAT"))
    script = "".join(f"{{shot {n + 1}.png}}{key}" for n, key in enumerate(keys)) + "{shot end.png}"
    result = subprocess.run([runner, "--mouse", "2", "--trace", "trace.txt", *options, "--keys", script],
                            cwd=folder, capture_output=True, text=True, timeout=120)
    shots = [os.path.join(folder, f"{n + 1}.png") for n in range(len(keys))]
    with open(os.path.join(folder, "trace.txt"), encoding="utf-8") as f:
        trace = f.read().splitlines()
    return result.returncode, result.stderr, shots + [os.path.join(folder, "end.png")], trace


def events(trace_lines):
    """The trace's events without their times."""
    return [line.split(" ", 1)[1] for line in trace_lines if " " in line]


# ---- The browser -------------------------------------------------------------------

def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    for argument in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     f"--user-data-dir={profile}", "--window-size=1400,1100"]:
        options.add_argument(argument)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def page_state(browser):
    return browser.execute_script("return window.taluko ? [taluko.state, taluko.keyWaits, taluko.status] : null")


def poll(read, check, failure):
    """read() until check() takes what it gives, for WAIT_SECONDS at most; then failure(the last read)."""
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        state = read()
        if check(state):
            return state
        time.sleep(0.02)
    raise Failure(failure(read()))


def wait_for(browser, what, check):
    return poll(lambda: page_state(browser), lambda state: state is not None and check(*state),
                lambda state: f"the page never reached {what}; it is at {state}")


def wait_for_key_wait(browser, n):
    return wait_for(browser, f"key wait {n}", lambda state, waits, status: state == "waiting" and waits == n)


def canvas_pixels(browser):
    width, height, data = browser.execute_script("""
        const c = document.getElementById('screen');
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let s = '';
        for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
        return [c.width, c.height, btoa(s)];""")
    rgba = base64.b64decode(data)
    rgb = bytearray(width * height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = rgba[0::4], rgba[1::4], rgba[2::4]
    return width, height, bytes(rgb)


def compare_canvas(browser, png, what):
    width, height, expected = read_png(png)
    cw, ch, actual = canvas_pixels(browser)
    if (cw, ch) != (width, height):
        raise Failure(f"{what}: the canvas is {cw} x {ch}, the snapshot {width} x {height}")
    if actual != expected:
        wrong = [i for i in range(0, len(actual), 3) if actual[i:i + 3] != expected[i:i + 3]]
        x, y = (wrong[0] // 3) % width, (wrong[0] // 3) // width
        raise Failure(f"{what}: {len(wrong)} pixels differ from the snapshot, the first at ({x}, {y}): "
                      f"canvas {tuple(actual[wrong[0]:wrong[0] + 3])}, snapshot {tuple(expected[wrong[0]:wrong[0] + 3])}")


def type_key(browser, key):
    ActionChains(browser).send_keys(key).perform()


def page_trace(browser):
    return browser.execute_script("return taluko.trace").splitlines()


# ---- The checks ----------------------------------------------------------------------

def whole_run(browser, url, shots, trace):
    browser.get(url + "?trace")
    for n, (_, key) in enumerate(RUN):
        wait_for_key_wait(browser, n + 1)
        compare_canvas(browser, shots[n], f"key wait {n + 1}")
        type_key(browser, key)
    state = wait_for(browser, "its end", lambda state, waits, status: state == "ended")
    if state[2] != 0:
        raise Failure(f"the page ended with status {state[2]}, not 0")
    compare_canvas(browser, shots[-1], "the end")
    if events(page_trace(browser)) != events(trace):
        ours, theirs = events(page_trace(browser)), events(trace)
        first = next((i for i, (a, b) in enumerate(zip(ours, theirs)) if a != b), min(len(ours), len(theirs)))
        raise Failure(f"the page's trace leaves the runner's at event {first + 1}: "
                      f"{ours[first:first + 1]} against {theirs[first:first + 1]}")


def layout_expected(inner_width, inner_height, bar_height, ratio):
    """The canvas's CSS size in the stage: the largest whole multiple of 640 x 480 in
    whole device pixels, or below 1x the largest 4:3 rectangle that fits."""
    width = math.floor(inner_width * ratio)
    height = math.floor(max(1, inner_height - bar_height) * ratio)
    scale = min(width // 640, height // 480)
    if scale >= 1:
        w, h = 640 * scale, 480 * scale
    else:
        w = min(width, height * 4 // 3)
        h = min(height, w * 3 // 4)
    return w / ratio, h / ratio


def layout_run(browser, url):
    browser.get(url)
    wait_for_key_wait(browser, 1)
    try:
        for size in [(1400, 1100), (1700, 700), (900, 1000), (500, 420)]:
            browser.set_window_size(*size)
            read = lambda: browser.execute_script("""
                const c = document.getElementById('screen');
                return [innerWidth, innerHeight, document.getElementById('bar').offsetHeight,
                        devicePixelRatio || 1, parseFloat(c.style.width), parseFloat(c.style.height)];""")
            poll(
                read, lambda r: abs(r[4] - layout_expected(*r[:4])[0]) < 0.01 and
                     abs(r[5] - layout_expected(*r[:4])[1]) < 0.01,
                lambda r: f"in {r[0]} x {r[1]} (bar {r[2]}, ratio {r[3]}) the canvas is {r[4]} x {r[5]}, "
                          f"not {layout_expected(*r[:4])}")
    finally:
        browser.set_window_size(1400, 1100)


# ---- The turntable ---------------------------------------------------------------

# The turntable starts at the view of the whole run's angle (key wait 6) and
# types the angles after it, a sector a step, wrapping after 360.
TURN_FROM = 45
TURN_ANGLES = list(range(50, 361, 10)) + list(range(10, 50, 10))
FRAMES_WHILE_TURNING = 5


def turn_views(runner, data, folder):
    """The runner's snapshot of every angle the turntable types from
    TURN_FROM (a full turn), typed by hand: {canvas RGB bytes: angles shown
    so}. An angle is viewed in whole tens: TURN_FROM shows as its ten does."""
    keys = [k for k, _ in RUN[:5]] + [f" {angle}\\r" for angle in TURN_ANGLES] + ["x", "0", "\\r"]
    status, _, shots, _ = headless_run(runner, data, folder, keys)
    if status != 0:
        raise Failure(f"the headless runner's full turn ended with status {status}")
    views = {}
    for n, angle in enumerate([TURN_FROM] + TURN_ANGLES):
        views.setdefault(read_png(shots[5 + n])[2], []).append(angle)
    return views


def turntable(browser):
    return browser.execute_script("return taluko.turntable")


def wait_for_turntable(browser, what, check):
    return poll(lambda: turntable(browser), check, lambda state: f"the turntable never {what}; it is at {state}")


def watch_turning(browser, views, what):
    """Captures canvas frames while the turntable turns; each must be the
    view of an angle of the turn, and the turn must show more than one."""
    seen = []
    for n in range(FRAMES_WHILE_TURNING):
        _, _, pixels = canvas_pixels(browser)
        if pixels not in views:
            raise Failure(f"{what}: frame {n + 1} captured while turning is no view of the turn")
        seen.append(max(views[pixels]))
        time.sleep(0.15)
    if len(set(seen)) < 2:
        raise Failure(f"{what}: the frames captured while turning all show angle {seen[0]}")
    if not turntable(browser)["running"]:
        raise Failure(f"{what}: the turntable stopped by itself")
    return seen


def press_turntable_button(browser):
    browser.find_element(By.ID, "turntable").click()


def stop_and_settle(browser, stop, what):
    """Stops the turntable; returns its steps once the program waits at the
    view of the last one."""
    stop()
    wait_for_turntable(browser, f"stopped ({what})", lambda t: not t["running"])
    state = wait_for(browser, f"a view's key wait after {what}", lambda state, waits, status: state == "waiting")
    time.sleep(0.3)
    if page_state(browser) != state:
        raise Failure(f"{what}: the page went on after the turntable stopped: {page_state(browser)}")
    return turntable(browser)["steps"]


def turntable_run(browser, url, runner, data, folder, views):
    browser.get(url + "?trace")
    for n, (_, key) in enumerate(RUN[:5]):
        wait_for_key_wait(browser, n + 1)
        type_key(browser, key)
    wait_for_key_wait(browser, 6)
    _, _, pixels = canvas_pixels(browser)
    if TURN_FROM not in views.get(pixels, []):
        raise Failure(f"key wait 6 shows no view of angle {TURN_FROM}")
    # F9 starts it, the button stops it.
    type_key(browser, Keys.F9)
    wait_for_turntable(browser, "turned by F9", lambda t: t["running"] and t["steps"] >= 2)
    if browser.find_element(By.ID, "turntable").get_attribute("aria-pressed") != "true":
        raise Failure("the Turntable button does not show the turn")
    seen = watch_turning(browser, views, "started by F9")
    first = stop_and_settle(browser, lambda: press_turntable_button(browser), "the button")
    _, _, pixels = canvas_pixels(browser)
    expected = TURN_ANGLES[(first - 1) % len(TURN_ANGLES)]
    if expected not in views.get(pixels, []):
        raise Failure(f"stopped after {first} steps, the canvas shows {views.get(pixels)}, not angle {expected}")
    # The button starts it, F9 stops it.
    press_turntable_button(browser)
    wait_for_turntable(browser, "turned by the button", lambda t: t["running"] and t["steps"] >= first + 2)
    seen += watch_turning(browser, views, "started by the button")
    steps = stop_and_settle(browser, lambda: type_key(browser, Keys.F9), "F9")
    if browser.find_element(By.ID, "turntable").get_attribute("aria-pressed") != "false":
        raise Failure("the Turntable button still shows the turn")
    for key in ["x", "0", Keys.ENTER]:
        type_key(browser, key)
    state = wait_for(browser, "its end after the turn", lambda state, waits, status: state == "ended")
    if state[2] != 0:
        raise Failure(f"the page ended with status {state[2]} after the turn, not 0")
    status, _, _, trace = headless_run(runner, data, folder, [k for k, _ in RUN[:5]] + ["x", "0", "\\r"],
                                       options=("--turntable", str(steps)))
    if status != 0:
        raise Failure(f"the headless runner's --turntable {steps} ended with status {status}")
    ours, theirs = events(page_trace(browser)), events(trace)
    if ours != theirs:
        first_wrong = next((i for i, (a, b) in enumerate(zip(ours, theirs)) if a != b), min(len(ours), len(theirs)))
        raise Failure(f"after {steps} steps the page's trace leaves the runner's --turntable at event "
                      f"{first_wrong + 1}: {ours[first_wrong:first_wrong + 1]} against {theirs[first_wrong:first_wrong + 1]}")
    print(f"  turned {steps} steps; angles seen while turning: {seen}")


def give_surface(browser, path):
    browser.find_element(By.ID, "surface-file").send_keys(path)
    # The file is read asynchronously; it is in place once the list names it.
    name = os.path.basename(path)
    deadline = time.monotonic() + WAIT_SECONDS
    while browser.execute_script("const s = document.getElementById('surface');"
                                 "return s.options[s.selectedIndex] ? s.options[s.selectedIndex].text : ''") != name:
        if time.monotonic() > deadline:
            raise Failure(f"#surface-file never took {name}")
        time.sleep(0.02)


def view_of_surface(browser, url, surface):
    """Types the run up to the first view, with `surface` given at the prompt."""
    browser.get(url)
    for n in range(2):
        wait_for_key_wait(browser, n + 1)
        type_key(browser, RUN[n][1])
    wait_for_key_wait(browser, 3)
    give_surface(browser, surface)
    for n in range(2, 5):
        wait_for_key_wait(browser, n + 1)
        type_key(browser, RUN[n][1])
    wait_for_key_wait(browser, 6)


def surface_run(browser, url, surface, shots):
    view_of_surface(browser, url, surface)
    compare_canvas(browser, shots[5], f"the view of {os.path.basename(surface)}")


def damaged_run(browser, url, damaged, message):
    view_of_surface(browser, url + "?trace", damaged)
    errors = [e for e in events(page_trace(browser)) if e.startswith("error ")]
    if errors != ["error " + message]:
        raise Failure(f"the damaged surface gave {errors}, not the runner's 'error {message}'")
    type_key(browser, "x")
    state = wait_for(browser, "its end after the error", lambda state, waits, status: state == "ended")
    if state[2] != 1:
        raise Failure(f"the damaged surface ended with status {state[2]}, not 1")


def single_file(browser, page, shots):
    """taluko.html from file://: the demo starts and its first key wait is exact."""
    browser.get("file://" + os.path.join(page, "taluko.html"))
    wait_for_key_wait(browser, 1)
    compare_canvas(browser, shots[0], "taluko.html at key wait 1")
    type_key(browser, RUN[0][1])
    wait_for_key_wait(browser, 2)
    compare_canvas(browser, shots[1], "taluko.html at key wait 2")


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    runner, page, data = (os.path.abspath(a) for a in sys.argv[1:])
    work = tempfile.mkdtemp(prefix="taluko-browser-")
    server = browser = None
    failures = []
    try:
        status, _, shots, trace = headless_run(runner, data, os.path.join(work, "run"), [k for k, _ in RUN])
        if status != 0:
            raise Failure(f"the headless runner ended with status {status}")
        bell = os.path.join(data, "surfaces", "bell.dat")
        _, _, bell_shots, _ = headless_run(runner, data, os.path.join(work, "bell"), [k for k, _ in RUN], bell)
        damaged = os.path.join(work, "damaged.dat")
        with open(damaged, "w") as f:
            f.write("12, 34\n56 seven\n")
        status, stderr, _, damaged_trace = headless_run(runner, data, os.path.join(work, "damaged"),
                                                        [k for k, _ in RUN[:5]], damaged)
        runner_errors = [e for e in events(damaged_trace) if e.startswith("error ")]
        if status != 1 or not stderr.strip() or len(runner_errors) != 1:
            raise Failure(f"the damaged surface ended the headless runner with status {status}")
        message = runner_errors[0][len("error "):]

        server = subprocess.Popen([os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts", "web-serve"),
                                   "--port", "0", page], stdout=subprocess.PIPE, text=True)
        url = server.stdout.readline().split()[-1]
        views = turn_views(runner, data, os.path.join(work, "turn"))
        browser = start_browser(os.path.join(work, "profile"))
        for name, check in [("the whole run", lambda: whole_run(browser, url, shots, trace)),
                            ("the canvas's layout", lambda: layout_run(browser, url)),
                            ("a surface through #surface-file", lambda: surface_run(browser, url, bell, bell_shots)),
                            ("a damaged surface", lambda: damaged_run(browser, url, damaged, message)),
                            ("the turntable", lambda: turntable_run(browser, url, runner, data,
                                                                    os.path.join(work, "turntable"), views)),
                            ("taluko.html from file://", lambda: single_file(browser, page, shots))]:
            try:
                check()
                print(f"ok: {name}")
            except Failure as failure:
                failures.append(f"{name}: {failure}")
                print(f"FAILED: {name}: {failure}")
    except Failure as failure:
        failures.append(str(failure))
        print(f"FAILED: {failure}")
    finally:
        if browser is not None:
            browser.quit()
        if server is not None:
            server.terminate()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
