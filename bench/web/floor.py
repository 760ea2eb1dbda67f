#!/usr/bin/python3
"""The floor under the turntable's CPU figure: what the browser's renderer
and GPU process cost at 60 frames a second on pages that do next to nothing,
measured as measure.py measures the turning page (the same browser, window
and /proc ticks). The pages: an animation frame loop that draws nothing; a
640 x 480 2D canvas put whole each frame (putImageData), shown 1:1; the
page's own way at the 1400 x 1100 window, the picture at its 1077 x 808
device pixels in strips of 32 rows, a rectangle of 420 x 124 (a view's
change) put into the strips it reaches, shown 1:1; and a WebGL canvas
taking a 640 x 480 one-byte texture each frame, coloured through a 16-entry
palette texture in its shader, shown 1:1.

Usage: floor.py (or measure.py, after the turntable). Prints one line a page.
"""
import base64
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "host", "web"))
import browser_test as page  # noqa: E402

SECONDS = 10

# Every frame changes every 97th pixel, so no frame is the one before.
PAGES = [
    ("an animation frame loop that draws nothing", "", """
        function frame() { requestAnimationFrame(frame); }"""),
    ("a 640 x 480 2D canvas put whole each frame, shown 1:1", """
        <canvas id="c" width="640" height="480"></canvas>""", """
        const c = document.getElementById('c').getContext('2d', { alpha: false });
        const image = new ImageData(640, 480);
        const words = new Uint32Array(image.data.buffer);
        let n = 0;
        function frame() {
          n++;
          for (let i = 0; i < words.length; i += 97) words[i] = 0xff000000 | (n * 2654435761 + i);
          c.putImageData(image, 0, 0);
          requestAnimationFrame(frame);
        }"""),
    ("the page's way: a 420 x 124 rectangle put into the 32-row strips of 1077 x 808 it reaches, shown 1:1",
     "".join(f'<canvas id="s{i}" width="1077" height="{min(32, 808 - 32 * i)}" style="display: block"></canvas>'
             for i in range(26)), """
        const strips = [];
        for (let i = 0; i < 26; i++) strips.push(document.getElementById('s' + i).getContext('2d', { alpha: false }));
        const image = new ImageData(1077, 808);
        const words = new Uint32Array(image.data.buffer);
        let n = 0;
        function frame() {
          n++;
          for (let i = 0; i < words.length; i += 97) words[i] = 0xff000000 | (n * 2654435761 + i);
          for (let i = 0; i < 26; i++) {
            const top = 32 * i, first = Math.max(90, top), end = Math.min(214, top + 32);
            if (first < end) strips[i].putImageData(image, 0, -top, 111, first, 420, end - first);
          }
          requestAnimationFrame(frame);
        }"""),
    ("WebGL: a 640 x 480 one-byte texture each frame, the palette in the shader, shown 1:1", """
        <canvas id="c" width="640" height="480"></canvas>""", """
        const gl = document.getElementById('c').getContext('webgl', { alpha: false, antialias: false });
        const info = gl.getExtension('WEBGL_debug_renderer_info');
        document.title = gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER);
        const shader = function (kind, text) {
          const s = gl.createShader(kind);
          gl.shaderSource(s, text);
          gl.compileShader(s);
          return s;
        };
        const program = gl.createProgram();
        gl.attachShader(program, shader(gl.VERTEX_SHADER, 'attribute vec2 p; varying vec2 t; ' +
          'void main() { t = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5); gl_Position = vec4(p, 0.0, 1.0); }'));
        gl.attachShader(program, shader(gl.FRAGMENT_SHADER, 'precision mediump float; varying vec2 t; ' +
          'uniform sampler2D attributes; uniform sampler2D palette; void main() { ' +
          'float a = texture2D(attributes, t).r * 255.0; ' +
          'gl_FragColor = texture2D(palette, vec2((a + 0.5) / 16.0, 0.5)); }'));
        gl.linkProgram(program);
        gl.useProgram(program);
        gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
        gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
        gl.enableVertexAttribArray(0);
        gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
        const texture = function (unit, format, width, height, bytes) {
          gl.activeTexture(gl.TEXTURE0 + unit);
          gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
          for (const [name, value] of [[gl.TEXTURE_MIN_FILTER, gl.NEAREST], [gl.TEXTURE_MAG_FILTER, gl.NEAREST],
                                       [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE], [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE]]) {
            gl.texParameteri(gl.TEXTURE_2D, name, value);
          }
          gl.texImage2D(gl.TEXTURE_2D, 0, format, width, height, 0, format, gl.UNSIGNED_BYTE, bytes);
        };
        gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
        const colours = new Uint8Array(64).map(function (_, i) { return i * 4; });
        texture(1, gl.RGBA, 16, 1, colours);
        gl.uniform1i(gl.getUniformLocation(program, 'palette'), 1);
        const attributes = new Uint8Array(640 * 480);
        texture(0, gl.LUMINANCE, 640, 480, attributes);
        gl.uniform1i(gl.getUniformLocation(program, 'attributes'), 0);
        let n = 0;
        function frame() {
          n++;
          for (let i = 0; i < attributes.length; i += 97) attributes[i] = (n + i) & 15;
          gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 640, 480, gl.LUMINANCE, gl.UNSIGNED_BYTE, attributes);
          gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
          requestAnimationFrame(frame);
        }"""),
]


