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
The page around the picture: a phone (390 x 844, touch) goes through the
whole run by taps and the on-screen keys alone, to the end and Run again,
with every control of the bar in view (and at 500 x 400); the keyboard
alone reaches every control of the bar by Tab and Shift+Tab and works them
by Space and Enter, and the demo takes none of those keys; files that are
no surface are refused with a message naming them; a page whose .wasm does
not load, and index.html from file://, say so with the way out; a link
to a view opens at it. axe-core (node_modules, from package-lock.json)
finds no violation at each stage. The picture compared is the page's
before any scaling (#picture).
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
    for name in os.listdir(data):  # the data folder's files: the demo's six and its README
        if os.path.isfile(os.path.join(data, name)):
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
        const c = document.getElementById('picture');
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
    # Enter after the end runs the demo again from its start, the trace too.
    type_key(browser, Keys.ENTER)
    wait_for_key_wait(browser, 1)
    compare_canvas(browser, shots[0], "key wait 1 after Run again by Enter")
    if events(page_trace(browser)) != events(trace)[:len(events(page_trace(browser)))]:
        raise Failure("after Run again the page's trace is not the start of the runner's")


def layout_expected(stage_width, stage_height, ratio):
    """The canvas in the stage, in whole device pixels: (CSS width, CSS height,
    the whole multiple its backing holds the picture at, smoothed). The
    largest whole multiple of 640 x 480 where it fills 85% of the height of
    the largest 4:3 rectangle that fits, the picture as it is scaled up by the
    style; elsewhere that rectangle, from the next whole multiple up,
    smoothed down to it."""
    width = math.floor(stage_width * ratio)
    height = math.floor(max(1, stage_height) * ratio)
    # The side that limits the rectangle whole, the other to the nearest pixel.
    if width * 3 >= height * 4:
        fit_w, fit_h = min(width, (height * 8 + 3) // 6), height
    else:
        fit_w, fit_h = width, min(height, (width * 6 + 4) // 8)
    scale = min(width // 640, height // 480)
    if scale >= 1 and 480 * scale * 100 >= 85 * fit_h:
        return 640 * scale / ratio, 480 * scale / ratio, 1, False
    n = max(1, -(-fit_w // 640), -(-fit_h // 480))
    return fit_w / ratio, fit_h / ratio, n, fit_w != 640 * n or fit_h != 480 * n


def layout_run(browser, url):
    browser.get(url)
    wait_for_key_wait(browser, 1)
    read = lambda: browser.execute_script("""
        const c = document.getElementById('screen'), s = document.getElementById('stage');
        return [s.clientWidth, s.clientHeight, devicePixelRatio || 1, parseFloat(c.style.width),
                parseFloat(c.style.height), c.width / 640, c.style.imageRendering === 'auto'];""")

    def placed(r):
        w, h, n, smooth = layout_expected(*r[:3])
        return abs(r[3] - w) < 0.01 and abs(r[4] - h) < 0.01 and r[5] == n and r[6] == smooth

    try:
        for size in [(1400, 1100), (1700, 700), (900, 1000), (500, 420), (1280, 800), (1366, 768), (1920, 1080)]:
            set_viewport(browser, *size)
            r = poll(read, placed, lambda r: f"at {size[0]} x {size[1]} (stage {r[0]} x {r[1]}, ratio {r[2]}) the canvas "
                                             f"is {r[3]} x {r[4]} from {r[5]}x (smoothed: {r[6]}), not "
                                             f"{layout_expected(*r[:3])}")
            # Laptops: the picture takes the whole free height.
            if size in [(1280, 800), (1366, 768)] and abs(r[4] - r[1]) > 1:
                raise Failure(f"at {size[0]} x {size[1]} the picture is {r[4]} px tall in a stage of {r[1]}")
    finally:
        clear_viewport(browser)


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
    # The file is read asynchronously; it is in place once the list names it
    # among the user's own, apart from the bundled ones.
    name = os.path.basename(path)
    deadline = time.monotonic() + WAIT_SECONDS
    while browser.execute_script("const s = document.getElementById('surface'); const o = s.options[s.selectedIndex];"
                                 "return o && o.parentNode.label === 'Your files' ? o.dataset.name : ''") != name:
        if time.monotonic() > deadline:
            raise Failure(f"#surface-file never took {name}: the page says {notice(browser)!r}")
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
    """A surface that passes no check of the page's (put in place past them)
    ends the run with the runner's error, which the page shows with Run again."""
    browser.get(url + "?trace")
    for n in range(2):
        wait_for_key_wait(browser, n + 1)
        type_key(browser, RUN[n][1])
    wait_for_key_wait(browser, 3)
    with open(damaged, "rb") as f:
        browser.execute_script("FS.writeFile('/taluko/3D.DAT', new Uint8Array(arguments[0]))", list(f.read()))
    for n in range(2, 5):
        wait_for_key_wait(browser, n + 1)
        type_key(browser, RUN[n][1])
    wait_for_key_wait(browser, 6)
    errors = [e for e in events(page_trace(browser)) if e.startswith("error ")]
    if errors != ["error " + message]:
        raise Failure(f"the damaged surface gave {errors}, not the runner's 'error {message}'")
    type_key(browser, "x")
    state = wait_for(browser, "its end after the error", lambda state, waits, status: state == "ended")
    if state[2] != 1:
        raise Failure(f"the damaged surface ended with status {state[2]}, not 1")
    said = guide(browser)
    if message not in said or "3D.DAT" not in said or not visible(browser, "again"):
        raise Failure(f"after the error the page says {said!r}, without the error, its file or Run again")
    check_axe(browser, "after a run-time error")
    browser.find_element(By.ID, "again").click()
    wait_for_key_wait(browser, 1)


# ---- The page around the picture ------------------------------------------------

AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "node_modules", "axe-core", "axe.min.js")
# The bar's controls, in the order Tab reaches them from the picture.
BAR = ["fullscreen", "snapshot", "turntable", "surface", "surface-file", "link", "help-keys"]


def guide(browser):
    return browser.execute_script("return document.getElementById('guide').textContent")


def notice(browser):
    return browser.execute_script("return document.getElementById('notice').textContent")


def visible(browser, id):
    return browser.execute_script("const e = document.getElementById(arguments[0]);"
                                  "return !!e && !e.hidden && e.getClientRects().length > 0", id)


def check_axe(browser, stage):
    """axe-core finds no violation on the page as it is now."""
    if not browser.execute_script("return typeof axe !== 'undefined'"):
        with open(AXE, encoding="utf-8") as f:
            browser.execute_script(f.read())
    result = browser.execute_async_script("const done = arguments[arguments.length - 1];"
                                          "axe.run(document).then(r => done(r.violations.map(v => "
                                          "v.id + ': ' + v.nodes.map(n => n.target.join(' ')).join(', '))),"
                                          " e => done(['axe failed: ' + e]))")
    if result:
        raise Failure(f"axe-core at {stage}: " + "; ".join(result))


def set_viewport(browser, width, height, touch=False, ratio=1):
    browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                            {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": touch})
    browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5 if touch else 1})


def clear_viewport(browser):
    browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})


def rect(browser, id):
    return browser.execute_script("const r = document.getElementById(arguments[0]).getBoundingClientRect();"
                                  "return [r.left, r.top, r.right, r.bottom]", id)


def check_bar_fits(browser, what):
    """Every control of the bar is wholly inside the viewport."""
    width, height = browser.execute_script("return [innerWidth, innerHeight]")
    for id in BAR:
        left, top, right, bottom = rect(browser, id)
        if left < 0 or top < 0 or right > width + 0.5 or bottom > height + 0.5 or right - left < 1:
            raise Failure(f"{what}: #{id} lies at ({left:.0f}, {top:.0f})-({right:.0f}, {bottom:.0f}), "
                          f"outside the {width} x {height} viewport")


def tap(browser, x, y):
    browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
    browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def tap_element(browser, css):
    x, y = browser.execute_script("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                                  "return [r.left + r.width / 2, r.top + r.height / 2]", css)
    tap(browser, x, y)


def phone_run(browser, url, shots):
    """390 x 844 with touch: the whole run by taps and the on-screen keys."""
    set_viewport(browser, 390, 844, touch=True, ratio=3)
    try:
        browser.get(url)
        wait_for_key_wait(browser, 1)
        check_bar_fits(browser, "at 390 x 844")
        left, top, right, bottom = rect(browser, "screen")
        if right - left < 0.9 * 390:
            raise Failure(f"at 390 x 844 the picture is {right - left:.0f} px wide, under 90% of the width")
        check_axe(browser, "the phone's first panel")
        taps = {"4": '#keypad [data-key="4"]', "5": '#keypad [data-key="5"]', "0": '#keypad [data-key="0"]',
                Keys.ENTER: '#keypad [data-key="Enter"]'}
        for n, (_, key) in enumerate(RUN):
            waits = n + 1
            wait_for_key_wait(browser, waits)
            compare_canvas(browser, shots[n], f"the phone at key wait {waits}")
            at_prompt = browser.execute_script("return taluko.wait") == "prompt"
            keypad_shown = browser.execute_script("const k = getComputedStyle(document.getElementById('keypad'));"
                                                  "return k.display !== 'none' && k.visibility === 'visible'")
            if at_prompt != keypad_shown:
                raise Failure(f"the phone at key wait {waits}: the on-screen keys are "
                              f"{'shown' if keypad_shown else 'hidden'} {'at' if at_prompt else 'away from'} the prompt")
            if at_prompt:
                if n == 2:
                    check_axe(browser, "the phone's prompt")
                picture = rect(browser, "screen")
                for button in browser.find_elements(By.CSS_SELECTOR, "#keypad button"):
                    l, t, r, b = browser.execute_script("const r = arguments[0].getBoundingClientRect();"
                                                        "return [r.left, r.top, r.right, r.bottom]", button)
                    if b - t < 44 or r - l < 44 or t < picture[3] or b > 844 or l < 0 or r > 390:
                        raise Failure(f"the on-screen key {button.text!r} is {r - l:.0f} x {b - t:.0f} at "
                                      f"({l:.0f}, {t:.0f}): too small, off the screen or over the picture")
                tap_element(browser, taps[key])
            else:
                tap_element(browser, "#screen")
        state = wait_for(browser, "its end by taps", lambda state, waits, status: state == "ended")
        if state[2] != 0:
            raise Failure(f"the phone's run ended with status {state[2]}, not 0")
        compare_canvas(browser, shots[-1], "the phone at the end")
        if "ended" not in guide(browser) or not visible(browser, "again"):
            raise Failure(f"at the end the page says {guide(browser)!r}, with no Run again")
        check_axe(browser, "the phone's end")
        tap_element(browser, "#screen")
        wait_for_key_wait(browser, 1)
        if browser.execute_script("return taluko.runs") != 2:
            raise Failure("a tap after the end did not run the demo again")
        compare_canvas(browser, shots[0], "the phone's second run at key wait 1")
        set_viewport(browser, 500, 400)
        check_bar_fits(browser, "at 500 x 400")
    finally:
        clear_viewport(browser)


def focused(browser):
    return browser.execute_script("const e = document.activeElement; return e ? e.id : ''")


def keyboard_run(browser, url, work):
    """The keyboard alone: Tab and Shift+Tab reach every control of the bar,
    Space and Enter work them, and the demo takes no key meant for them."""
    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads, exist_ok=True)
    browser.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    browser.get(url)
    wait_for_key_wait(browser, 1)
    if focused(browser) != "screen":
        raise Failure(f"the focus starts on #{focused(browser)}, not the picture")
    order = []
    for _ in BAR:
        type_key(browser, Keys.TAB)
        order.append(focused(browser))
    if order != BAR:
        raise Failure(f"Tab reaches {order}, not {BAR}")
    for expected in reversed(["screen"] + BAR[:-1]):
        ActionChains(browser).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
        if focused(browser) != expected:
            raise Failure(f"Shift+Tab reaches #{focused(browser)}, not #{expected}")
    if page_state(browser)[1] != 1:
        raise Failure(f"Tab and Shift+Tab reached the demo: it is at {page_state(browser)}")

    def focus(id):
        browser.execute_script("document.getElementById(arguments[0]).focus()", id)

    # The keys help, by Enter and by Space.
    focus("help-keys")
    type_key(browser, Keys.ENTER)
    if not browser.execute_script("return document.getElementById('help').open"):
        raise Failure("Enter on Keys does not open the keys help")
    check_axe(browser, "the keys help")
    type_key(browser, " ")
    if browser.execute_script("return document.getElementById('help').open"):
        raise Failure("Space on Keys does not close the keys help")
    # A snapshot by Enter.
    focus("snapshot")
    type_key(browser, Keys.ENTER)
    poll(lambda: [n for n in os.listdir(downloads) if n.endswith(".png")], bool,
         lambda _: "Enter on Save snapshot saved nothing")
    # Full screen by Space; Alt+Enter leaves it.
    focus("fullscreen")
    type_key(browser, " ")
    poll(lambda: browser.execute_script("return !!document.fullscreenElement"), bool,
         lambda _: "Space on Full screen does not go full screen")
    ActionChains(browser).key_down(Keys.ALT).send_keys(Keys.ENTER).key_up(Keys.ALT).perform()
    poll(lambda: browser.execute_script("return !document.fullscreenElement"), bool,
         lambda _: "Alt+Enter does not leave full screen")
    # The turntable outside a view says why it does nothing.
    focus("turntable")
    if browser.find_element(By.ID, "turntable").get_attribute("aria-disabled") != "true":
        raise Failure("the Turntable button is live outside a view")
    type_key(browser, " ")
    if "view" not in notice(browser):
        raise Failure(f"Space on Turntable outside a view says {notice(browser)!r}")
    # The surface list by the arrows.
    focus("surface")
    type_key(browser, Keys.ARROW_DOWN)
    chosen = browser.execute_script("return document.getElementById('surface').value")
    if chosen == "3D.DAT" or chosen not in notice(browser):
        raise Failure(f"Down on the surface list chose {chosen!r}; the page says {notice(browser)!r}")
    if page_state(browser)[1] != 1:
        raise Failure(f"keys on the bar reached the demo: it is at {page_state(browser)}")
    # Back to the picture, on to a view, and the turntable by Space.
    focus("screen")
    for n, (_, key) in enumerate(RUN[:5]):
        wait_for_key_wait(browser, n + 1)
        type_key(browser, key)
    wait_for_key_wait(browser, 6)
    if browser.execute_script("return taluko.wait") != "view" or "F9" not in guide(browser):
        raise Failure(f"at a view the page says {guide(browser)!r}")
    check_axe(browser, "a view")
    focus("turntable")
    type_key(browser, " ")
    wait_for_turntable(browser, "turned by Space on its button", lambda t: t["running"] and t["steps"] >= 2)
    check_axe(browser, "the turntable")
    type_key(browser, Keys.ENTER)
    wait_for_turntable(browser, "stopped by Enter on its button", lambda t: not t["running"])
    # The link of the view shown.
    focus("link")
    type_key(browser, Keys.ENTER)
    poll(lambda: notice(browser), lambda said: "angle=" in said, lambda said: f"Enter on Link says {said!r}")
    if f"surface={chosen}" not in notice(browser):
        raise Failure(f"the link {notice(browser)!r} does not name the surface {chosen}")
    # A surface chosen at a view shows from the next view on, and says so.
    focus("surface")
    type_key(browser, Keys.ARROW_UP)
    if "shows from the next view on" not in notice(browser):
        raise Failure(f"a surface chosen at a view says {notice(browser)!r}")
    # To the end, then Run again from the keyboard.
    focus("screen")
    for key in ["x", "0", Keys.ENTER]:
        type_key(browser, key)
    wait_for(browser, "its end from the keyboard", lambda state, waits, status: state == "ended")
    check_axe(browser, "the end")
    type_key(browser, Keys.TAB)
    if focused(browser) != "again":
        raise Failure(f"Tab from the picture at the end reaches #{focused(browser)}, not Run again")
    type_key(browser, " ")
    wait_for_key_wait(browser, 1)
    if browser.execute_script("return taluko.runs") != 2:
        raise Failure("Space on Run again did not run the demo again")
    focus("screen")
    type_key(browser, "x")
    wait_for_key_wait(browser, 2)


# Files that are no surface, by name: their bytes and what the page must say.
def bad_files(work):
    files = {
        # Its 1Ah ends the text, as the machine reads it, before 1440 items.
        "noise.bin": (bytes((i * 7919 + 13) % 256 for i in range(4096)), "fewer than 1440 numbers"),
        "empty.dat": (b"", "is empty"),
        "short.dat": (b"12, 34\n56\n", "fewer than 1440 numbers"),
        "notes.txt": (b"A vase, 20 rings of 72\n" + b"1, " * 100, "fewer than 1440 numbers"),
        "wide.dat": (b"40000, " + b"1, " * 1500, "outside -32768..32767"),
        "huge.dat": (b"1," * (600 * 1024), "larger than 1 MB"),
    }
    paths = {}
    for name, (data, fault) in files.items():
        path = os.path.join(work, "bad", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        paths[path] = fault
    return paths


def refused_files(browser, url, work, bell):
    """Files that are no surface are refused with a message naming them,
    and the surface in use stays."""
    browser.get(url)
    wait_for_key_wait(browser, 1)
    give_surface(browser, bell)
    options = browser.execute_script("return document.getElementById('surface').options.length")
    for path, fault in bad_files(work).items():
        name = os.path.basename(path)
        browser.execute_script("document.getElementById('notice').textContent = ''")
        browser.find_element(By.ID, "surface-file").send_keys(path)
        said = poll(lambda: notice(browser), bool, lambda said: f"{name} got no message")
        if name not in said or fault not in said:
            raise Failure(f"{name}: the page says {said!r}, not that it {fault}")
        kept = browser.execute_script("const s = document.getElementById('surface');"
                                      "return [s.options.length, s.options[s.selectedIndex].dataset.name]")
        if kept != [options, "bell.dat"]:
            raise Failure(f"{name} changed the surface list: {kept}")
    # By drop: the page shows where to drop while a file is over it, and
    # checks a dropped file as a chosen one.
    browser.execute_script("document.getElementById('notice').textContent = ''")
    shown = browser.execute_script("""
        const dt = new DataTransfer();
        dt.items.add(new File([new Uint8Array([0, 1, 2, 255])], 'dropped.bin'));
        document.dispatchEvent(new DragEvent('dragenter', {dataTransfer: dt, bubbles: true}));
        const sign = !document.getElementById('drop').hidden;
        document.dispatchEvent(new DragEvent('drop', {dataTransfer: dt, bubbles: true, cancelable: true}));
        return [sign, !document.getElementById('drop').hidden];""")
    if shown != [True, False]:
        raise Failure(f"the drop sign shows {shown[0]} while a file is over the page and {shown[1]} after the drop")
    said = poll(lambda: notice(browser), bool, lambda said: "dropped.bin got no message")
    if "dropped.bin" not in said or "fewer than 1440 numbers" not in said:
        raise Failure(f"dropped.bin: the page says {said!r}")
    check_axe(browser, "a refused file")
    # The surface in use is still bell.dat: FS holds its bytes.
    with open(bell, "rb") as f:
        if bytes(browser.execute_script("return Array.from(FS.readFile('/taluko/3D.DAT'))")) != f.read():
            raise Failure("a refused file changed the surface in use")


def failed_load(browser, url, page, work):
    """A page whose .wasm fails to load, and index.html from file://, say so
    on the page with the way out."""
    broken = os.path.join(work, "broken")
    shutil.copytree(page, broken)
    for name in ["index.wasm", "index.wasm.gz"]:
        os.remove(os.path.join(broken, name))
    server = subprocess.Popen([os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts", "web-serve"),
                               "--port", "0", broken], stdout=subprocess.PIPE, text=True)
    try:
        broken_url = server.stdout.readline().split()[-1]
        for address, expected in [(broken_url, "Reload"), ("file://" + os.path.join(page, "index.html"), "taluko.html")]:
            browser.get(address)
            said = poll(lambda: browser.execute_script("const o = document.getElementById('overlay');"
                                                       "return o.hidden ? '' : o.textContent"),
                        lambda said: "could not start" in said,
                        lambda said: f"{address} never said that the demo could not start: {said!r}")
            if expected not in said or (expected == "taluko.html" and "scripts/web" not in said):
                raise Failure(f"{address} says {said!r}, without the way out")
            check_axe(browser, f"the failure of {address}")
    finally:
        server.terminate()
        server.wait()


def offline(browser, url, shots):
    """After a first visit the page opens with the network gone (its service
    worker keeps its files), at a link's address too."""
    browser.get(url)
    wait_for_key_wait(browser, 1)
    poll(lambda: browser.execute_script("return !!navigator.serviceWorker.controller || "
                                        "(navigator.serviceWorker.ready.then(() => location.reload()), false)"),
         bool, lambda _: "no service worker took the page")
    wait_for_key_wait(browser, 1)
    browser.execute_cdp_cmd("Network.enable", {})
    browser.execute_cdp_cmd("Network.emulateNetworkConditions",
                            {"offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    try:
        browser.get(url)
        wait_for_key_wait(browser, 1)
        compare_canvas(browser, shots[0], "the page offline at key wait 1")
        # The view of 45 shows as 40 does.
        browser.get(url + "?angle=40")
        wait_for(browser, "the linked view offline", lambda state, waits, status: state == "waiting" and
                 browser.execute_script("return taluko.wait") == "view")
        compare_canvas(browser, shots[5], "the linked view offline")
    finally:
        browser.execute_cdp_cmd("Network.emulateNetworkConditions",
                                {"offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})


def linked_view(browser, url, bell_shots, views):
    """?surface=NAME&angle=A opens at that view; &turntable turns it."""
    browser.get(url + "?surface=bell.dat&angle=45")
    state = wait_for(browser, "the linked view", lambda state, waits, status: state == "waiting" and waits >= 3 and
                     browser.execute_script("return taluko.wait") == "view")
    compare_canvas(browser, bell_shots[5], "the linked view of bell.dat at 45")
    type_key(browser, "x")
    wait_for_key_wait(browser, state[1] + 1)
    if browser.execute_script("return taluko.wait") != "prompt":
        raise Failure("a key at the linked view does not go back to the prompt")
    browser.get(url + "?angle=45&turntable")
    wait_for_turntable(browser, "turned by the link", lambda t: t["running"] and t["steps"] >= 2)
    watch_turning(browser, views, "the link's turntable")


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
                            ("taluko.html from file://", lambda: single_file(browser, page, shots)),
                            ("a phone, by taps alone", lambda: phone_run(browser, url, shots)),
                            ("the keyboard alone", lambda: keyboard_run(browser, url, work)),
                            ("files that are no surface", lambda: refused_files(browser, url, work, bell)),
                            ("a failed load", lambda: failed_load(browser, url, page, work)),
                            ("a link to a view", lambda: linked_view(browser, url, bell_shots, views)),
                            ("offline after a first visit", lambda: offline(browser, url, shots))]:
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
