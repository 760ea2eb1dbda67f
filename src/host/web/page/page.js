// The page around the demo: window.taluko, which the page's scripts and
// tests read; the waits the web host suspends the program in; the host's
// calls into the page (Module.talukoPage); and the set-up of the page's
// parts: loading.js (in the page itself), layout.js, guidance.js, input.js,
// files.js, clip.js, embed.js and offline.js. Runs before the program (emcc --pre-js, after
// the parts).
var TalukoPage = typeof TalukoPage === 'object' ? TalukoPage : {};
(function (page) {
  'use strict';
  const search = new URLSearchParams(window.location.search);
  const tracing = search.has('trace');

  window.taluko = {
    state: 'loading',
    status: null,
    keyWaits: 0,
    // What the program waits for (the host kit's waitingName): "any-key",
    // "prompt", "view", "error-key"; "" while it runs; "ended" after the end.
    wait: '',
    // Runs started so far (Run again adds one).
    runs: 1,
    // Frames put on the canvas so far.
    framesShown: 0,
    // The turntable: whether it turns, its direction (1 or -1), display
    // frames a step (1..8) and the steps it typed so far.
    turntable: { running: false, direction: 1, framesPerStep: 1, steps: 0 },
    // The text the screen shows at the last key wait.
    text: '',
    // For the live region, from the host's wait state: the stages of this
    // wait met in this run (1: the first), the prompt's entry as typed so
    // far, and the angle of the view shown (null: none yet).
    shown: 0,
    entry: '',
    angle: null,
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

  // ---- The host's calls ----------------------------------------------------
  function show() {
    page.guidance.show();
    page.input.showKeys();
    page.files.waitChanged();
    page.embed.aim();
  }

  // The last wait, and the one before it that differs: a run-time error
  // met reading the surface comes after the prompt.
  let waitLast = '';
  let waitBefore = '';

  // The stages met of each wait this run: a prompt is one stage however
  // many keys it takes; every other key wait is one.
  let stagesMet = {};

  function setState(state, keyWaits, kind, entry, hasAngle, angle) {
    const t = window.taluko;
    if (state === 'waiting' && (kind !== waitLast || (kind !== 'prompt' && keyWaits !== t.keyWaits))) {
      stagesMet[kind] = (stagesMet[kind] || 0) + 1;
      t.shown = stagesMet[kind];
    }
    if (state === 'waiting' && kind !== waitLast) {
      waitBefore = waitLast;
      waitLast = kind;
    }
    t.state = state;
    t.keyWaits = keyWaits;
    t.wait = state === 'waiting' ? kind : '';
    t.entry = entry || '';
    t.angle = hasAngle ? angle : null;
    show();
  }

  function setText(text) {
    window.taluko.text = text;
  }

  // The page shows no step's count: a step alone (one an animation frame
  // while it turns) leaves the page's words and controls as they are.
  function setTurntable(running, direction, framesPerStep, steps) {
    const was = window.taluko.turntable;
    window.taluko.turntable = { running: !!running, direction: direction, framesPerStep: framesPerStep, steps: steps };
    if (was.running !== !!running || was.direction !== direction || was.framesPerStep !== framesPerStep) show();
  }

  function ended(status) {
    const t = window.taluko;
    t.status = status;
    t.state = 'ended';
    t.wait = 'ended';
    const canvas = page.layout.canvas();
    if (canvas) canvas.style.cursor = 'default';
    page.guidance.showEnd({
      status: status, error: UTF8ToString(Module._talukoErrorText()), surface: page.files.surfaceName(),
      afterPrompt: waitBefore === 'prompt',
    });
    document.getElementById('again').hidden = false;
    show();
  }

  // After the end: the demo from its start, as a fresh page runs it.
  page.runAgain = function () {
    const t = window.taluko;
    if (t.state !== 'ended' || typeof Module._talukoRunAgain !== 'function') return;
    t.status = null;
    t.state = 'running';
    t.wait = '';
    t.keyWaits = 0;
    t.runs += 1;
    waitLast = '';
    waitBefore = '';
    stagesMet = {};
    t.shown = 0;
    t.entry = '';
    t.angle = null;
    document.getElementById('again').hidden = true;
    page.guidance.setGuide('');
    page.files.clearNotices();
    const canvas = page.layout.canvas();
    if (canvas) canvas.focus();
    Module._talukoRunAgain();
  };

  Module.talukoPage = {
    wait: wait,
    wake: wake,
    frame: frame,
    present: page.layout.present,
    setState: setState,
    setText: setText,
    setTurntable: setTurntable,
    ended: ended,
    savedClip: page.clip.saved,
    linkAngle: page.files.linkAngle,
    linkTurntable: page.files.linkTurntable,
    tracing: function () { return tracing; },
  };

  // ---- Loading ---------------------------------------------------------------
  // This script is index.js: it has arrived. The .wasm is fetched here, its
  // bytes counted as they come (and its failure named); the .data's loader
  // tells its own through setStatus.
  const loading = page.loading;
  const script = document.currentScript && document.currentScript.src;
  if (script) {
    const name = loading.baseName(script);
    loading.count(name, loading.sizeOf(name));
    const wasm = name.replace(/\.js$/, '.wasm');
    const data = name.replace(/\.js$/, '.data');
    Module.instantiateWasm = function (imports, receive) {
      fetch(new URL(wasm, script)).then(function (response) {
        if (!response.ok) throw new Error(wasm + ' did not load (' + response.status + ' ' + response.statusText + ')');
        let bytes = 0;
        const reader = response.body.getReader();
        const counted = new ReadableStream({
          pull: function (controller) {
            return reader.read().then(function (part) {
              if (part.done) {
                controller.close();
                return;
              }
              bytes += part.value.length;
              loading.count(wasm, bytes);
              controller.enqueue(part.value);
            });
          },
        });
        return WebAssembly.instantiateStreaming(new Response(counted, { headers: { 'Content-Type': 'application/wasm' } }),
          imports);
      }).then(function (made) {
        receive(made.instance, made.module);
      }, function (error) {
        loading.fail(loading.causeOf(error && error.message, [wasm]));
      });
      return {};
    };
    Module.setStatus = function (text) {
      const match = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
      if (match && Number(match[2]) > 0) {
        loading.count(data, Math.round(loading.sizeOf(data) * Number(match[1]) / Number(match[2])));
      }
    };
  }
  Module.printErr = function (text) {
    console.warn(text);
  };
  Module.onAbort = function (what) {
    loading.fail(String(what || 'it was stopped').replace(/^abort\(|\)[^)]*$/g, '').replace(/\. Build with.*$/, ''));
  };
  page.onFailure = function () {
    page.guidance.setGuide('');
    page.input.showKeys();
  };
  Module.preRun = (Module.preRun || []).concat(function () {
    page.layout.setUp();
    page.input.setUp();
    page.files.setUp();
    page.clip.setUp();
    page.embed.setUp();
    show();
  });
  Module.onRuntimeInitialized = function () {
    page.layout.place();
    page.files.fillSurfaces();
    page.files.takeLink();
  };
  page.offline.setUp(tracing);
})(TalukoPage);
