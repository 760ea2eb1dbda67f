#!/usr/bin/python3
"""The demo's web page in a real browser, against the headless runner.

Usage: browser_test.py TALUKO_HEADLESS PAGE_FOLDER DATA_FOLDER

Serves PAGE_FOLDER (build-web/web), drives headless Chromium through
chromedriver and types real key events through a whole run: two keys, an
angle and Enter, a key, then 0 and Enter; then, after Run again by Enter,
runs 2 and 3 the same way. At every key wait of every run the canvas must
equal, pixel for pixel, the snapshot the headless runner (--mouse 2) takes
at the same wait, and the page's trace must hold the runner's events; the
live region tells each stage once, in order (the panel, the picture, the
prompt, each character typed, the view and its angle, the end; each new
run by its number), and the turntable's start and stop. The
build's stamp is made of the files' content. The canvas's size follows the
window's in whole device pixels. Then
a surface given through #surface-file is viewed and compared, and a damaged
surface file must end the run with the runner's message and status 1, and
the self-contained taluko.html must start from file:// and show the same.
The turntable is started at a view by F9 and by the #turntable button: the
frames the canvas shows while it turns must each be the runner's snapshot
of an angle it types, and the page's trace that of the runner's
--turntable with as many steps.
The page around the picture: a phone (390 x 844, touch) goes through the
whole run by taps and the on-screen keys alone, to the end and Run again,
with every control of the bar in view (and at 500 x 400); turned sideways
(844 x 390) it goes through the demo with the picture taking the height
and the keys beside it, turns the turntable back and slower by its own
keys, and in full screen reaches a view by the keys full screen holds; at
500 x 400 the picture takes 35% of the window, and at every size of a
table at least half its width; the Keys help lies within the window at
320, 360 and 390 px and closes by Escape; the keyboard alone reaches every
control of the bar by Tab and Shift+Tab and works them by Space and Enter,
the demo takes none of those keys, and the picture's focus ring stands
out 3:1, unclipped; files that are no surface are refused with a message
naming them, and so are a link's bad angles; the progress bar counts every
file's bytes on a slow network; a page whose index.js, .wasm or .data does
not load, and index.html from file://, say so with the way out; a first
visit in a fresh browser fetches each file once, at most 240,000 B as the
server counts them; a link to a view opens at it. axe-core (node_modules,
from package-lock.json) finds no violation at each stage. The picture
compared is the page's before any scaling (#picture).
Exits 0 when all hold, 1 with the reasons otherwise.
"""
import base64
import math
import os
import re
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


def gif_frames(data):
    """The GIF's logical screen (width, height) and every frame as the whole
    screen shows it then, RGB bytes (each frame's rectangle put over the ones
    before, which stay in place), with its delay in centiseconds."""
    if data[:6] != b"GIF89a":
        raise Failure("the clip is no GIF89a")
    width, height, flags = struct.unpack("<HHB", data[6:11])
    pos = 13
    table = b""
    if flags & 0x80:
        table = data[pos:pos + 3 * (2 << (flags & 7))]
        pos += len(table)
    screen = bytearray(width * height * 3)
    frames, delay = [], 0
    while pos < len(data):
        kind = data[pos]
        if kind == 0x3B:
            return (width, height), frames
        if kind == 0x21:
            label = data[pos + 1]
            if label == 0xF9:
                delay = struct.unpack("<H", data[pos + 4:pos + 6])[0]
            pos += 2
            while data[pos]:
                pos += data[pos] + 1
            pos += 1
            continue
        if kind != 0x2C:
            raise Failure(f"the clip has a block 0x{kind:02x} at byte {pos}")
        left, top, w, h, local = struct.unpack("<HHHHB", data[pos + 1:pos + 10])
        pos += 10
        colours = table
        if local & 0x80:
            colours = data[pos:pos + 3 * (2 << (local & 7))]
            pos += len(colours)
        minimum = data[pos]
        pos += 1
        packed = bytearray()
        while data[pos]:
            packed += data[pos + 1:pos + 1 + data[pos]]
            pos += data[pos] + 1
        pos += 1
        indices = lzw_decode(packed, minimum, w * h)
        if left + w > width or top + h > height:
            raise Failure(f"a frame of the clip lies outside its screen: {w} x {h} at ({left}, {top})")
        channels = [bytes(colours[c::3]).ljust(256, b"\0") for c in range(3)]
        rgb = bytearray(w * h * 3)
        for c in range(3):
            rgb[c::3] = indices.translate(channels[c])
        for y in range(h):
            at = ((top + y) * width + left) * 3
            screen[at:at + w * 3] = rgb[y * w * 3:(y + 1) * w * 3]
        frames.append((bytes(screen), delay))
    raise Failure("the clip has no trailer")


