#!/usr/bin/python3
"""The web page's figures (see run.sh): transferred size, first frame, one
view against the native one (in the page as typed, and in a loop of views
against viewer_bench), the presenting of a view, fade steps, the renderer's
CPU at a key wait, and the turntable's frames a second and the renderer's CPU
while it turns, with the floor under it (floor.py), and the same turn
while a clip records, side by side.

Usage: measure.py [--views | --turntable | --clip] TALUKO_HEADLESS VIEWER_BENCH WEB_BUILD DATA_FOLDER
(WEB_BUILD: build-web, with web/ and view-loop/; --views: only the views;
--turntable: only the turntable against its floor, side by side, at 760 x 720
and 1400 x 1100; --clip: only the cost of a clip recorded while the turntable
turns.)
Prints one line per figure. Exits 1 with the reason when a run fails.
"""
import gzip
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "host", "web"))
import browser_test as page  # noqa: E402  (the browser test's browser, server and waits)
import floor  # noqa: E402  (the turntable's floor: pages that do next to nothing)
from selenium.webdriver.common.keys import Keys  # noqa: E402

VIEWS = 20
ROUNDS = 3
LOADS = 10
IDLE_SECONDS = 20
TURN_SECONDS = 10
VIEW_KEYS = "45" + Keys.ENTER + "x"
PROMPT = "INPUT ANGLE(0\u00b0 TO 360\u00b0) TEN STEP [end:0\u00b0]? "


def transferred_size(folder):
    sizes = {}
    for ext in ["wasm", "js", "data"]:
        with open(os.path.join(folder, "index." + ext), "rb") as f:
            sizes[ext] = len(gzip.compress(f.read(), 9))
    total = sum(sizes.values())
    parts = ", ".join(f"{ext} {size / 1024:.1f}" for ext, size in sizes.items())
    print(f"transferred size, gzip -9: {total / 1024:.1f} KiB ({total} bytes: {parts})")


def wire_size(browser, url):
    """The bytes a first visit takes over the wire (resource timing's
    transferSize: bodies as sent, with their headers), by file."""
    browser.get(url)
    page.wait_for_key_wait(browser, 1)
    entries = browser.execute_script(
        "return performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))"
        ".map(e => [e.name.split('/').pop() || 'index.html', e.transferSize, e.decodedBodySize])")
    total = sum(size for _, size, _ in entries)
    parts = ", ".join(f"{name} {size / 1024:.1f}" for name, size, _ in entries)
    print(f"on the wire, a first visit as scripts/web serves it: {total / 1024:.1f} KiB ({total} bytes: {parts}; "
          f"{sum(d for _, _, d in entries) / 1024:.1f} KiB unpacked)")


def throttled_first_frame(profile, url):
    """The first frame of a first visit (a new profile: no service worker,
    nothing cached) on a link of 400 kbit/s each way and 400 ms latency, in
    ms after navigation."""
    browser = page.start_browser(profile)
    try:
        throttled_load(browser, url)
    finally:
        browser.quit()


def throttled_load(browser, url):
    browser.execute_cdp_cmd("Network.enable", {})
    browser.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    browser.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": False, "latency": 400, "downloadThroughput": 400_000 / 8, "uploadThroughput": 400_000 / 8})
    try:
        browser.get(url)
        page.wait_for_key_wait(browser, 1)
        first = browser.execute_script("return performance.getEntriesByName('taluko-first-frame')[0].startTime")
    finally:
        browser.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        browser.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": False})
    print(f"first frame after navigation at 400 kbit/s and 400 ms latency: {first:.0f} ms")


