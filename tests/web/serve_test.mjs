// The site served as a static host should serve it, by the site's own server (web/serve.mjs)
// and by nginx with the configuration the project ships (web/nginx.conf): the types, GET and
// HEAD, the brotli and gzip copies build-site made, validators, the security headers; and the
// page plays behind nginx. A malformed address is answered with 400 without ending the
// site's own server.
// Usage: node serve_test.mjs SITE
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { request } from 'node:http';
import { existsSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';
import { serve, securityHeaders } from '../../web/serve.mjs';
import { startNginx, nginxMissing } from './nginx.mjs';
import { start, openPage, typeLines, closeAll, browserProgram, inFirefox, puppeteerMissing } from './browser.mjs';

const site = resolve(process.argv[2]);
if (!existsSync(join(site, 'index.html'))) {
  console.log(`skipped: the site is not built here (${site}): make web-site builds it`);
  process.exit(77);
}

// One request as it is written (no client fixes its path up); gives status, headers, body.
function ask(address, method, path, headers = {}) {
  const { port } = new URL(address);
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

const hosts = [
  ['the site\'s own server', async () => {
    const { server, address } = await serve(site, 0);
    return { address, stop: () => new Promise((done) => server.close(done)) };
  }, null],
  ['nginx with web/nginx.conf', () => startNginx(site), nginxMissing],
];

for (const [name, startHost, missing] of hosts) {
  describe(name, missing ? { skip: missing } : {}, () => {
    let host;
    before(async () => { host = await startHost(); });
    after(() => host.stop());
    const get = (...rest) => ask(host.address, ...rest);

    test('each file has its type and the security headers, and HEAD answers as GET without the body', async () => {
      for (const [path, type] of [['/', 'text/html; charset=utf-8'], ['/main.js', 'text/javascript; charset=utf-8'],
                                  ['/xterm.mjs', 'text/javascript; charset=utf-8'], ['/marutebo.wasm', 'application/wasm'],
                                  ['/marutebo-text.wasm', 'application/wasm'], ['/style.css', 'text/css; charset=utf-8'],
                                  ['/manifest.webmanifest', 'application/manifest+json'], ['/icon.svg', 'image/svg+xml'],
                                  ['/licenses/', 'text/html; charset=utf-8']]) {
        const got = await get('GET', path);
        const head = await get('HEAD', path);
        assert.equal(got.status, 200, path);
        assert.equal(got.headers['content-type'], type, path);
        const sent = Object.fromEntries(Object.keys(securityHeaders)
          .map((header) => [header, got.headers[header.toLowerCase()]]));
        assert.deepEqual(sent, securityHeaders, path);
        assert.equal(head.status, 200, path);
        assert.equal(head.headers['content-length'], got.headers['content-length'], path);
        assert.equal(head.body.length, 0, path);
      }
      for (const path of ['/missing.js', '/main.js.br', '/marutebo.wasm.gz']) {
        assert.equal((await get('GET', path)).status, 404, path);
      }
      // A path out of the site is refused (nginx says 400, a bad request; the own server 404).
      assert.ok([400, 404].includes((await get('GET', '/../package.json')).status));
      assert.equal((await get('POST', '/')).status, 405);
    });

    test('brotli or gzip as the browser takes them, the same file once unpacked; validators answer 304', async () => {
      const file = readFileSync(join(site, 'marutebo.wasm'));
      const brotli = await get('GET', '/marutebo.wasm', { 'Accept-Encoding': 'gzip, deflate, br' });
      assert.equal(brotli.headers['content-encoding'], 'br');
      assert.match(brotli.headers.vary ?? '', /Accept-Encoding/i);
      assert.deepEqual(brotliDecompressSync(brotli.body), file);
      const gzip = await get('GET', '/marutebo.wasm', { 'Accept-Encoding': 'gzip' });
      assert.equal(gzip.headers['content-encoding'], 'gzip');
      assert.deepEqual(gunzipSync(gzip.body), file);
      assert.ok(brotli.body.length < gzip.body.length && gzip.body.length < file.length / 2,
                `${brotli.body.length} and ${gzip.body.length} of ${file.length} bytes`);
      assert.ok(gzip.headers.etag && gzip.headers['last-modified']);
      const again = await get('GET', '/marutebo.wasm', { 'If-None-Match': gzip.headers.etag,
                                                         'Accept-Encoding': 'gzip' });
      assert.equal(again.status, 304);
      assert.equal(again.body.length, 0);
      const plain = await get('GET', '/marutebo.wasm');
      assert.equal(plain.headers['content-encoding'], undefined);
      assert.deepEqual(plain.body, file);
      // A coding refused with q=0 is not sent; If-None-Match: * matches any version.
      for (const [accepted, coding] of [['gzip;q=0, br;q=0', undefined], ['br;q=0, gzip', 'gzip'],
                                        ['br;q=0.5', 'br'], ['gzip; q=0.000', undefined]]) {
        const got = await get('GET', '/marutebo.wasm', { 'Accept-Encoding': accepted });
        assert.equal(got.headers['content-encoding'], coding, accepted);
      }
      assert.equal((await get('GET', '/marutebo.wasm', { 'If-None-Match': '*' })).status, 304);
      assert.equal((await get('GET', '/marutebo.wasm', { 'If-None-Match': `"other", ${gzip.headers.etag}`,
                                                         'Accept-Encoding': 'gzip' })).status, 304);
    });

    test('every answer carries the security headers, errors too; a folder without its slash is redirected', async () => {
      const securityOf = (got) => Object.fromEntries(Object.keys(securityHeaders)
        .map((header) => [header, got.headers[header.toLowerCase()]]));
      const answers = [
        ['a missing file', await get('GET', '/missing.js'), [404]],
        ['a method other than GET or HEAD', await get('POST', '/'), [405]],
        ['an address that does not decode', await get('GET', '/%E0%A4%A'), [400]],
        ['headers too large to read', await get('GET', '/', { 'X-Large': 'x'.repeat(40000) }), [400, 431]],
        ['a folder without its slash', await get('GET', '/licenses'), [301]],
      ];
      for (const [what, got, statuses] of answers) {
        assert.ok(statuses.includes(got.status), `${what}: ${got.status}`);
        assert.deepEqual(securityOf(got), securityHeaders, what);
      }
      assert.match(answers[4][1].headers.location, /\/licenses\/$/);
    });
  });
}

test('a malformed address is answered with 400, and the site\'s own server goes on', async () => {
  const { server, address } = await serve(site, 0);
  assert.equal((await ask(address, 'GET', '/%E0%A4%A')).status, 400);
  assert.equal((await ask(address, 'GET', '/')).status, 200);
  server.close();
});

test('the site\'s own server started without a site prints its usage and ends with 2', () => {
  const done = spawnSync(process.execPath, [fileURLToPath(new URL('../../web/serve.mjs', import.meta.url))],
                         { encoding: 'utf8', timeout: 10000 });
  assert.equal(done.status, 2);
  assert.match(done.stderr, /usage\): node serve\.mjs SITE \[PORT\]/);
  assert.equal(done.stdout, '');
});

const browserMissing = existsSync(browserProgram) ? null : `${browserProgram} is not installed`;
test('behind nginx the page plays and saves', { skip: puppeteerMissing ?? nginxMissing ?? browserMissing ?? (inFirefox ? 'Chromium only' : false) }, async () => {
  const browser = await start(site, null, 0, await startNginx(site));
  const { page, problems } = await openPage(browser);
  await typeLines(page, ['1', 'NGINX', '8', 'nginx.sav', '9', 'nginx.sav']);
  await page.waitForFunction(() => document.querySelector('[role="log"]').textContent.includes('ロード完了!!'),
                             { timeout: 20000 });
  assert.deepEqual(problems, []);
  await closeAll();
});