def lzw_decode(packed, minimum, count):
    """The GIF's LZW codes in `packed` (codes of `minimum` + 1 bits at first) as `count` indices."""
    clear, end = 1 << minimum, (1 << minimum) + 1
    out = bytearray()
    bits, value, size = 0, 0, minimum + 1
    strings = [bytes([i]) for i in range(clear)] + [b"", b""]
    previous = None
    for byte in packed:
        value |= byte << bits
        bits += 8
        while bits >= size:
            code = value & ((1 << size) - 1)
            value >>= size
            bits -= size
            if code == clear:
                strings = strings[:clear + 2]
                size, previous = minimum + 1, None
                continue
            if code == end:
                return bytes(out[:count])
            if code < len(strings):
                entry = strings[code]
                if previous is not None:
                    strings.append(previous + entry[:1])
            elif previous is not None and code == len(strings):
                entry = previous + previous[:1]
                strings.append(entry)
            else:
                raise Failure(f"the clip has a bad LZW code {code}")
            out += entry
            previous = entry
            if len(strings) == (1 << size) and size < 12:
                size += 1
    return bytes(out[:count])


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
        const c = TalukoPage.layout.picture();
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

# What the live region tells at each key wait of RUN, then at the end: the
# stage a sighted visitor sees, the prompt once and then what is typed.
LIVE = [r"The title panel: ", r"The intro's picture\. ", r"The prompt asks for an angle\. ", r"4$", r"5$",
        r"The surface, the view of 45, drawn as that of 40\. ", r"The prompt asks for an angle\. ", r"0$"]
LIVE_END = r"The demo has ended\. "


def listen_live(browser):
    """From now on, every text the live region is given is kept in order."""
    browser.execute_script("""
        window.liveTold = [];
        new MutationObserver(function () {
          window.liveTold.push(document.getElementById('live').textContent.replace(/\\u00a0$/, ''));
        }).observe(document.getElementById('live'), { childList: true, characterData: true, subtree: true });""")


def live_told(browser):
    return browser.execute_script("const told = window.liveTold; window.liveTold = []; return told;")


def check_live(browser, told, expected, what):
    """The live region told `expected` (patterns), each once and in order."""
    if len(told) != len(expected) or not all(re.match(e, t) for e, t in zip(expected, told)):
        raise Failure(f"{what}: the live region told {told}, not {expected}")


def whole_run(browser, url, shots, trace):
    browser.get(url + "?trace")
    listen_live(browser)
    for n, (_, key) in enumerate(RUN):
        wait_for_key_wait(browser, n + 1)
        compare_canvas(browser, shots[n], f"key wait {n + 1}")
        type_key(browser, key)
    state = wait_for(browser, "its end", lambda state, waits, status: state == "ended")
    if state[2] != 0:
        raise Failure(f"the page ended with status {state[2]}, not 0")
    compare_canvas(browser, shots[-1], "the end")
    check_live(browser, live_told(browser), LIVE + [LIVE_END], "run 1")
    if events(page_trace(browser)) != events(trace):
        ours, theirs = events(page_trace(browser)), events(trace)
        first = next((i for i, (a, b) in enumerate(zip(ours, theirs)) if a != b), min(len(ours), len(theirs)))
        raise Failure(f"the page's trace leaves the runner's at event {first + 1}: "
                      f"{ours[first:first + 1]} against {theirs[first:first + 1]}")
    # Enter after the end runs the demo again from its start, the trace too,
    # and every key reaches it once in every run: each key wait is the
    # runner's, the trace the runner's at each end.
    for run in [2, 3]:
        type_key(browser, Keys.ENTER)
        wait_for_key_wait(browser, 1)
        if browser.execute_script("return taluko.runs") != run:
            raise Failure(f"Enter after the end did not start run {run}")
        if events(page_trace(browser)) != events(trace)[:len(events(page_trace(browser)))]:
            raise Failure(f"in run {run} the page's trace is not the start of the runner's")
        for n, (_, key) in enumerate(RUN):
            wait_for_key_wait(browser, n + 1)
            compare_canvas(browser, shots[n], f"run {run}, key wait {n + 1}")
            type_key(browser, key)
        state = wait_for(browser, f"the end of run {run}", lambda state, waits, status: state == "ended")
        check_live(browser, live_told(browser), [rf"Run {run}\. " + LIVE[0]] + LIVE[1:] + [LIVE_END], f"run {run}")
        if state[1] != len(RUN) or state[2] != 0:
            raise Failure(f"run {run} ended after {state[1]} key waits with status {state[2]}, "
                          f"not after {len(RUN)} with 0")
        if events(page_trace(browser)) != events(trace):
            raise Failure(f"run {run}'s trace is not the runner's")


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
    # The box, and the picture the strips hold: its size, and the pixels in
    # which they differ from the host's picture (none, when each strip took
    # its own rows).
    read = lambda: browser.execute_script("""
        const c = document.getElementById('screen'), s = document.getElementById('stage'), p = getComputedStyle(s);
        const strips = Array.from(document.querySelectorAll('#strips canvas')), host = TalukoPage.layout.shown();
        let wrong = host ? 0 : -1, top = 0;
        for (const strip of strips) {
          const d = strip.getContext('2d').getImageData(0, 0, strip.width, strip.height).data;
          const offset = top * strip.width * 4;
          for (let i = 0; host && i < d.length; i++) if (d[i] !== host.data[offset + i]) wrong++;
          top += strip.height;
        }
        return [s.clientWidth - parseFloat(p.paddingLeft) - parseFloat(p.paddingRight),
                s.clientHeight - parseFloat(p.paddingTop) - parseFloat(p.paddingBottom), devicePixelRatio || 1,
                parseFloat(c.style.width), parseFloat(c.style.height),
                strips.length ? strips[0].width : 0, top, wrong];""")

    def placed(r):
        w, h, _, smooth = layout_expected(*r[:3])
        # Smoothed, the host's picture is the placement's device pixels; else the display as it is.
        backing = (r[5], r[6]) == (round(w * r[2]), round(h * r[2])) if smooth else r[5] == 640
        return abs(r[3] - w) < 0.01 and abs(r[4] - h) < 0.01 and backing and r[7] == 0

    try:
        for size in [(1400, 1100), (1700, 700), (900, 1000), (500, 420), (1280, 800), (1366, 768), (1920, 1080)]:
            set_viewport(browser, *size)
            r = poll(read, placed, lambda r: f"at {size[0]} x {size[1]} (stage {r[0]} x {r[1]}, ratio {r[2]}) the picture "
                                             f"is {r[3]} x {r[4]} from strips of {r[5]} x {r[6]} ({r[7]} bytes unlike "
                                             f"the host's picture), not {layout_expected(*r[:3])}")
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
    # F9 starts it, the button stops it; the live region tells both once,
    # and nothing of the steps between.
    live_told(browser) if browser.execute_script("return !!window.liveTold") else listen_live(browser)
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
    check_live(browser, live_told(browser), [rf"The turntable turns the surface from the view of {TURN_FROM}\b",
                                             rf"The turntable stopped at the view of {expected}\. "],
               "the turntable's start and stop")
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

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "node_modules", "axe-core", "axe.min.js")
# The bar's controls, in the order Tab reaches them from the picture.
BAR = ["fullscreen", "snapshot", "turntable", "record", "surface", "surface-file", "link", "embed", "help-keys"]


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
            keypad_shown = digits_shown(browser)
            if at_prompt != keypad_shown:
                raise Failure(f"the phone at key wait {waits}: the on-screen keys are "
                              f"{'shown' if keypad_shown else 'hidden'} {'at' if at_prompt else 'away from'} the prompt")
            if at_prompt:
                if n == 2:
                    check_axe(browser, "the phone's prompt")
                picture = rect(browser, "screen")
                for button in browser.find_elements(By.CSS_SELECTOR, "#digits button"):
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


