// The page around the demo: window.taluko, the canvas's size, the bar (full
// screen, snapshot, turntable, surface) and the waits the web host suspends
// the program in. Runs before the program (emcc --pre-js); the host calls into
// Module.talukoPage. Nothing here throws into the program: a surface file
// that cannot be read leaves 3D.DAT as it was and says so in the console.
(function () {
  'use strict';
  const tracing = new URLSearchParams(window.location.search).has('trace');

  window.taluko = {
    state: 'loading',
    status: null,
    keyWaits: 0,
    // Frames put on the canvas so far.
    framesShown: 0,
    // The turntable: whether it turns, its direction (1 or -1), display
    // frames a step (1..8) and the steps it typed so far.
    turntable: { running: false, direction: 1, framesPerStep: 1, steps: 0 },
    get trace() {
      if (!tracing || typeof Module._talukoTrace !== 'function' || !runtimeInitialized) return null;
      return UTF8ToString(Module._talukoTrace());
    },
  };

  // ---- Waits ---------------------------------------------------------------
  // A wait ends when its time is up or on input. Timers end it through a
  // message, so a run of short waits is not held to the browser's 4 ms floor
  // for nested timers.
  const channel = new MessageChannel();
  let afterTimer = null;
  let waker = null;
  channel.port1.onmessage = function () {
    const resume = afterTimer;
    afterTimer = null;
    if (resume) resume();
  };

  function wait(milliseconds) {
    return new Promise(function (resolve) {
      let timer = 0;
      let done = false;
      const finish = function () {
        if (done) return;
        done = true;
        clearTimeout(timer);
        if (waker === finish) waker = null;
        if (afterTimer === finish) afterTimer = null;
        resolve();
      };
      waker = finish;
      if (milliseconds === 0) {
        afterTimer = finish;
        channel.port2.postMessage(0);
      } else if (milliseconds > 0) {
        timer = setTimeout(function () {
          afterTimer = finish;
          channel.port2.postMessage(0);
        }, milliseconds);
      }
    });
  }

  function wake() {
    if (waker) waker();
  }

  // The turntable's pace: resolves 1 at the browser's next animation frame,
  // or 0 when input comes first.
  function frame() {
    return new Promise(function (resolve) {
      let id = 0;
      let done = false;
      const finish = function (shown) {
        if (done) return;
        done = true;
        cancelAnimationFrame(id);
        if (waker === woken) waker = null;
        resolve(shown ? 1 : 0);
      };
      const woken = function () { finish(false); };
      waker = woken;
      id = requestAnimationFrame(function () { finish(true); });
    });
  }

  // ---- The canvas ----------------------------------------------------------
  let canvas = null;
  let context = null;
  let framesShown = 0;

  function element(id) {
    return document.getElementById(id);
  }

  // The canvas's size in the stage (centred by its style), in whole device
  // pixels, as the host's viewport arithmetic places the picture
  // (talukoLayout, web_host.cpp): x, y, width, height, prescale, smoothing.
  function layout() {
    if (!canvas || typeof Module._talukoLayout !== 'function') return;
    const ratio = window.devicePixelRatio || 1;
    const bar = element('bar');
    const barHeight = document.fullscreenElement || !bar ? 0 : bar.offsetHeight;
    const width = Math.floor(window.innerWidth * ratio);
    const height = Math.floor(Math.max(1, window.innerHeight - barHeight) * ratio);
    const placed = new Int32Array(HEAPU8.buffer, Module._talukoLayout(width, height), 6);
    canvas.style.width = placed[2] / ratio + 'px';
    canvas.style.height = placed[3] / ratio + 'px';
  }

  // The frame the host keeps in its memory (RGBA, row by row): the canvas
  // takes rows `rows` from `firstRow` of it, the others are as it shows them.
  let shown = null;

  function putShown(firstRow, rows) {
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, shown.pixels, shown.width * shown.height * 4);
    context.putImageData(new ImageData(bytes, shown.width, shown.height), 0, 0, 0, firstRow, shown.width, rows);
  }

  function present(pixels, width, height, firstRow, rows, pointerShown) {
    if (!canvas) return;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      layout();
    }
    shown = { pixels: pixels, width: width, height: height };
    if (rows > 0) putShown(firstRow, rows);
    canvas.style.cursor = pointerShown ? 'default' : 'none';
    if (framesShown++ === 0) performance.mark('taluko-first-frame');
    window.taluko.framesShown = framesShown;
  }

  function setState(state, keyWaits) {
    window.taluko.state = state;
    window.taluko.keyWaits = keyWaits;
  }

  function setTurntable(running, direction, framesPerStep, steps) {
    window.taluko.turntable = { running: !!running, direction: direction, framesPerStep: framesPerStep, steps: steps };
    const button = element('turntable');
    if (button) button.setAttribute('aria-pressed', running ? 'true' : 'false');
  }

  function ended(status) {
    window.taluko.status = status;
    window.taluko.state = 'ended';
    if (canvas) canvas.style.cursor = 'default';
  }

  // ---- The bar -------------------------------------------------------------
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      const stage = element('stage');
      if (stage && stage.requestFullscreen) stage.requestFullscreen().catch(function () {});
    }
  }

  let snapshots = 0;
  function saveSnapshot() {
    if (!canvas) return;
    canvas.toBlob(function (blob) {
      if (!blob) return;
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = 'taluko-' + String(++snapshots).padStart(4, '0') + '.png';
      link.click();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
    }, 'image/png');
  }

  const kFolder = '/taluko';
  const kBundled = '/bundled';

  // The surface the next view reads: 3D.DAT in the program's folder, written
  // whole and then renamed into place.
  function useSurface(bytes) {
    FS.writeFile(kFolder + '/3D.DAT.new', bytes);
    FS.rename(kFolder + '/3D.DAT.new', kFolder + '/3D.DAT');
  }

  function useFile(file) {
    if (!file) return;
    file.arrayBuffer().then(function (buffer) {
      useSurface(new Uint8Array(buffer));
      const select = element('surface');
      if (select) {
        let option = select.querySelector('option[data-own]');
        if (!option) {
          option = document.createElement('option');
          option.dataset.own = '1';
          select.appendChild(option);
        }
        option.value = '';
        option.textContent = file.name;
        select.value = '';
      }
    }, function (error) {
      console.error('taluko: cannot read ' + file.name + ': ' + error);
    });
  }

  function fillSurfaces() {
    const select = element('surface');
    if (!select) return;
    const names = FS.readdir(kBundled).filter(function (n) { return n !== '.' && n !== '..'; });
    names.sort(function (a, b) {
      if (a === '3D.DAT') return -1;
      if (b === '3D.DAT') return 1;
      return a < b ? -1 : a > b ? 1 : 0;
    });
    for (const name of names) {
      const option = document.createElement('option');
      option.value = name;
      option.textContent = name;
      select.appendChild(option);
    }
    select.value = '3D.DAT';
  }

  function setUpPage() {
    canvas = element('screen');
    context = canvas.getContext('2d', { alpha: false });
    // A context the browser lost and gave back is blank: the whole frame again.
    canvas.addEventListener('contextrestored', function () {
      if (shown) putShown(0, shown.height);
    });
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
    layout();
    window.addEventListener('resize', layout);
    document.addEventListener('fullscreenchange', layout);
    canvas.addEventListener('dblclick', toggleFullscreen);
    canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });
    window.addEventListener('keydown', function (event) {
      if (event.altKey && event.key === 'Enter') {
        event.preventDefault();
        toggleFullscreen();
      }
    });
    element('fullscreen').addEventListener('click', function (event) {
      toggleFullscreen();
      event.currentTarget.blur();
    });
    element('snapshot').addEventListener('click', function (event) {
      saveSnapshot();
      event.currentTarget.blur();
    });
    element('turntable').addEventListener('click', function (event) {
      if (runtimeInitialized && window.taluko.state !== 'ended') Module._talukoTurntable();
      event.currentTarget.blur();
    });
    const select = element('surface');
    select.addEventListener('change', function () {
      if (select.value) useSurface(FS.readFile(kBundled + '/' + select.value));
      select.blur();
    });
    const input = element('surface-file');
    input.addEventListener('change', function () {
      useFile(input.files[0]);
      input.blur();
    });
    document.addEventListener('dragover', function (event) { event.preventDefault(); });
    document.addEventListener('drop', function (event) {
      event.preventDefault();
      if (event.dataTransfer && event.dataTransfer.files.length > 0) useFile(event.dataTransfer.files[0]);
    });
  }

  Module.talukoPage = {
    wait: wait,
    wake: wake,
    frame: frame,
    present: present,
    setState: setState,
    setTurntable: setTurntable,
    ended: ended,
    tracing: function () { return tracing; },
  };
  Module.preRun = (Module.preRun || []).concat(function () {
    setUpPage();
  });
  Module.onRuntimeInitialized = function () {
    layout();
    fillSurfaces();
  };
})();