def cpu_share(browser, seconds, measure):
    """The renderer's and the GPU process's CPU over `seconds`, in % of a
    core, by measure.py's own counting of their /proc ticks."""
    kinds = (b"--type=renderer", b"--type=gpu-process")
    gpu = set(measure.renderers(browser, (b"--type=gpu-process",)))
    before = measure.renderer_cpu(browser, kinds)
    start = time.monotonic()
    time.sleep(seconds)
    after = measure.renderer_cpu(browser, kinds)
    elapsed = time.monotonic() - start
    tick = os.sysconf("SC_CLK_TCK")
    gpu_ticks = sum(after[pid] - before.get(pid, 0) for pid in after if pid in gpu)
    ticks = sum(after[pid] - before.get(pid, 0) for pid in after if pid not in gpu)
    return 100.0 * ticks / tick / elapsed, 100.0 * gpu_ticks / tick / elapsed


def floor_page(browser, measure, number):
    """PAGES[number] in `browser`, measured by `measure` (measure.py): the
    renderer's and the GPU process's CPU, in % of a core."""
    _, body, script = PAGES[number]
    html = ('<!doctype html><html><head><title>-</title></head><body style="margin: 0; background: #000">' +
            body + "<script>" + script + "\nrequestAnimationFrame(frame);</script></body></html>")
    browser.get("data:text/html;base64," + base64.b64encode(html.encode()).decode())
    time.sleep(1.5)
    return cpu_share(browser, SECONDS, measure)


# The floor the turntable is held to: one putImageData of 640 x 480 a frame.
PUT_WHOLE = 1


def floors(browser, measure):
    """Each page in turn in `browser`, measured by `measure` (measure.py)."""
    for number, (what, _, _) in enumerate(PAGES):
        renderer, gpu = floor_page(browser, measure, number)
        title = browser.title
        where = f" ({title})" if title != "-" else ""
        print(f"floor, {what}{where}: renderer {renderer:.1f}%, GPU process {gpu:.1f}%, "
              f"together {renderer + gpu:.1f}% of a core")


def main():
    import measure  # noqa: E402  (imports this file too, as floor)
    work = tempfile.mkdtemp(prefix="taluko-bench-floor-")
    browser = page.start_browser(os.path.join(work, "profile"))
    try:
        floors(browser, measure)
    finally:
        browser.quit()
    return 0


if __name__ == "__main__":
    sys.exit(main())