def digits_shown(browser):
    return browser.execute_script("const k = getComputedStyle(document.getElementById('keypad'));"
                                  "const d = getComputedStyle(document.getElementById('digits'));"
                                  "return k.display !== 'none' && d.visibility === 'visible'")


def rect_of(browser, css):
    return browser.execute_script("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                                  "return [r.left, r.top, r.right, r.bottom]", css)


def inside(inner, outer, slack=0.5):
    return (inner[0] >= outer[0] - slack and inner[1] >= outer[1] - slack and inner[2] <= outer[2] + slack and
            inner[3] <= outer[3] + slack)


def overlaps(a, b):
    return a[0] < b[2] - 0.5 and b[0] < a[2] - 0.5 and a[1] < b[3] - 0.5 and b[1] < a[3] - 0.5


def check_sideways(browser, what, width, height):
    """844 x 390: the picture takes the height (80% of it at a key wait, 60%
    at the prompt) with the on-screen keys beside it at the prompt, and
    every control of the bar in the window, off the picture."""
    picture = rect(browser, "screen")
    at_prompt = browser.execute_script("return taluko.wait") == "prompt"
    least = 0.6 if at_prompt else 0.8
    if picture[3] - picture[1] < least * height:
        raise Failure(f"{what}: the picture is {picture[3] - picture[1]:.0f} px tall, under {least:.0%} of {height}")
    window = [0, 0, width, height]
    controls = ["#bar button:not([hidden]), #bar summary, #bar select, #bar .file label"]
    if at_prompt:
        if not digits_shown(browser):
            raise Failure(f"{what}: no on-screen keys at the prompt")
        controls.append("#digits button")
    for css in controls:
        for box in browser.execute_script("return Array.from(document.querySelectorAll(arguments[0])).map(e => {"
                                          "const r = e.getBoundingClientRect(); return [r.left, r.top, r.right,"
                                          " r.bottom, e.textContent.trim()]; })", css):
            if not inside(box[:4], window) or overlaps(box[:4], picture) or box[3] - box[1] < 24:
                raise Failure(f"{what}: {box[4]!r} lies at ({box[0]:.0f}, {box[1]:.0f})-({box[2]:.0f}, {box[3]:.0f}), "
                              f"outside the {width} x {height} window or over the picture {picture}")


def sideways_phone(browser, url, shots, views):
    """A phone turned sideways (844 x 390, touch): the whole run by taps and
    the on-screen keys, the turntable turned the other way and slower by its
    own keys, then a second run in full screen, which holds the keys and the
    guidance, to a view."""
    width, height = 844, 390
    set_viewport(browser, width, height, touch=True, ratio=3)
    taps = {"4": '#digits [data-key="4"]', "5": '#digits [data-key="5"]', "0": '#digits [data-key="0"]',
            Keys.ENTER: '#digits [data-key="Enter"]'}
    try:
        browser.get(url)
        for n, (_, key) in enumerate(RUN):
            wait_for_key_wait(browser, n + 1)
            compare_canvas(browser, shots[n], f"sideways at key wait {n + 1}")
            check_sideways(browser, f"sideways at key wait {n + 1}", width, height)
            if n == 0:
                check_axe(browser, "sideways, the first panel")
            if n == 5:
                # The turntable by its button, the other way and slower by its keys.
                tap_element(browser, "#turntable")
                wait_for_turntable(browser, "turned by a tap", lambda t: t["running"] and t["steps"] >= 2)
                if browser.execute_script("return getComputedStyle(document.getElementById('turn-keys')).visibility") \
                        != "visible" or "Slower" not in guide(browser):
                    raise Failure(f"sideways, turning: no turntable keys, the guide says {guide(browser)!r}")
                check_axe(browser, "sideways, the turntable")
                tap_element(browser, '#turn-keys [data-key="ArrowLeft"]')
                tap_element(browser, '#turn-keys [data-key="ArrowDown"]')
                wait_for_turntable(browser, "turned back and slower by its keys",
                                   lambda t: t["direction"] == -1 and t["framesPerStep"] == 2)
                watch_turning(browser, views, "sideways, turned back")
                stop_and_settle(browser, lambda: tap_element(browser, "#turntable"), "a tap on Turntable")
                tap_element(browser, "#screen")
                wait_for(browser, "the prompt after the turn", lambda state, waits, status: state == "waiting" and
                         browser.execute_script("return taluko.wait") == "prompt")
                for key in ["0", Keys.ENTER]:
                    tap_element(browser, taps[key])
                break
            tap_element(browser, taps[key] if browser.execute_script("return taluko.wait") == "prompt" else "#screen")
        state = wait_for(browser, "its end sideways", lambda state, waits, status: state == "ended")
        if state[2] != 0 or "Tap Run again" not in guide(browser):
            raise Failure(f"sideways, the end: status {state[2]}, the page says {guide(browser)!r}")
        # Run again, and on in full screen.
        tap_element(browser, "#again")
        wait_for_key_wait(browser, 1)
        tap_element(browser, "#fullscreen")
        poll(lambda: browser.execute_script("const f = document.fullscreenElement; return !!f && "
                                            "f.contains(document.getElementById('keypad')) && "
                                            "f.contains(document.getElementById('guide'))"), bool,
             lambda _: "full screen holds no on-screen keys and guidance")
        for n in range(2):
            wait_for_key_wait(browser, n + 1)
            tap_element(browser, "#screen")
        wait_for_key_wait(browser, 3)
        check_sideways(browser, "full screen at the prompt", width, height)
        compare_canvas(browser, shots[2], "full screen at the prompt")
        check_axe(browser, "full screen at the prompt")
        for n, key in enumerate(["4", "5", Keys.ENTER]):
            wait_for_key_wait(browser, n + 3)
            tap_element(browser, taps[key])
        wait_for_key_wait(browser, 6)
        compare_canvas(browser, shots[5], "full screen at the view")
        check_sideways(browser, "full screen at the view", width, height)
        tap_element(browser, "#fullscreen")
        poll(lambda: browser.execute_script("return !document.fullscreenElement"), bool,
             lambda _: "Full screen does not leave full screen")
    finally:
        if browser.execute_script("return !!document.fullscreenElement"):
            browser.execute_script("document.exitFullscreen()")
        clear_viewport(browser)


# Windows the picture must keep at least half the width of, unless it takes
# nearly their whole height: (width, height, touch).
SIZES = [(500, 400, False), (500, 320, False), (640, 360, False), (800, 450, False), (1024, 600, False),
         (1280, 400, False), (320, 568, True), (360, 640, True), (390, 844, True), (844, 390, True),
         (768, 1024, True), (1024, 768, True)]


def small_windows(browser, url):
    """At 500 x 400 the picture takes at least 35% of the window; at every
    size the controls fold before it shrinks below half the width."""
    try:
        for width, height, touch in SIZES:
            set_viewport(browser, width, height, touch=touch, ratio=2 if touch else 1)
            browser.get(url)
            wait_for_key_wait(browser, 1)
            l, t, r, b = rect(browser, "screen")
            if r - l < 0.5 * width and b - t < 0.9 * height:
                raise Failure(f"at {width} x {height} the picture is {r - l:.0f} x {b - t:.0f}: under half the width")
            if (width, height) == (500, 400):
                if (r - l) * (b - t) < 0.35 * width * height:
                    raise Failure(f"at 500 x 400 the picture is {r - l:.0f} x {b - t:.0f}, "
                                  f"{(r - l) * (b - t) / (width * height):.0%} of the window")
                check_bar_fits(browser, "at 500 x 400")
                check_axe(browser, "500 x 400")
    finally:
        clear_viewport(browser)


def keys_help(browser, url):
    """The Keys help, opened by a tap at 320, 360 and 390 px wide and by the
    keyboard in a short window, lies wholly in the window, leaves axe clean
    and closes with Escape."""
    try:
        for width, height, touch in [(320, 568, True), (360, 640, True), (390, 844, True), (500, 320, False)]:
            set_viewport(browser, width, height, touch=touch, ratio=2 if touch else 1)
            browser.get(url)
            wait_for_key_wait(browser, 1)
            what = f"the Keys help at {width} x {height}"
            if touch:
                browser.execute_script("document.getElementById('help-keys').scrollIntoView()")
                tap_element(browser, "#help-keys")
            else:
                browser.execute_script("document.getElementById('help-keys').focus()")
                type_key(browser, Keys.ENTER)
            poll(lambda: browser.execute_script("return document.getElementById('help').open"), bool,
                 lambda _: f"{what} does not open")
            time.sleep(0.2)
            panel = rect_of(browser, "#help .panel")
            if not inside(panel, [0, 0, width, height]):
                raise Failure(f"{what} lies at {panel}, outside the window")
            for box in browser.execute_script("return Array.from(document.querySelectorAll('#help dt')).map(e => {"
                                              "const r = e.getBoundingClientRect(); return [r.left, r.right]; })"):
                if box[0] < panel[0] or box[1] > panel[2] + 0.5:
                    raise Failure(f"{what}: a key's name lies at {box}, off the panel {panel}")
            check_axe(browser, what)
            browser.execute_script("document.getElementById('help-keys').focus()")
            type_key(browser, Keys.ESCAPE)
            if browser.execute_script("return document.getElementById('help').open") or focused(browser) != "help-keys":
                raise Failure(f"Escape does not close {what}, or leaves the focus on #{focused(browser)}")
            if page_state(browser)[1] != 1:
                raise Failure(f"{what}: its keys reached the demo: it is at {page_state(browser)}")
    finally:
        clear_viewport(browser)


def bad_angles(browser, url):
    """A link's angle that is none is named on the page, and the demo starts
    at its beginning."""
    for angle, fault in [("abc", "is no whole number of degrees"), ("1e9", "is no whole number of degrees"),
                         ("4.5", "is no whole number of degrees"), ("10000", "has more than 4 digits"),
                         ("0", "is 0, which ends the demo")]:
        browser.get(url + "?surface=bell.dat&angle=" + angle)
        wait_for_key_wait(browser, 1)
        said = poll(lambda: notice(browser), bool, lambda said: f"angle={angle} got no word on the page")
        if f'"{angle}" {fault}' not in said:
            raise Failure(f"angle={angle}: the page says {said!r}")
        time.sleep(0.3)
        if page_state(browser)[1] != 1:
            raise Failure(f"angle={angle}: the page typed on to {page_state(browser)}")
        if angle == "abc":
            check_axe(browser, "a bad angle")


def serve(folder, *options):
    """web-serve on a free port: (process, its address)."""
    server = subprocess.Popen([os.path.join(ROOT, "scripts", "web-serve"), "--port", "0", *options, folder],
                              stdout=subprocess.PIPE, text=True)
    return server, server.stdout.readline().split()[-1]


WIRE_BUDGET = 240_000


def first_visit(page, work):
    """A first visit in a fresh browser fetches each file once, the service
    worker's keeping included, at most WIRE_BUDGET bytes on the wire as the
    server counts them."""
    server, url = serve(page, "--log")
    browser = start_browser(os.path.join(work, "first-visit"))
    try:
        browser.get(url)
        wait_for_key_wait(browser, 1)
        kept = poll(lambda: browser.execute_async_script("""
            const done = arguments[arguments.length - 1];
            caches.keys().then(names => names.filter(n => n.startsWith('taluko-page-')))
              .then(names => names.length ? caches.open(names[0]).then(c => c.keys()).then(k => k.length) : 0)
              .then(done, () => done(0));"""), lambda n: n >= 8, lambda n: f"the service worker kept {n} files")
        time.sleep(0.5)
        browser.quit()
        browser = None
        server.terminate()
        lines = server.communicate()[0].splitlines()
        fetched, total = {}, 0
        for line in lines:
            status, size, path = line.split(" ", 2)
            total += int(size)
            if status == "200":
                fetched[path] = fetched.get(path, 0) + 1
        twice = [path for path, times in fetched.items() if times > 1]
        if twice:
            raise Failure(f"the first visit fetched {twice} more than once: {lines}")
        if total > WIRE_BUDGET:
            raise Failure(f"the first visit cost {total} B on the wire, over {WIRE_BUDGET}: {lines}")
        print(f"  first visit: {len(fetched)} files, {total} B on the wire, {kept} kept by the service worker")
    finally:
        if browser is not None:
            browser.quit()
        if server.poll() is None:
            server.terminate()
            server.wait()


def loading_files(browser, page):
    """On a slow network the progress bar counts the bytes of every file the
    page loads; a page whose index.js, .wasm or .data the network refuses
    names the file and the way out within 10 s. (A server of its own: no
    service worker answers for it.)"""
    server, url = serve(page)
    browser.execute_cdp_cmd("Network.enable", {})
    try:
        browser.execute_cdp_cmd("Network.emulateNetworkConditions", {"offline": False, "latency": 20,
                                                                     "downloadThroughput": 60_000, "uploadThroughput": -1})
        browser.get(url + "?trace")
        sizes = browser.execute_script("return document.getElementById('progress').dataset.files").split()
        total = sum(int(n) for n in sizes[1::2])
        if sizes[0::2] != ["index.js", "index.wasm", "index.data"]:
            raise Failure(f"the progress bar counts {sizes[0::2]}")
        seen = []
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            value, most, hidden = browser.execute_script("const p = document.getElementById('progress');"
                                                         "return [p.value, p.max, document.getElementById('overlay').hidden]")
            if hidden:
                break
            seen.append(value)
            if most not in (1, total):
                raise Failure(f"the progress bar's maximum is {most}, not the files' {total} B")
            time.sleep(0.05)
        wait_for_key_wait(browser, 1)
        partway = sorted({v for v in seen if 0 < v < total})
        if seen != sorted(seen) or len(partway) < 3 or partway[-1] < 0.8 * total:
            raise Failure(f"the progress bar went {seen} of {total}")
        print(f"  loading at 60 kB/s: the bar went through {len(partway)} values up to {partway[-1]} of {total} B")
        browser.execute_cdp_cmd("Network.emulateNetworkConditions", {"offline": False, "latency": 0,
                                                                     "downloadThroughput": -1, "uploadThroughput": -1})
        for name in ["index.js", "index.wasm", "index.data"]:
            browser.execute_cdp_cmd("Network.setBlockedURLs", {"urls": [f"*/{name}"]})
            browser.get(url)
            started = time.monotonic()
            deadline = started + 10
            said = ""
            while time.monotonic() < deadline:
                said = browser.execute_script("const o = document.getElementById('overlay');"
                                              "return o.hidden ? '' : o.textContent")
                if f"{name} did not load" in said:
                    break
                time.sleep(0.05)
            if f"{name} did not load" not in said or "Reload" not in said:
                raise Failure(f"with {name} blocked the page says {said!r} after 10 s")
            print(f"  {name} blocked: named after {time.monotonic() - started:.1f} s")
            if name == "index.js":
                check_axe(browser, "index.js blocked")
    finally:
        browser.execute_cdp_cmd("Network.setBlockedURLs", {"urls": []})
        browser.execute_cdp_cmd("Network.emulateNetworkConditions", {"offline": False, "latency": 0,
                                                                     "downloadThroughput": -1, "uploadThroughput": -1})
        server.terminate()
        server.wait()


def luminance(css_colour):
    """The relative luminance of an rgb(...) colour."""
    parts = [int(float(v)) for v in css_colour[css_colour.index("(") + 1:css_colour.index(")")].split(",")[:3]]
    lin = [(c / 255) / 12.92 if c / 255 <= 0.04045 else ((c / 255 + 0.055) / 1.055) ** 2.4 for c in parts]
    return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]