def lighthouse(url, work):
    """Lighthouse's mobile scores (its default: a phone, simulated slow 4G
    and a slowed CPU) of the page, when bench/web/node_modules holds it."""
    binary = os.path.join(os.path.dirname(os.path.abspath(__file__)), "node_modules", ".bin", "lighthouse")
    if not os.path.exists(binary):
        print("Lighthouse: not installed (npm ci in bench/web)")
        return
    out = os.path.join(work, "lighthouse.json")
    flags = "--headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update " \
            "--disable-sync" + (" --no-sandbox" if os.geteuid() == 0 else "")
    subprocess.run([binary, url, "--quiet", f"--chrome-flags={flags}",
                    "--only-categories=performance,accessibility,best-practices,seo",
                    "--output=json", f"--output-path={out}"], env={**os.environ, "CHROME_PATH": "/usr/bin/chromium"},
                   check=True, timeout=300)
    with open(out) as f:
        report = json.load(f)
    scores = ", ".join(f"{c['title']} {round(100 * c['score'])}" for c in report["categories"].values())
    audits = report["audits"]
    timings = ", ".join(f"{audits[a]['title']} {audits[a]['displayValue']}" for a in
                        ["first-contentful-paint", "largest-contentful-paint", "total-blocking-time",
                         "cumulative-layout-shift", "speed-index"])
    print(f"Lighthouse {report['lighthouseVersion']}, mobile: {scores} ({timings})")


def trace_events(lines):
    return [(int(t), e) for t, e in (line.split(" ", 1) for line in lines if " " in line)]


def view_spans(events, key_waits=None):
    """Each view as (microseconds from the opening of 3D.DAT to the key wait
    after it, the key wait's start): key_waits holds the times key waits
    started; without, the key read after the view ends it, as the headless
    runner types that key at once."""
    spans, start = [], None
    for t, event in events:
        if event.startswith("open 3D.DAT"):
            start = t
        elif start is not None and event == "key 78":
            end = t if key_waits is None else min(w for w in key_waits if w >= start)
            spans.append((end - start, end))
            start = None
    return spans


def median_ms(micros):
    return statistics.median(micros) / 1000


def wait_intervals(events, length, first, count):
    """The times between the starts of `count` waits of `length` us, from the
    `first`-th such wait of the run on."""
    times = [t for t, e in events if e == f"wait {length}"][first - 1:first - 1 + count + 1]
    return [b - a for a, b in zip(times, times[1:])]


def wait_for_prompt(browser, n):
    """Waits until the program waits at its n-th prompt."""
    deadline = time.monotonic() + page.WAIT_SECONDS
    while time.monotonic() < deadline:
        if page.page_state(browser)[0] == "waiting":
            prompts = sum(1 for line in page.page_trace(browser) if line.endswith('print "' + PROMPT + '"'))
            if prompts == n and page.page_state(browser)[0] == "waiting":
                return
        time.sleep(0.1)
    raise page.Failure(f"the page never reached prompt {n}")


def native_views(runner, data, folder):
    os.makedirs(folder)
    for name in page.DATA_FILES:
        shutil.copy(os.path.join(data, name), folder)
    subprocess.run([runner, "--realtime", "--mouse", "2", "--trace", "t.txt", "--keys",
                    "xx" + "45\\rx" * VIEWS + "0\\r"], cwd=folder, check=True, timeout=120)
    with open(os.path.join(folder, "t.txt")) as f:
        return [span for span, _ in view_spans(trace_events(f.read().splitlines()))]


