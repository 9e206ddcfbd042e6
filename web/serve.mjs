// Serves the built site on this machine only (127.0.0.1), on port 8000 or, when that is
// taken, on a free one, and prints the address. The tests start it the same way.
// Usage: node serve.mjs SITE [PORT]
//
// As a static host should, and as web/nginx.conf has nginx do it: GET and HEAD, the right type
// for each file (a module script must be text/javascript, a module of WebAssembly
// application/wasm), the brotli or gzip copy that build-site made for a browser that takes it,
// validators (ETag and Last-Modified) that let a browser keep what it has, the security headers,
// and 400 for a request whose address cannot be read, without ever ending for it.
import { createServer } from 'node:http';
import { createHash } from 'node:crypto';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

export const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

function listen(server, port) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      resolve(server.address().port);
    });
  });
}

// The security headers of every answer (web/nginx.conf sends the same): what the page's own
// Content-Security-Policy, a meta element, cannot say.
export const securityHeaders = {
  'Content-Security-Policy': "frame-ancestors 'none'",
  'X-Content-Type-Options': 'nosniff',
  'Referrer-Policy': 'no-referrer',
  'Cross-Origin-Opener-Policy': 'same-origin',
};

// A file's bytes, its compressed copies and validators, read once for each version of the
// file. A copy build-site did not make is made here.
const files = new Map();

async function copyOr(path, make) {
  try {
    return await readFile(path);
  } catch {
    return make();
  }
}

async function fileAt(path) {
  const status = await stat(path);
  const known = files.get(path);
  if (known && known.modified === status.mtimeMs && known.size === status.size) return known;
  const body = await readFile(path);
  const entry = {
    modified: status.mtimeMs,
    size: status.size,
    body,
    brotli: await copyOr(`${path}.br`, () => null),
    gzipped: await copyOr(`${path}.gz`, () => gzipSync(body)),
    etag: `"${createHash('sha256').update(body).digest('base64url').slice(0, 27)}"`,
    lastModified: new Date(Math.floor(status.mtimeMs / 1000) * 1000).toUTCString(),
  };
  files.set(path, entry);
  return entry;
}

// The file a request's path names inside root, or null when it names none that may be served.
function pathIn(root, address) {
  let path = decodeURIComponent(new URL(address, 'http://localhost').pathname);
  if (path.endsWith('/')) path += 'index.html';
  const file = normalize(join(root, path));
  return file.startsWith(root) && types[extname(file)] ? file : null;
}

async function answer(root, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  let file;
  try {
    file = pathIn(root, request.url);
  } catch {
    response.writeHead(400).end();  // an address that is no URL, or escapes that decode to nothing
    return;
  }
  let entry;
  try {
    entry = file && await fileAt(file);
  } catch {
    entry = null;
  }
  if (!entry) {
    response.writeHead(404).end();
    return;
  }
  const headers = {
    ...securityHeaders,
    'Content-Type': types[extname(file)],
    'Cache-Control': 'no-cache',  // kept, but asked again each time: the validators say if new
    ETag: entry.etag,
    'Last-Modified': entry.lastModified,
    Vary: 'Accept-Encoding',
  };
  if (request.headers['if-none-match'] === entry.etag) {
    response.writeHead(304, headers).end();
    return;
  }
  const accepted = request.headers['accept-encoding'] ?? '';
  const encoding = entry.brotli && /\bbr\b/.test(accepted) ? 'br' : /\bgzip\b/.test(accepted) ? 'gzip' : null;
  const body = encoding === 'br' ? entry.brotli : encoding === 'gzip' ? entry.gzipped : entry.body;
  if (encoding) headers['Content-Encoding'] = encoding;
  headers['Content-Length'] = body.length;
  response.writeHead(200, headers).end(request.method === 'HEAD' ? undefined : body);
}

// Starts serving site; gives the server and its address.
export async function serve(site, port = 8000) {
  const root = normalize(site + sep);
  const server = createServer((request, response) => {
    answer(root, request, response).catch(() => {
      if (!response.headersSent) response.writeHead(500);
      response.end();
    });
  });
  let chosen;
  try {
    chosen = await listen(server, port);
  } catch (error) {
    if (error.code !== 'EADDRINUSE' || port === 0) throw error;
    chosen = await listen(server, 0);
  }
  return { server, address: `http://127.0.0.1:${chosen}/` };
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const { address } = await serve(process.argv[2], Number(process.argv[3] ?? 8000));
  console.log(`marutebo: ${address} をブラウザーで開いてください (open it in a browser; Ctrl-C stops)`);
}