def check_focus_ring(browser):
    """The picture's focus ring, reached by the keyboard, stands out 3:1 from
    the stage round it and lies wholly inside the stage."""
    ring = browser.execute_script("""
        const c = document.getElementById('screen'), s = document.getElementById('stage');
        const st = getComputedStyle(c), r = c.getBoundingClientRect(), o = s.getBoundingClientRect();
        const out = parseFloat(st.outlineOffset) + parseFloat(st.outlineWidth);
        return [st.outlineStyle, st.outlineColor, getComputedStyle(s).backgroundColor, c.matches(':focus-visible'),
                [r.left - out, r.top - out, r.right + out, r.bottom + out], [o.left, o.top, o.right, o.bottom]];""")
    style, colour, background, shown, box, stage = ring
    if not shown or style == "none":
        raise Failure(f"the picture reached by Shift+Tab shows no focus ring ({style})")
    a, b = sorted([luminance(colour), luminance(background)])
    if (b + 0.05) / (a + 0.05) < 3:
        raise Failure(f"the focus ring {colour} on {background} stands out {(b + 0.05) / (a + 0.05):.1f}:1, under 3:1")
    if not inside(box, stage):
        raise Failure(f"the focus ring {box} is clipped by the stage {stage}")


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
    check_focus_ring(browser)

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
    server, broken_url = serve(broken)
    try:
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


