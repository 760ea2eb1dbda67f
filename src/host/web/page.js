// The page around the demo: window.taluko, the canvas's size, the bar (full
// screen, snapshot, turntable, surface, link, keys help), the line that says
// what the demo waits for, the on-screen keys, the live region, loading and
// its failures, and the waits the web host suspends the program in. Runs
// before the program (emcc --pre-js); the host calls into Module.talukoPage.
// Nothing here throws into the program: a surface file that cannot be read
// leaves the surface in use as it was and says so on the page.
(function () {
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
    // The text the screen shows at the last key wait (the live region's).
    text: '',
    get trace() {
      if (!tracing || typeof Module._talukoTrace !== 'function' || !runtimeInitialized) return null;
      return UTF8ToString(Module._talukoTrace());
    },
  };

  function element(id) {
    return document.getElementById(id);
  }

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

  // ---- Loading and its failures --------------------------------------------
  let loaded = false;
  let failed = false;

  function showProgress(done, total) {
    const progress = element('progress');
    if (!progress || loaded) return;
    if (total > 0) {
      progress.max = total;
      progress.value = done;
    }
  }

  function loadingDone() {
    if (loaded || failed) return;
    loaded = true;
    const overlay = element('overlay');
    if (overlay) overlay.hidden = true;
  }

  // The demo cannot start: the cause and the way out, in place of the picture.
  function fail(cause) {
    if (failed) return;
    failed = true;
    const overlay = element('overlay');
    if (!overlay) return;
    overlay.hidden = false;
    overlay.setAttribute('role', 'alert');
    overlay.textContent = '';
    const box = document.createElement('div');
    box.className = 'failure';
    const what = document.createElement('p');
    what.textContent = 'The demo could not start: ' + cause + '.';
    const way = document.createElement('p');
    if (window.location.protocol === 'file:') {
      way.textContent = 'A page opened from a file cannot load the demo\'s other files. Open taluko.html, ' +
        'the page with everything inside, or serve this folder with scripts/web and open its address.';
    } else {
      way.textContent = 'Reload the page to try again. The demo needs a browser with WebAssembly.';
    }
    box.appendChild(what);
    box.appendChild(way);
    overlay.appendChild(box);
    setGuide('');
  }

  // ---- The canvas ----------------------------------------------------------
  // #picture holds the display as it is, one canvas pixel a screen pixel
  // (snapshots and tests read it); #screen, the one shown, holds it as it
  // is where a whole multiple fills the room (its style scales it up
  // nearest-neighbour), and elsewhere nearest-neighbour at the next whole
  // multiple N up, which its style smooths down to where the picture goes
  // (sharp-bilinear).
  let canvas = null;
  let context = null;
  let picture = null;
  let pictureContext = null;
  let framesShown = 0;
  let prescale = 1;

  // Where the picture goes in a stage of width x height device pixels, as
  // the host's viewport arithmetic places it in its default mode
  // (talukoLayout, web_host.cpp): [x, y, width, height, prescale, smooth].
  function placement(width, height) {
    const placed = Module._talukoLayout(width, height, picture.width, picture.height);
    return Array.from(new Int32Array(HEAPU8.buffer, placed, 6));
  }

  function layout() {
    if (!canvas || !runtimeInitialized) return;
    const ratio = window.devicePixelRatio || 1;
    const stage = element('stage');
    const width = Math.floor(stage.clientWidth * ratio);
    const height = Math.floor(Math.max(1, stage.clientHeight) * ratio);
    const placed = placement(width, height);
    canvas.style.width = placed[2] / ratio + 'px';
    canvas.style.height = placed[3] / ratio + 'px';
    canvas.style.imageRendering = placed[5] ? 'auto' : 'pixelated';
    if (!canvas.classList.contains('placed')) {
      // Shown now: the picture takes the focus, unless the visitor gave it elsewhere.
      canvas.classList.add('placed');
      if (!document.activeElement || document.activeElement === document.body) canvas.focus({ preventScroll: true });
    }
    // A whole multiple is the style's own nearest-neighbour scaling of the
    // picture as it is: the canvas holds N times the picture only where it
    // is smoothed down from there.
    const n = placed[5] ? placed[4] : 1;
    if (n !== prescale || canvas.width !== picture.width * n || canvas.height !== picture.height * n) {
      prescale = n;
      canvas.width = picture.width * prescale;
      canvas.height = picture.height * prescale;
      context.imageSmoothingEnabled = false;
      scaleRows(0, picture.height);
    }
  }

  // Rows `rows` from `firstRow` of #picture onto #screen, N times as big.
  function scaleRows(firstRow, rows) {
    if (rows <= 0) return;
    context.drawImage(picture, 0, firstRow, picture.width, rows,
      0, firstRow * prescale, picture.width * prescale, rows * prescale);
  }

  // The frame the host keeps in its memory (RGBA, row by row): the canvas
  // takes rows `rows` from `firstRow` of it, the others are as it shows them.
  let shown = null;

  function putShown(firstRow, rows) {
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, shown.pixels, shown.width * shown.height * 4);
    pictureContext.putImageData(new ImageData(bytes, shown.width, shown.height), 0, 0, 0, firstRow, shown.width, rows);
    scaleRows(firstRow, rows);
  }

  function present(pixels, width, height, firstRow, rows, pointerShown) {
    if (!canvas) return;
    if (picture.width !== width || picture.height !== height) {
      picture.width = width;
      picture.height = height;
      layout();
    }
    shown = { pixels: pixels, width: width, height: height };
    if (rows > 0) putShown(firstRow, rows);
    const cursor = pointerShown ? 'default' : 'none';
    if (canvas.style.cursor !== cursor) canvas.style.cursor = cursor;
    if (framesShown++ === 0) {
      performance.mark('taluko-first-frame');
      loadingDone();
    }
    window.taluko.framesShown = framesShown;
  }

  // ---- What the demo waits for ---------------------------------------------
  const kGuides = {
    'any-key': 'Press any key (or tap)',
    'prompt': 'Type an angle in tens of degrees, then Enter; 0 ends',
    'view': 'Any key goes back to the prompt; F9 or Turntable turns it',
    'error-key': 'The demo met an error. Press any key (or tap)',
  };
  // What the program printed on its standard error last (its run-time error).
  let lastError = '';
  // The last wait, and the one before it that differs: a view is drawn
  // after the prompt.
  let waitLast = '';
  let waitBefore = '';

  function setGuide(text) {
    const guide = element('guide');
    if (guide && guide.textContent !== text) guide.textContent = text;
  }

  function setNotice(text) {
    const notice = element('notice');
    if (notice) notice.textContent = text;
  }

  let usedTouch = false;

  // The on-screen keys: shown at the prompt (the style gives them room on
  // touch screens, and once the page was touched).
  function showKeypad() {
    const keypad = element('keypad');
    if (!keypad) return;
    const t = window.taluko;
    const idle = !(t.state === 'waiting' && t.wait === 'prompt') || failed;
    if (keypad.classList.contains('idle') !== idle) keypad.classList.toggle('idle', idle);
  }

  // Sets an attribute only when it changes: the host tells the page of every
  // step while the turntable turns, and a write costs the browser a restyle.
  function setAttribute(node, name, value) {
    if (node.getAttribute(name) !== value) node.setAttribute(name, value);
  }

  function showTurntableButton() {
    const button = element('turntable');
    if (!button) return;
    const t = window.taluko;
    const live = t.turntable.running || (t.state === 'waiting' && t.wait === 'view');
    setAttribute(button, 'aria-disabled', live ? 'false' : 'true');
    setAttribute(button, 'title', live ? 'Turn the surface (F9; Left and Right turn it the other way, Up and Down set the speed)'
      : 'The turntable turns a view: it works once a surface is shown');
  }

  function showWait() {
    const t = window.taluko;
    if (t.turntable.running) {
      setGuide('The turntable turns: Left and Right its direction, Up and Down its speed; F9 or Turntable stops it');
    } else if (t.state === 'waiting') {
      setGuide(kGuides[t.wait] || '');
    }
    showKeypad();
    showTurntableButton();
    if (t.state === 'waiting') speak();
    if (t.state === 'waiting' && t.wait !== 'view' && noticeAtView) {
      noticeAtView = false;
      setNotice('');
    }
  }

  function setState(state, keyWaits, kind) {
    const t = window.taluko;
    if (state === 'waiting' && kind !== waitLast) {
      waitBefore = waitLast;
      waitLast = kind;
    }
    t.state = state;
    t.keyWaits = keyWaits;
    t.wait = state === 'waiting' ? kind : '';
    showWait();
  }

  // The live region speaks what the screen prints as text (the prompt, the
  // wait messages, the banner) and, where the screen draws its text as
  // pictures (the panels), the line under it.
  function setText(text) {
    window.taluko.text = text;
    speak();
  }

  function speak() {
    const live = element('live');
    const guide = element('guide');
    if (!live) return;
    const text = window.taluko.text || (guide ? guide.textContent : '');
    if (live.textContent !== text) live.textContent = text;
  }

  function setTurntable(running, direction, framesPerStep, steps) {
    window.taluko.turntable = { running: !!running, direction: direction, framesPerStep: framesPerStep, steps: steps };
    const button = element('turntable');
    if (button) setAttribute(button, 'aria-pressed', running ? 'true' : 'false');
    showWait();
  }

  function ended(status) {
    const t = window.taluko;
    t.status = status;
    t.state = 'ended';
    t.wait = 'ended';
    if (canvas) canvas.style.cursor = 'default';
    if (status === 0) {
      setGuide('The demo has ended. Run it again with the button, Enter, Space or a tap.');
    } else {
      let what = lastError.replace(/^[^:]*: /, '') || 'a run-time error';
      const name = surfaceName();
      if (waitBefore === 'prompt' && !/: /.test(what)) {
        what += ', reading the surface ' + name + (name === '3D.DAT' ? '' : ' (as 3D.DAT)');
      }
      setGuide('The demo stopped with an error: ' + what + '. Run it again with the button, Enter, Space or a tap.');
    }
    const again = element('again');
    if (again) again.hidden = false;
    speak();
    showKeypad();
    showTurntableButton();
  }

  function runAgain() {
    const t = window.taluko;
    if (t.state !== 'ended' || typeof Module._talukoRunAgain !== 'function') return;
    t.status = null;
    t.state = 'running';
    t.wait = '';
    t.keyWaits = 0;
    t.runs += 1;
    lastError = '';
    waitLast = '';
    waitBefore = '';
    const again = element('again');
    if (again) again.hidden = true;
    setGuide('');
    setNotice('');
    if (canvas) canvas.focus();
    Module._talukoRunAgain();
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
    if (!picture) return;
    picture.toBlob(function (blob) {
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
  const kLargest = 1 << 20;
  // The user's own surfaces by their list value ("own:N"): name and bytes.
  const ownFiles = new Map();
  let ownCount = 0;
  let noticeAtView = false;

  // The surface the next view reads: 3D.DAT in the program's folder, written
  // whole and then renamed into place.
  function useSurface(bytes) {
    FS.writeFile(kFolder + '/3D.DAT.new', bytes);
    FS.rename(kFolder + '/3D.DAT.new', kFolder + '/3D.DAT');
  }

  function surfaceName() {
    const select = element('surface');
    const option = select && select.options[select.selectedIndex];
    return option ? (option.dataset.name || option.value) : '3D.DAT';
  }

  // After a surface was chosen: a view shown now keeps the one it drew.
  function surfaceTaken(name) {
    const t = window.taluko;
    if (t.state === 'waiting' && t.wait === 'view') {
      setNotice(name + ' shows from the next view on.');
      noticeAtView = true;
    } else {
      setNotice(name + ' is the surface of the next view.');
    }
  }

  // Why `bytes` could not be a surface ("" when they could), by the
  // viewer's own reading of its numbers.
  function surfaceFault(bytes) {
    if (bytes.length > kLargest) return 'is larger than 1 MB (a surface is a few KB)';
    const room = Module._talukoRoom(bytes.length);
    HEAPU8.set(bytes, room);
    return UTF8ToString(Module._talukoSurfaceFault(room, bytes.length));
  }

  function refuse(name, fault) {
    setNotice(name + ' ' + fault + ': it is not a surface, and ' + surfaceName() + ' stays in use.');
  }

  function useFile(file) {
    if (!file) return;
    if (!runtimeInitialized) {
      setNotice('Wait until the demo has loaded, then give ' + file.name + ' again.');
      return;
    }
    if (file.size > kLargest) {
      refuse(file.name, 'is larger than 1 MB (a surface is a few KB)');
      return;
    }
    file.arrayBuffer().then(function (buffer) {
      const bytes = new Uint8Array(buffer);
      const fault = surfaceFault(bytes);
      if (fault) {
        refuse(file.name, fault);
        return;
      }
      useSurface(bytes);
      const select = element('surface');
      if (select) {
        const group = element('own-surfaces') || (function () {
          const g = document.createElement('optgroup');
          g.id = 'own-surfaces';
          g.label = 'Your files';
          select.appendChild(g);
          return g;
        })();
        const value = 'own:' + ++ownCount;
        ownFiles.set(value, { name: file.name, bytes: bytes });
        const option = document.createElement('option');
        option.value = value;
        option.dataset.name = file.name;
        option.dataset.own = '1';
        option.textContent = file.name + ' (yours)';
        group.appendChild(option);
        select.value = value;
      }
      surfaceTaken(file.name);
    }, function (error) {
      setNotice('Cannot read ' + file.name + ': ' + error.message + '; ' + surfaceName() + ' stays in use.');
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
    const group = document.createElement('optgroup');
    group.label = 'Bundled';
    for (const name of names) {
      const option = document.createElement('option');
      option.value = name;
      option.textContent = name;
      group.appendChild(option);
    }
    select.appendChild(group);
    select.value = '3D.DAT';
  }

  // ---- A link to a view ----------------------------------------------------
  // ?surface=NAME&angle=A[&turntable]: the host types the keys up to the view.
  function linkAngle() {
    const angle = search.get('angle');
    if (angle === null || !/^-?[0-9]{1,4}$/.test(angle) || Number(angle) === 0) return null;
    return Number(angle);
  }

  function takeLinkSurface() {
    const name = search.get('surface');
    if (name === null) return;
    const select = element('surface');
    const known = name !== '' && Array.prototype.some.call(select.options, function (o) { return o.value === name; });
    if (!known) {
      setNotice('The link names no bundled surface ' + JSON.stringify(name) + '; 3D.DAT is shown.');
      return;
    }
    select.value = name;
    useSurface(FS.readFile(kBundled + '/' + name));
  }

  function copyLink() {
    const angle = runtimeInitialized ? Module._talukoAngle() : 0;
    const url = new URL(window.location.href);
    url.search = '';
    const select = element('surface');
    const own = select && select.options[select.selectedIndex] && select.options[select.selectedIndex].dataset.own;
    if (!own) url.searchParams.set('surface', surfaceName());
    if (angle !== 0) url.searchParams.set('angle', String(angle));
    if (window.taluko.turntable.running) url.searchParams.set('turntable', '');
    const address = url.toString().replace(/turntable=$/, 'turntable');
    const what = (own ? 'A file of your own cannot be in a link; this one gives the angle. ' : '') +
      (angle === 0 ? 'No view yet: the link opens at the start. ' : '');
    const say = function (copied) {
      setNotice(what + (copied ? 'Link copied: ' : 'Copy this link: ') + address);
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(address).then(function () { say(true); }, function () { say(false); });
    } else {
      say(false);
    }
  }

  // ---- Keys ----------------------------------------------------------------
  // The demo takes keys while the picture (or nothing) has the focus; Tab
  // always moves the focus, and keys on the bar's controls stay theirs but
  // for the function keys (F9 turns the turntable wherever the focus is).
  function filterKeys(event) {
    if (event.altKey && event.key === 'Enter') {
      event.preventDefault();
      event.stopImmediatePropagation();
      toggleFullscreen();
      return;
    }
    const target = event.target;
    const onPicture = target === canvas || target === document.body || target === document.documentElement;
    if (event.key === 'Tab' || (!onPicture && !/^F[0-9]+$/.test(event.key))) {
      event.stopImmediatePropagation();
      return;
    }
    if (window.taluko.state === 'ended' && (event.key === 'Enter' || event.key === ' ') &&
        !event.altKey && !event.ctrlKey && !event.metaKey) {
      event.preventDefault();
      event.stopImmediatePropagation();
      runAgain();
    }
  }

  function setUpPage() {
    canvas = element('screen');
    context = canvas.getContext('2d', { alpha: false });
    picture = element('picture');
    pictureContext = picture.getContext('2d', { alpha: false });
    // A context the browser lost and gave back is blank: the whole frame again.
    for (const c of [canvas, picture]) {
      c.addEventListener('contextrestored', function () {
        context.imageSmoothingEnabled = false;
        if (shown) putShown(0, shown.height);
      });
    }
    pictureContext.fillStyle = '#000';
    pictureContext.fillRect(0, 0, picture.width, picture.height);
    layout();
    window.addEventListener('resize', layout);
    if (window.ResizeObserver) new ResizeObserver(layout).observe(element('stage'));
    document.addEventListener('fullscreenchange', layout);
    window.addEventListener('keydown', filterKeys, true);
    let lastPointer = 'mouse';
    canvas.addEventListener('pointerdown', function (event) {
      lastPointer = event.pointerType;
      if (event.pointerType === 'touch' && !usedTouch) {
        usedTouch = true;
        document.body.classList.add('touched');
      }
    });
    canvas.addEventListener('click', function () {
      if (window.taluko.state === 'ended') runAgain();
      else if (runtimeInitialized) Module._talukoTap();
    });
    canvas.addEventListener('dblclick', function () {
      if (lastPointer !== 'touch') toggleFullscreen();
    });
    canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });
    // A button clicked by mouse or touch gives the focus back to the picture,
    // so the keys go on reaching the demo; one worked by the keyboard keeps it.
    for (const control of document.querySelectorAll('#bar button, #again')) {
      control.addEventListener('click', function (event) {
        if (event.detail > 0 && canvas) canvas.focus({ preventScroll: true });
      });
    }
    // The same for the surface list and the file chooser, by the last input.
    let byPointer = false;
    document.addEventListener('pointerdown', function () { byPointer = true; }, true);
    document.addEventListener('keydown', function () { byPointer = false; }, true);
    const backToPicture = function () {
      if (byPointer && canvas) canvas.focus({ preventScroll: true });
    };
    element('fullscreen').addEventListener('click', toggleFullscreen);
    element('snapshot').addEventListener('click', saveSnapshot);
    element('turntable').addEventListener('click', function () {
      const t = window.taluko;
      if (!runtimeInitialized || t.state === 'ended') return;
      if (!t.turntable.running && !(t.state === 'waiting' && t.wait === 'view')) {
        setNotice('The turntable turns a view: type an angle and Enter first.');
        return;
      }
      Module._talukoTurntable();
    });
    element('link').addEventListener('click', copyLink);
    element('again').addEventListener('click', runAgain);
    for (const key of element('keypad').querySelectorAll('button')) {
      // The keys leave the focus where it was (the picture).
      key.addEventListener('pointerdown', function (event) { event.preventDefault(); });
      key.addEventListener('click', function () {
        if (!runtimeInitialized) return;
        const name = key.dataset.key;
        Module._talukoKey(name === 'Backspace' ? 8 : name === 'Enter' ? 13 : name.charCodeAt(0));
      });
    }
    const select = element('surface');
    select.addEventListener('change', function () {
      const own = ownFiles.get(select.value);
      if (own) useSurface(own.bytes);
      else if (select.value) useSurface(FS.readFile(kBundled + '/' + select.value));
      surfaceTaken(surfaceName());
      backToPicture();
    });
    const input = element('surface-file');
    input.addEventListener('change', function () {
      useFile(input.files[0]);
      input.value = '';
      backToPicture();
    });
    // A file dragged over the page: where it goes.
    const drop = element('drop');
    let dragDepth = 0;
    const carriesFiles = function (event) {
      return event.dataTransfer && Array.prototype.indexOf.call(event.dataTransfer.types, 'Files') >= 0;
    };
    document.addEventListener('dragenter', function (event) {
      if (!carriesFiles(event)) return;
      dragDepth++;
      drop.hidden = false;
    });
    document.addEventListener('dragleave', function () {
      if (dragDepth > 0 && --dragDepth === 0) drop.hidden = true;
    });
    document.addEventListener('dragover', function (event) { event.preventDefault(); });
    document.addEventListener('drop', function (event) {
      event.preventDefault();
      dragDepth = 0;
      drop.hidden = true;
      if (event.dataTransfer && event.dataTransfer.files.length > 0) useFile(event.dataTransfer.files[0]);
    });
    showKeypad();
  }

  Module.talukoPage = {
    wait: wait,
    wake: wake,
    frame: frame,
    present: present,
    setState: setState,
    setText: setText,
    setTurntable: setTurntable,
    ended: ended,
    linkAngle: linkAngle,
    linkTurntable: function () { return search.has('turntable'); },
    tracing: function () { return tracing; },
  };
  Module.printErr = function (text) {
    lastError = text;
    console.warn(text);
  };
  Module.setStatus = function (text) {
    const match = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
    if (match) showProgress(Number(match[1]), Number(match[2]));
  };
  Module.onAbort = function (what) {
    fail(String(what || 'it was stopped').replace(/^abort\(|\)[^)]*$/g, '').replace(/\. Build with.*$/, ''));
  };
  window.addEventListener('error', function (event) {
    if (!loaded) fail(event.message || 'a file did not load');
  });
  window.addEventListener('unhandledrejection', function (event) {
    if (!loaded) fail(String(event.reason && event.reason.message || event.reason || 'a file did not load'));
  });
  Module.preRun = (Module.preRun || []).concat(function () {
    setUpPage();
  });
  Module.onRuntimeInitialized = function () {
    layout();
    fillSurfaces();
    takeLinkSurface();
  };
  if ('serviceWorker' in navigator && /^https?:$/.test(window.location.protocol) && !tracing &&
      !/taluko\.html$/.test(window.location.pathname)) {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js').catch(function () {});
    });
  }
})();
