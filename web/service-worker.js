// Keeps the site in the browser after the first visit, so that the page loads and a game
// plays with the network gone. web/build-site writes in the site's files and a digest of
// them: a new site is a new digest, hence a new cache, taken in at the next visit (and the
// old one dropped); the page open meanwhile goes on with what it loaded.
const siteFiles = [/* the site's files */];
const cacheName = 'marutebo-/* digest */';

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(siteFiles))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The kept copy first; what the site does not hold (or a cache lost to the browser's
// clean-up) from the network.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((kept) => kept ?? fetch(event.request)));
});