# A page of a few lines with the demo embedded in a frame of 480 x 360, and
# a field of its own that has the focus from the start.
HOST_PAGE = """<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>A page with the demo inside</title>
<style>body { font: 16px/1.45 system-ui, sans-serif; max-width: 34em; margin: 24px auto; padding: 0 16px;
color: #222; background: #f6f4ef; } iframe { display: block; margin: 12px 0; }</style></head>
<body><main><h1>Bells, turned</h1>
<p>This is the bell from the surfaces that come with Taluko, at 40 degrees. Click it and type an angle.</p>
<iframe id="demo" src="index.html?embed&amp;surface=bell.dat&amp;angle=45" width="480" height="360"
title="Taluko, a VGA demo" style="border: 0"></iframe>
<p><label>Your note <input id="note" autofocus></label></p>
</main></body></html>
"""


def host_folder(page, work):
    """A copy of the page's folder with host.html (HOST_PAGE) beside index.html."""
    folder = os.path.join(work, "host")
    shutil.copytree(page, folder, dirs_exist_ok=True)
    with open(os.path.join(folder, "host.html"), "w", encoding="utf-8") as f:
        f.write(HOST_PAGE)
    return folder


def embedded(browser, page, work, bell_shots):
    """?embed&surface=bell.dat&angle=45 in a 480 x 360 frame of a small page:
    the linked view alone fills the frame's width, no heading or bar shows,
    the page around keeps its focus while the demo loads and reaches the view,
    axe is clean, and a click gives the demo the keys."""
    server, url = serve(host_folder(page, work))
    try:
        set_viewport(browser, 800, 700)
        browser.get(url + "host.html")
        frame = browser.find_element(By.ID, "demo")
        browser.switch_to.frame(frame)
        wait_for(browser, "the embedded view", lambda state, waits, status: state == "waiting" and
                 browser.execute_script("return taluko.wait") == "view")
        compare_canvas(browser, bell_shots[5], "the embedded view of bell.dat at 45")
        width, height = browser.execute_script("return [innerWidth, innerHeight]")
        left, top, right, bottom = rect(browser, "screen")
        if (width, height) != (480, 360) or abs(left) > 0.5 or abs(right - width) > 0.5:
            raise Failure(f"in a frame of {width} x {height} the picture lies at ({left:.1f}, {top:.1f})-"
                          f"({right:.1f}, {bottom:.1f}), not across the width")
        shown = [id for id in ["surface-what", "bar", "below", "keypad", "guide"] if visible(browser, id)]
        heading = browser.execute_script("const r = document.querySelector('header').getBoundingClientRect();"
                                         "return r.width * r.height")
        if shown or heading > 1:
            raise Failure(f"the embedded form shows {shown} and a heading of {heading} px²")
        if not visible(browser, "full-page"):
            raise Failure("the embedded form has no control that opens the full page")
        full = browser.execute_script("return document.getElementById('full-page').href")
        if "embed" in full or "surface=bell.dat" not in full or "angle=45" not in full:
            raise Failure(f"the full page's control opens {full}")
        check_axe(browser, "the embedded form")
        browser.switch_to.default_content()
        kept = browser.execute_script("return document.activeElement.id")
        if kept != "note":
            raise Failure(f"the embedded demo took the focus from the page around it: #{kept} has it")
        # A click on the picture, then a key: back to the prompt.
        ActionChains(browser).move_to_element(frame).click().perform()
        browser.switch_to.frame(frame)
        waits = page_state(browser)[1]
        type_key(browser, "x")
        wait_for_key_wait(browser, waits + 1)
        if browser.execute_script("return taluko.wait") != "prompt":
            raise Failure("a key typed in the embedded demo after a click did not reach it")
    finally:
        browser.switch_to.default_content()
        clear_viewport(browser)
        server.terminate()
        server.wait()


