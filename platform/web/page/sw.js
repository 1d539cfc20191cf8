// The service worker: the page and the game's files come from the cache when
// the network cannot bring them, so the installed game opens with no network
// and shows its own no-connection screen and offline play. Only the page's own
// folder is served here; the game's requests to its servers pass through.
'use strict';
var CACHE = 'varnholt-/*VERSION*/';
var FILES = /*FILES*/[];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) { return cache.addAll(FILES); })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.startsWith('varnholt-') && name !== CACHE;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  var url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== location.origin ||
      !url.pathname.startsWith(new URL('./', location).pathname))
    return;
  // Files named by their content never change: the cache answers first. The
  // page (and whatever else) goes to the network first, so a new build is seen.
  var named = /\.[0-9a-f]{12}\./.test(url.pathname);
  if (named) {
    event.respondWith(caches.match(request).then(function (hit) { return hit || fetch(request); }));
    return;
  }
  event.respondWith(fetch(request).catch(function () {
    return caches.match(request, { ignoreSearch: true }).then(function (hit) {
      return hit || caches.match('./');
    });
  }));
});