def native_view_loop(viewer_bench, work):
    """viewer_bench's View/3D.DAT/45: its median of 10 repetitions and the
    repetitions' means, in µs."""
    out = os.path.join(work, "viewer_bench.json")
    result = subprocess.run([viewer_bench, "--benchmark_filter=^View/3D.DAT/45$", "--benchmark_repetitions=10",
                             "--benchmark_min_time=0.1", f"--benchmark_out={out}", "--benchmark_out_format=json"],
                            capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        raise page.Failure(f"viewer_bench failed ({result.returncode}): {result.stderr.strip()}")
    with open(out) as f:
        runs = json.load(f)["benchmarks"]
    if any(run["time_unit"] != "us" for run in runs):
        raise page.Failure("viewer_bench gave its times in another unit than us")
    medians = [run["real_time"] for run in runs if run.get("aggregate_name") == "median"]
    repetitions = [run["real_time"] for run in runs if run.get("run_type") == "iteration"]
    if len(medians) != 1 or not repetitions:
        raise page.Failure("viewer_bench gave no median")
    return medians[0], repetitions


def page_view_loop(browser, url):
    """The view loop's page: the µs a view of each of its batches."""
    browser.get(url)
    page.wait_for(browser, "the view loop's end", lambda state, waits, status: state == "ended")
    result = browser.execute_script("return window.talukoViewLoop || null")
    if result is None:
        raise page.Failure("the view loop page ended without its figures (" +
                           " / ".join(page.page_trace(browser) or []) + ")")
    return result["micros"], result["viewsABatch"]


def views_typed(browser, url):
    """The page typed through VIEWS views at 45: each view from the opening
    of 3D.DAT to the start of the key wait after it, and from there until
    the view is on the canvas, in µs."""
    browser.get(url + "?trace")
    page.wait_for_key_wait(browser, 1)
    page.type_key(browser, "x")
    page.wait_for_key_wait(browser, 2)
    page.type_key(browser, "x")
    for n in range(VIEWS + 1):
        wait_for_prompt(browser, n + 1)
        # Typed at once: the view runs from the Enter, and its key wait
        # starts before the x arrives.
        if n < VIEWS:
            page.type_key(browser, VIEW_KEYS)
    events = trace_events(page.page_trace(browser))
    starts, shown = (browser.execute_script(
        f"return performance.getEntriesByName('{name}').map(function (m) {{ return m.detail; }})")
        for name in ["taluko-key-wait-start", "taluko-key-wait"])
    spans = view_spans(events, starts)
    if len(spans) != VIEWS:
        raise page.Failure(f"the page's trace holds {len(spans)} views, not {VIEWS}")
    work = [span for span, _ in spans]
    presenting = [shown[starts.index(end)] - end for _, end in spans]
    return work, presenting, events


def ratio_range(pairs):
    ratios = [a / b for a, b in pairs]
    return f"{min(ratios):.2f} to {max(ratios):.2f}"


def view_figures(runner, viewer_bench, data, work, browser, url):
    """The views, native and in the browser by turns, ROUNDS times, so that
    both see the same load; medians of all, and each round's ratio."""
    native, web, presenting, loop_native, loop_native_all, loop = [], [], [], [], [], []
    typed_rounds, loop_rounds, batch, events = [], [], 0, None
    for n in range(ROUNDS):
        native_round = native_views(runner, data, os.path.join(work, f"native-{n}"))
        web_round, presenting_round, events = views_typed(browser, url + "web/")
        loop_native_round = native_view_loop(viewer_bench, work)
        loop_round, batch = page_view_loop(browser, url + "view-loop/")
        native += native_round
        web += web_round
        presenting += presenting_round
        loop_native.append(loop_native_round[0])
        loop_native_all += loop_native_round[1]
        loop += loop_round
        typed_rounds.append((statistics.median(web_round), statistics.median(native_round)))
        loop_rounds.append((statistics.median(loop_round), loop_native_round[0]))
    web_shown = [a + b for a, b in zip(web, presenting)]
    native_ms = median_ms(native)
    print(f"one view typed at 45, medians of {len(web)} (open 3D.DAT to the start of the key wait after it): "
          f"browser {median_ms(web):.2f} ms, native {native_ms:.2f} ms, ratio {median_ms(web) / native_ms:.2f} "
          f"(by round {ratio_range(typed_rounds)}); fastest views: browser {min(web) / 1000:.2f} ms, native "
          f"{min(native) / 1000:.2f} ms, ratio {min(web) / min(native):.2f}")
    print(f"presenting a view (the key wait's start to the view on the canvas): median {median_ms(presenting):.2f} ms "
          f"(min {min(presenting) / 1000:.2f}, max {max(presenting) / 1000:.2f})")
    print(f"one view with the view on the canvas: browser {median_ms(web_shown):.2f} ms, native {native_ms:.2f} ms, "
          f"ratio {median_ms(web_shown) / native_ms:.2f}")
    loop_ms, native_loop_ms = median_ms(loop), statistics.median(loop_native) / 1000
    print(f"one view in a loop (reopen, buildFaces, sortFaces, drawFaces), 3D.DAT at 45: browser median "
          f"{loop_ms:.3f} ms of {len(loop)} batches of {batch} (min {min(loop) / 1000:.3f}, max {max(loop) / 1000:.3f}), "
          f"native viewer_bench View/3D.DAT/45 median {native_loop_ms:.3f} ms, ratio {loop_ms / native_loop_ms:.2f} "
          f"(by round {ratio_range(loop_rounds)}); fastest batch against the fastest native repetition's mean "
          f"{min(loop) / min(loop_native_all):.2f}")
    return events


def process_tree(root):
    children = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            children.setdefault(parent, []).append(int(pid))
        except OSError:
            continue
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def renderers(browser, kinds=(b"--type=renderer",)):
    found = []
    for pid in process_tree(browser.service.process.pid):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                line = f.read()
            if any(kind in line for kind in kinds):
                found.append(pid)
        except OSError:
            continue
    return found


def renderer_cpu(browser, kinds=(b"--type=renderer",)):
    """The CPU ticks so far of the browser's processes of `kinds`, by process."""
    return {pid: cpu_ticks(pid) for pid in renderers(browser, kinds)}


def turning(browser, url):
    """F9 at the view of 45, then TURN_SECONDS of turning at one step a frame:
    the steps, the frames on the canvas and the animation frames a second,
    and the renderer's CPU."""
    browser.get(url)
    for n, key in enumerate(["x", "x", "4", "5", Keys.ENTER]):
        page.wait_for_key_wait(browser, n + 1)
        page.type_key(browser, key)
    page.wait_for_key_wait(browser, 6)
    page.type_key(browser, Keys.F9)
    time.sleep(1)
    count = """
        window.talukoAnimationFrames = window.talukoAnimationFrames || 0;
        if (!window.talukoCounting) {
          window.talukoCounting = true;
          const next = function () { window.talukoAnimationFrames++; requestAnimationFrame(next); };
          requestAnimationFrame(next);
        }
        return [taluko.turntable.steps, taluko.framesShown, window.talukoAnimationFrames, taluko.turntable.running];"""
    browser.execute_script(count)
    time.sleep(0.5)
    kinds = (b"--type=renderer", b"--type=gpu-process")
    before = renderer_cpu(browser, kinds)
    gpu = set(renderers(browser, (b"--type=gpu-process",)))
    steps0, shown0, frames0, _ = browser.execute_script(count)
    start = time.monotonic()
    time.sleep(TURN_SECONDS)
    steps1, shown1, frames1, running = browser.execute_script(count)
    elapsed = time.monotonic() - start
    after = renderer_cpu(browser, kinds)
    if not running:
        raise page.Failure("the turntable stopped by itself")
    tick = os.sysconf("SC_CLK_TCK")
    gpu_ticks = sum(after[pid] - before.get(pid, 0) for pid in after if pid in gpu)
    ticks = sum(after[pid] - before.get(pid, 0) for pid in after if pid not in gpu)
    share = 100.0 * ticks / tick / elapsed
    print(f"turntable, {elapsed:.1f} s at one step a frame: {(shown1 - shown0) / elapsed:.1f} frames a second on "
          f"the canvas, {(steps1 - steps0) / elapsed:.1f} steps a second, the browser's animation frames "
          f"{(frames1 - frames0) / elapsed:.1f} a second")
    print(f"renderer CPU while turning: {share:.1f}% of a core ({ticks} ticks over {elapsed:.1f} s, "
          f"{len(after) - len(gpu)} renderer process(es)); GPU process {100.0 * gpu_ticks / tick / elapsed:.1f}%; "
          f"together {100.0 * (ticks + gpu_ticks) / tick / elapsed:.1f}%")
    page.type_key(browser, Keys.F9)
    return 100.0 * (ticks + gpu_ticks) / tick / elapsed


# The windows the turntable's cost is held to its floor in.
TURN_WINDOWS = [(760, 720), (1400, 1100)]


def turntable_against_floor(browser, url):
    """The turntable and its floor (floor.py's one putImageData of 640 x 480
    a frame) side by side, by turns in the same browser, ROUNDS times at each
    of TURN_WINDOWS: the turning page's CPU over the floor's."""
    for width, height in TURN_WINDOWS:
        browser.set_window_size(width, height)
        ratios = []
        for _ in range(ROUNDS):
            turned = turning(browser, url)
            renderer, gpu = floor.floor_page(browser, sys.modules[__name__], floor.PUT_WHOLE)
            ratios.append(turned / (renderer + gpu))
            print(f"  {width} x {height}: turning {turned:.1f}%, floor {renderer + gpu:.1f}%, "
                  f"{ratios[-1]:.2f} x")
        print(f"the turntable against its floor at {width} x {height}: {statistics.median(ratios):.2f} x "
              f"(median of {ROUNDS}; {min(ratios):.2f} to {max(ratios):.2f} x)")


CLIP_ROUNDS = 4
CLIP_SECONDS = 5


def cpu_over(browser, seconds):
    """The renderer's and the GPU process's CPU over `seconds`, in % of a core,
    and the frames the canvas showed a second."""
    kinds = (b"--type=renderer", b"--type=gpu-process")
    gpu = set(renderers(browser, (b"--type=gpu-process",)))
    before = renderer_cpu(browser, kinds)
    shown0 = browser.execute_script("return taluko.framesShown")
    start = time.monotonic()
    time.sleep(seconds)
    shown1 = browser.execute_script("return taluko.framesShown")
    elapsed = time.monotonic() - start
    after = renderer_cpu(browser, kinds)
    tick = os.sysconf("SC_CLK_TCK") * elapsed / 100.0
    return (sum(after[p] - before.get(p, 0) for p in after if p not in gpu) / tick,
            sum(after[p] - before.get(p, 0) for p in after if p in gpu) / tick, (shown1 - shown0) / elapsed)


def clip_cost(browser, url):
    """The turntable at one step a frame, in rounds of CLIP_SECONDS taken in
    turn without a clip and while one records (Record, then Stop after the
    round): the CPU of each, side by side, and the clip's bytes a second."""
    browser.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "deny"})
    browser.get(url + "?angle=45&turntable")
    page.wait_for_turntable(browser, "turned", lambda t: t["running"] and t["steps"] >= 10)
    time.sleep(1)
    plain, recording, rates = [], [], []
    for _ in range(CLIP_ROUNDS):
        plain.append(cpu_over(browser, CLIP_SECONDS))
        browser.find_element(page.By.ID, "record").click()
        page.poll(lambda: browser.execute_script("return taluko.clip.recording"), bool,
                  lambda _: "Record did not start a clip")
        recording.append(cpu_over(browser, CLIP_SECONDS))
        clip = browser.execute_script("return taluko.clip")
        rates.append(clip["bytes"] / max(1, clip["seconds"]))
        browser.find_element(page.By.ID, "record").click()
        page.poll(lambda: not browser.execute_script("return taluko.clip.recording"), bool,
                  lambda _: "Stop did not end the clip")
        time.sleep(0.5)

    def said(rounds):
        together = sorted(r + g for r, g, _ in rounds)
        return (f"{statistics.median(together):.1f}% ({together[0]:.1f} to {together[-1]:.1f}; renderer "
                f"{statistics.median(r for r, _, _ in rounds):.1f}%, GPU process "
                f"{statistics.median(g for _, g, _ in rounds):.1f}%), "
                f"{statistics.median(f for _, _, f in rounds):.1f} frames a second"), statistics.median(together)

    without, a = said(plain)
    within, b = said(recording)
    print(f"turntable without a clip: {without}; while a clip records: {within}; {b / a:.2f} x, "
          f"{CLIP_ROUNDS} rounds of {CLIP_SECONDS} s each, side by side")
    print(f"the clip of the turntable: {statistics.median(rates) / 1024:.1f} KiB a second "
          f"(median of {CLIP_ROUNDS} clips)")