def clip_state(browser):
    return browser.execute_script("return [taluko.clip, document.getElementById('record').textContent]")


def downloaded(folder, name):
    """The bytes of download `name` in `folder`, once it is whole."""
    path = os.path.join(folder, name)
    poll(lambda: os.path.exists(path) and not os.path.exists(path + ".crdownload"), bool,
         lambda _: f"no download {name}: {os.listdir(folder)}")
    with open(path, "rb") as f:
        return f.read()


def clip_run(browser, url, work, views):
    """Record at a view on the turntable, Stop after 3 s: the download
    taluko-0001.gif is a GIF of 640 x 480 whose frames past the first and last
    two are each a view of the turn, as many as window.taluko.clip counted,
    the control said Stop with the seconds while it recorded; Shift+F12
    starts and stops the next one, taluko-0002.gif."""
    downloads = os.path.join(work, "clips")
    os.makedirs(downloads, exist_ok=True)
    browser.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    browser.get(url + "?angle=45&turntable")
    wait_for_turntable(browser, "turned by the link", lambda t: t["running"] and t["steps"] >= 2)
    browser.find_element(By.ID, "record").click()
    clip, label = poll(lambda: clip_state(browser), lambda s: s[0]["recording"] and s[0]["seconds"] >= 3,
                       lambda s: f"Record did not record 3 s: {s}")
    if not label.startswith("Stop ") or not label.endswith(" s"):
        raise Failure(f"while it records the control says {label!r}")
    browser.find_element(By.ID, "record").click()
    gif = downloaded(downloads, "taluko-0001.gif")
    clip, label = poll(lambda: clip_state(browser), lambda s: not s[0]["recording"],
                       lambda s: f"Stop left the clip recording: {s}")
    if label != "Record" or clip["saved"] != "taluko-0001.gif" or "taluko-0001.gif" not in notice(browser):
        raise Failure(f"after Stop the control says {label!r}, the clip {clip}, the page {notice(browser)!r}")
    size, frames = gif_frames(gif)
    if size != (640, 480) or len(frames) != clip["frames"] or len(gif) != clip["bytes"] or len(frames) < 20:
        raise Failure(f"the clip is {size[0]} x {size[1]}, {len(frames)} frames of {len(gif)} B; "
                      f"window.taluko.clip says {clip}")
    shown = set()
    for n, (pixels, delay) in enumerate(frames[1:-2]):
        if pixels not in views:
            raise Failure(f"frame {n + 2} of the clip is no view of the turn")
        if delay < 2:
            raise Failure(f"frame {n + 2} of the clip lasts {delay} cs")
        shown.add(max(views[pixels]))
    if len(shown) < 3:
        raise Failure(f"the clip shows only the angles {sorted(shown)}")
    total = sum(delay for _, delay in frames)
    print(f"  clip: {len(frames)} frames, {len(gif)} B, {total} cs, {len(shown)} angles")
    # Shift+F12, with the focus on the picture, starts and stops the next.
    browser.execute_script("document.getElementById('screen').focus()")
    ActionChains(browser).key_down(Keys.SHIFT).send_keys(Keys.F12).key_up(Keys.SHIFT).perform()
    poll(lambda: clip_state(browser), lambda s: s[0]["recording"], lambda s: f"Shift+F12 did not record: {s}")
    time.sleep(0.5)
    ActionChains(browser).key_down(Keys.SHIFT).send_keys(Keys.F12).key_up(Keys.SHIFT).perform()
    size, frames = gif_frames(downloaded(downloads, "taluko-0002.gif"))
    if size != (640, 480) or not frames:
        raise Failure(f"the clip of Shift+F12 is {size} with {len(frames)} frames")
    if not turntable(browser)["running"]:
        raise Failure("the clip's keys stopped the turntable")


