// The page's service worker: the page's files from the network while there
// is one (each answer kept), from what was kept when there is none, so the
// page opens offline after its first visit.
'use strict';
const kCache = 'taluko-page';
const kFiles = ['./', 'index.html', 'index.js', 'index.wasm', 'index.data', 'manifest.webmanifest',
  'icon-32.png', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(kCache).then(function (cache) { return cache.addAll(kFiles); })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', function (event) {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then(function (response) {
    if (response.ok) {
      const copy = response.clone();
      caches.open(kCache).then(function (cache) { cache.put(request, copy); });
    }
    return response;
  }, function () {
    return caches.match(request, { ignoreSearch: true }).then(function (kept) {
      return kept || Response.error();
    });
  }));
});