def main():
    args = sys.argv[1:]
    views_only = bool(args) and args[0] == "--views"
    turntable_only = bool(args) and args[0] == "--turntable"
    clip_only = bool(args) and args[0] == "--clip"
    if views_only or turntable_only or clip_only:
        args = args[1:]
    runner, viewer_bench, build, data = (os.path.abspath(a) for a in args[:4])
    folder = os.path.join(build, "web")
    if not views_only:
        transferred_size(folder)
    work = tempfile.mkdtemp(prefix="taluko-bench-web-")
    server = browser = None
    try:
        server = subprocess.Popen([os.path.join(os.path.dirname(page.__file__), "..", "..", "..", "scripts",
                                                "web-serve"), "--port", "0", build], stdout=subprocess.PIPE, text=True)
        root_url = server.stdout.readline().split()[-1]
        url = root_url + "web/"
        browser = page.start_browser(os.path.join(work, "profile"))
        if clip_only:
            clip_cost(browser, url)
            return 0
        if turntable_only:
            turntable_against_floor(browser, url)
            return 0
        events = view_figures(runner, viewer_bench, data, work, browser, root_url)
        if views_only:
            return 0
        wire_size(browser, url)
        throttled_first_frame(os.path.join(work, "throttled-profile"), url)

        firsts = []
        for _ in range(LOADS):
            browser.get(url)
            page.wait_for_key_wait(browser, 1)
            firsts.append(browser.execute_script(
                "return performance.getEntriesByName('taluko-first-frame')[0].startTime"))
        print(f"first frame after navigation: median {statistics.median(firsts):.1f} ms "
              f"(min {min(firsts):.1f}, max {max(firsts):.1f}, {LOADS} loads)")

        browser.get(url + "?trace")
        page.wait_for_key_wait(browser, 1)
        # The renderer at the first key wait, after a second to settle.
        time.sleep(1)
        pids = renderers(browser)
        before = {pid: cpu_ticks(pid) for pid in pids}
        start = time.monotonic()
        time.sleep(IDLE_SECONDS)
        elapsed = time.monotonic() - start
        ticks = sum(cpu_ticks(pid) - before[pid] for pid in pids)
        share = 100.0 * ticks / os.sysconf("SC_CLK_TCK") / elapsed
        print(f"renderer CPU at a key wait: {share:.2f}% of a core ({ticks} ticks over {elapsed:.1f} s, "
              f"{len(pids)} renderer process(es))")

        # The fades, from the trace of the run of views above.
        for length, first, count, what in [(10000, 9, 55, "the panel's fade in"), (2500, 9, 79, "the scroll"),
                                           (20000, 9, 55, "the picture's fade in"),
                                           (10000, 73 + 8, 55, "the picture's fade out")]:
            steps = wait_intervals(events, length, first, count)
            # The step's period: the slope of the waits' start times over their
            # index, so one late step at either end does not move it.
            starts = [0]
            for step in steps:
                starts.append(starts[-1] + step)
            period = statistics.linear_regression(range(len(starts)), starts).slope
            print(f"{what}: {len(steps)} steady steps of {length} us, period {period:.0f} us "
                  f"({100 * (period - length) / length:+.2f}%), single steps {min(steps)} to {max(steps)} us")
        turning(browser, url)
        clip_cost(browser, url)
        floor.floors(browser, sys.modules[__name__])
        turntable_against_floor(browser, url)
        browser.quit()
        browser = None
        lighthouse(url, work)
    finally:
        if browser is not None:
            browser.quit()
        if server is not None:
            server.terminate()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except page.Failure as failure:
        print(f"measure.py: {failure}", file=sys.stderr)
        sys.exit(1)