def single_file(browser, page, shots):
    """taluko.html from file://: the demo starts and its first key wait is exact."""
    browser.get("file://" + os.path.join(page, "taluko.html"))
    wait_for_key_wait(browser, 1)
    compare_canvas(browser, shots[0], "taluko.html at key wait 1")
    type_key(browser, RUN[0][1])
    wait_for_key_wait(browser, 2)
    compare_canvas(browser, shots[1], "taluko.html at key wait 2")


def build_stamp(page):
    """The build's stamp is the files' content: the data package's id is made
    of its bytes, the service worker's stamp of the page's files."""
    import hashlib
    import re

    def digest(name):
        with open(os.path.join(page, name), "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()

    with open(os.path.join(page, "index.js"), encoding="utf-8") as f:
        package = re.findall(r'"package_uuid":"([^"]*)"', f.read())
    data = digest("index.data")
    if package != [f"{data[:8]}-{data[8:12]}-{data[12:16]}-{data[16:20]}-{data[20:32]}"]:
        raise Failure(f"index.js's package id {package} is not made of index.data's bytes")
    stamp = hashlib.sha256("".join(digest(n) for n in ["index.html", "index.js", "index.wasm", "index.data"])
                           .encode()).hexdigest()[:16]
    with open(os.path.join(page, "sw.js"), encoding="utf-8") as f:
        if f"'taluko-page-{stamp}'" not in f.read():
            raise Failure(f"sw.js does not carry the stamp {stamp} of the page's files")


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

        server, url = serve(page)
        views = turn_views(runner, data, os.path.join(work, "turn"))
        browser = start_browser(os.path.join(work, "profile"))
        for name, check in [("the build's stamp", lambda: build_stamp(page)),
                            ("the whole run", lambda: whole_run(browser, url, shots, trace)),
                            ("the canvas's layout", lambda: layout_run(browser, url)),
                            ("a surface through #surface-file", lambda: surface_run(browser, url, bell, bell_shots)),
                            ("a damaged surface", lambda: damaged_run(browser, url, damaged, message)),
                            ("the turntable", lambda: turntable_run(browser, url, runner, data,
                                                                    os.path.join(work, "turntable"), views)),
                            ("taluko.html from file://", lambda: single_file(browser, page, shots)),
                            ("a phone, by taps alone", lambda: phone_run(browser, url, shots)),
                            ("a phone turned sideways, and in full screen",
                             lambda: sideways_phone(browser, url, shots, views)),
                            ("small windows", lambda: small_windows(browser, url)),
                            ("the Keys help at 320, 360 and 390 px", lambda: keys_help(browser, url)),
                            ("a link's bad angles", lambda: bad_angles(browser, url)),
                            ("loading, and index.js, .wasm and .data blocked", lambda: loading_files(browser, page)),
                            ("a first visit, counted by the server", lambda: first_visit(page, work)),
                            ("the keyboard alone", lambda: keyboard_run(browser, url, work)),
                            ("files that are no surface", lambda: refused_files(browser, url, work, bell)),
                            ("a failed load", lambda: failed_load(browser, url, page, work)),
                            ("a link to a view", lambda: linked_view(browser, url, bell_shots, views)),
                            ("embedded in a 480 x 360 frame", lambda: embedded(browser, page, work, bell_shots)),
                            ("a clip by Record and Stop, and by Shift+F12",
                             lambda: clip_run(browser, url, work, views)),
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
