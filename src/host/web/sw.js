// The page's service worker: the page's files of one build, kept at the
// first visit and answered from there, so the page opens at once and
// offline. The build puts its stamp (a hash of the files) in the cache's
// name; a new build brings a new worker, which keeps the new files and
// drops the old ones. Anything else goes to the network as it would.
'use strict';
const kCache = 'taluko-page-@BUILD@';
const kFiles = ['./', 'index.html', 'index.js', 'index.wasm', 'index.data', 'manifest.webmanifest',
  'icon-32.png', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(kCache).then(function (cache) { return cache.addAll(kFiles); })
    .then(function () { return self.skipWaiting(); }));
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
    // The page's address with any query (?surface=...) is the page.
    return cache.match(request, { ignoreSearch: request.mode === 'navigate' }).then(function (kept) {
      return kept || fetch(request);
    });
  }));
});
