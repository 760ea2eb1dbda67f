// Loading: the progress bar over every file the page loads, and a file that
// fails named on the page with the way out. The build puts this script into
// the page itself, before index.js, so that it can say when index.js fails;
// the build also gives the bar the files and their sizes
// (<progress data-files="index.js 130948 index.wasm 363471 ...">). The
// other scripts of the page (in index.js) count the bytes as they arrive.
var TalukoPage = typeof TalukoPage === 'object' ? TalukoPage : {};
(function (page) {
  'use strict';

  // "NAME SIZE NAME SIZE ..." as [{name, size}]; pairs that are no name and
  // size are left out.
  function parseFiles(text) {
    const words = String(text || '').trim().split(/\s+/);
    const files = [];
    for (let i = 0; i + 1 < words.length; i += 2) {
      const size = Number(words[i + 1]);
      if (words[i] && Number.isInteger(size) && size > 0) files.push({ name: words[i], size: size });
    }
    return files;
  }

  // The bar's value and maximum: each file's bytes so far (`loaded`, by
  // name), never past its size, over all the files' sizes.
  function progressOf(files, loaded) {
    let done = 0;
    let total = 0;
    for (const file of files) {
      total += file.size;
      done += Math.min(file.size, Math.max(0, loaded[file.name] || 0));
    }
    return { done: done, total: total };
  }

  // The last part of an address's path: "index.wasm" for
  // "http://host/demo/index.wasm?x".
  function baseName(address) {
    return String(address || '').split(/[?#]/)[0].split('/').pop();
  }

  // Why the demo cannot start, for the page: the file that did not load when
  // `message` names one of `names` (as the loaders say it: "NetworkError for:
  // index.data", "Not Found : http://host/index.data"), else the message.
  function causeOf(message, names) {
    const text = String(message || '').replace(/^Uncaught (\w*Error: )?/, '');
    for (const name of names) {
      if (new RegExp('(^|[/ ])' + name.replace(/\./g, '\\.') + '($|[?# ])').test(text)) return name + ' did not load';
    }
    return text || 'a file did not load';
  }

  // What the visitor can do, by how the page was opened.
  function wayOut(protocol) {
    if (protocol === 'file:') {
      return 'A page opened from a file cannot load the demo\'s other files. Open taluko.html, ' +
        'the page with everything inside, or serve this folder with scripts/web and open its address.';
    }
    return 'Reload the page to try again. The demo needs a browser with WebAssembly.';
  }

  // ---- On the page -----------------------------------------------------------
  let files = [];
  const loaded = {};
  let finished = false;
  let failed = false;
  let named = false;  // the failure shown names the file

  function element(id) {
    return document.getElementById(id);
  }

  function show() {
    const progress = element('progress');
    if (!progress || finished || failed) return;
    const shown = progressOf(files, loaded);
    if (shown.total > 0) {
      progress.max = shown.total;
      progress.value = shown.done;
    }
  }

  // `bytes` of the file `name` have arrived.
  function count(name, bytes) {
    loaded[name] = bytes;
    show();
  }

  // The size the build gave `name` (0 when it gave none).
  function sizeOf(name) {
    const file = files.find(function (f) { return f.name === name; });
    return file ? file.size : 0;
  }

  // The demo cannot start: the cause and the way out, in place of the picture.
  // A loader's vague cause ("Failed to fetch") can come before the element's
  // own error that names the file: the named cause then takes its place.
  function fail(cause) {
    const naming = / did not load$/.test(cause) && cause !== 'a file did not load';
    if (finished || (failed && (named || !naming))) return;
    const first = !failed;
    failed = true;
    named = naming;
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
    way.textContent = wayOut(window.location.protocol);
    box.appendChild(what);
    box.appendChild(way);
    overlay.appendChild(box);
    if (first && page.onFailure) page.onFailure();
  }

  // The demo shows: the bar goes.
  function done() {
    if (finished || failed) return;
    finished = true;
    const overlay = element('overlay');
    if (overlay) overlay.hidden = true;
  }

  function start() {
    const progress = element('progress');
    files = parseFiles(progress && progress.dataset.files);
    show();
    const names = files.map(function (f) { return f.name; }).concat(['index.js', 'index.wasm', 'index.data']);
    // A script or a file asked for ahead (index.js; the .wasm and .data the
    // page's head asks for) that does not load errs on its element, which
    // the capture on the window sees; the loaders' own failures err on the
    // window.
    window.addEventListener('error', function (event) {
      const target = event.target;
      if (target && (target.tagName === 'SCRIPT' || (target.tagName === 'LINK' && target.rel === 'preload'))) {
        fail(baseName(target.src || target.href) + ' did not load');
      } else if (!finished && target === window) {
        fail(causeOf(event.message, names));
      }
    }, true);
    window.addEventListener('unhandledrejection', function (event) {
      const reason = event.reason;
      if (!finished) fail(causeOf(reason && reason.message || reason, names));
    });
  }

  page.loading = {
    parseFiles: parseFiles,
    progressOf: progressOf,
    baseName: baseName,
    causeOf: causeOf,
    wayOut: wayOut,
    count: count,
    sizeOf: sizeOf,
    fail: fail,
    done: done,
    failed: function () { return failed; },
  };
  if (typeof window === 'object' && window.document) start();
})(TalukoPage);
