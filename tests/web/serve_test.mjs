// The site's own server as a static host should answer: the types, GET and HEAD, gzip with
// validators, and a malformed address answered with 400 without ending the server.
// Usage: node serve_test.mjs SITE
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { existsSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gunzipSync } from 'node:zlib';
import { serve } from '../../web/serve.mjs';

const site = resolve(process.argv[2]);
if (!existsSync(join(site, 'index.html'))) {
  console.log(`skipped: the site is not built here (${site}): make web-site builds it`);
  process.exit(77);
}
let server;
let port;

before(async () => {
  const started = await serve(site, 0);
  server = started.server;
  port = new URL(started.address).port;
});
after(() => server.close());

// One request as it is written (no client fixes its path up); gives status, headers, body.
function ask(method, path, headers = {}) {
  return new Promise((done, failed) => {
    const asked = request({ host: '127.0.0.1', port, method, path, headers }, (response) => {
      const parts = [];
      response.on('data', (part) => parts.push(part));
      response.on('end', () => done({ status: response.statusCode, headers: response.headers,
                                      body: Buffer.concat(parts) }));
    });
    asked.on('error', failed);
    asked.end();
  });
}

test('a malformed address is answered with 400, and the server goes on', async () => {
  assert.equal((await ask('GET', '/%E0%A4%A')).status, 400);
  assert.equal((await ask('GET', '/')).status, 200);
});

test('each file has its type, and HEAD answers as GET without the body', async () => {
  for (const [path, type] of [['/', 'text/html; charset=utf-8'], ['/main.js', 'text/javascript; charset=utf-8'],
                              ['/xterm.mjs', 'text/javascript; charset=utf-8'], ['/marutebo.wasm', 'application/wasm'],
                              ['/marutebo-text.wasm', 'application/wasm'], ['/style.css', 'text/css; charset=utf-8']]) {
    const got = await ask('GET', path);
    const head = await ask('HEAD', path);
    assert.equal(got.status, 200, path);
    assert.equal(got.headers['content-type'], type, path);
    assert.equal(head.status, 200, path);
    assert.equal(head.headers['content-length'], got.headers['content-length'], path);
    assert.equal(head.body.length, 0, path);
  }
  assert.equal((await ask('GET', '/missing.js')).status, 404);
  assert.equal((await ask('GET', '/../package.json')).status, 404);
  assert.equal((await ask('POST', '/')).status, 405);
});

test('gzip for a browser that takes it, with validators that answer 304', async () => {
  const file = readFileSync(join(site, 'marutebo.wasm'));
  const got = await ask('GET', '/marutebo.wasm', { 'Accept-Encoding': 'gzip, deflate, br' });
  assert.equal(got.headers['content-encoding'], 'gzip');
  assert.ok(got.body.length < file.length / 2, `${got.body.length} of ${file.length} bytes`);
  assert.deepEqual(gunzipSync(got.body), file);
  assert.ok(got.headers.etag && got.headers['last-modified']);
  const again = await ask('GET', '/marutebo.wasm', { 'If-None-Match': got.headers.etag });
  assert.equal(again.status, 304);
  assert.equal(again.body.length, 0);
  const plain = await ask('GET', '/marutebo.wasm');
  assert.equal(plain.headers['content-encoding'], undefined);
  assert.deepEqual(plain.body, file);
});
