// The page's service worker: the page's files of one build, kept at the
// first visit and answered from there, so the page opens at once and
// offline. The build puts its stamp (a hash of the files) in the cache's
// name; a new build brings a new worker, which keeps the new files and
// drops the old ones. Anything else goes to the network as it would.
// The files are asked for once the page has loaded them: the browser's
// HTTP cache answers for those it kept (a server that gives them a date or
// a tag answers "not modified" and sends nothing again), so the first visit
// costs the page once. The page is kept as the visitor opened it.
'use strict';
const kCache = 'taluko-page-@BUILD@';
const kPage = './';
const kFiles = ['index.js', 'index.wasm', 'index.data', 'manifest.webmanifest', 'icon-32.png', 'icon-192.png',
  'icon-512.png'];

// The address the page was opened at, without its query, else the folder's.
function pageAddress() {
  return self.clients.matchAll({ includeUncontrolled: true, type: 'window' }).then(function (windows) {
    const scope = new URL(kPage, self.location).href;
    const opened = windows.map(function (w) { return w.url; }).find(function (url) { return url.startsWith(scope); });
    return opened || scope;
  });
}

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(kCache).then(function (cache) {
    return pageAddress().then(function (address) {
      return Promise.all([cache.addAll(kFiles), fetch(address).then(function (response) {
        if (!response.ok) throw new Error('the page did not load: ' + response.status);
        return cache.put(kPage, response);
      })]);
    });
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) { return name.startsWith('taluko-page-') && name !== kCache; })
      .map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(kCache).then(function (cache) {
    // The page's address, with index.html or without, with any query
    // (?surface=...), is the page.
    const path = new URL(request.url).pathname;
    if (request.mode === 'navigate' && (path.endsWith('/') || path.endsWith('/index.html'))) {
      return cache.match(kPage).then(function (kept) { return kept || fetch(request); });
    }
    return cache.match(request).then(function (kept) { return kept || fetch(request); });
  }));
});
