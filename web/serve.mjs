// Serves the built site on this machine only (127.0.0.1), on port 8000 or, when that is
// taken, on a free one, and prints the address. The tests start it the same way.
// Usage: node serve.mjs SITE [PORT]
//
// As a static host should, and as web/nginx.conf has nginx do it: GET and HEAD, the right type
// for each file (a module script must be text/javascript, a module of WebAssembly
// application/wasm), the brotli or gzip copy that build-site made for a browser that takes it,
// validators (ETag and Last-Modified) that let a browser keep what it has, the security headers
// on every answer (errors too), a folder's address without its slash redirected, and 400 for
// a request whose address cannot be read, without ever ending for it.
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
  '.mo': 'application/octet-stream',  // the English catalog (gettext's compiled form)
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

// The file a request's path names inside root, or null when it names none that may be served;
// a folder named without its last slash is { folder } (redirected to its address with one).
async function pathIn(root, address) {
  let path = decodeURIComponent(new URL(address, 'http://localhost').pathname);
  const folder = normalize(join(root, path));
  if (!folder.startsWith(root)) return null;
  if (!path.endsWith('/') && await stat(folder).then((found) => found.isDirectory(), () => false)) {
    return { folder: `${path}/` };
  }
  if (path.endsWith('/')) path += 'index.html';
  const file = normalize(join(root, path));
  return file.startsWith(root) && types[extname(file)] ? file : null;
}

// The codings the browser takes, as nginx reads Accept-Encoding: a coding named with q=0 is
// refused.
function takes(accepted, coding) {
  return accepted.split(',').some((part) => {
    const [name, ...parameters] = part.split(';').map((piece) => piece.trim().toLowerCase());
    const quality = parameters.find((parameter) => parameter.startsWith('q='));
    return name === coding && (quality === undefined || Number(quality.slice(2)) > 0);
  });
}

// If-None-Match as nginx reads it: *, or a list of tags (weak ones compared by their value).
function unchanged(asked, etag) {
  if (asked === undefined) return false;
  return asked.trim() === '*' ||
    asked.split(',').some((tag) => tag.trim().replace(/^W\//, '') === etag);
}

// An answer with no file: the security headers go on it too, as nginx's `always` puts them.
function refuse(response, status, headers = {}) {
  response.writeHead(status, { ...securityHeaders, ...headers }).end();
}

async function answer(root, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    refuse(response, 405, { Allow: 'GET, HEAD' });
    return;
  }
  let file;
  try {
    file = await pathIn(root, request.url);
  } catch {
    refuse(response, 400);  // an address that is no URL, or escapes that decode to nothing
    return;
  }
  if (file?.folder) {
    refuse(response, 301, { Location: file.folder });
    return;
  }
  let entry;
  try {
    entry = file && await fileAt(file);
  } catch {
    entry = null;
  }
  if (!entry) {
    refuse(response, 404);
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
  if (unchanged(request.headers['if-none-match'], entry.etag)) {
    response.writeHead(304, headers).end();
    return;
  }
  const accepted = request.headers['accept-encoding'] ?? '';
  const encoding = entry.brotli && takes(accepted, 'br') ? 'br' : takes(accepted, 'gzip') ? 'gzip' : null;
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
      if (!response.headersSent) response.writeHead(500, securityHeaders);
      response.end();
    });
  });
  // A request the server cannot read (headers too large, a malformed request line) is
  // answered here, before any handler: with the security headers too.
  server.on('clientError', (error, socket) => {
    if (!socket.writable) return socket.destroy();
    const status = error.code === 'HPE_HEADER_OVERFLOW' ? '431 Request Header Fields Too Large'
      : '400 Bad Request';
    const headers = Object.entries(securityHeaders).map(([name, value]) => `${name}: ${value}\r\n`).join('');
    socket.end(`HTTP/1.1 ${status}\r\n${headers}Content-Length: 0\r\nConnection: close\r\n\r\n`);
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
  if (process.argv.length < 3 || process.argv.length > 4) {
    console.error('使い方 (usage): node serve.mjs SITE [PORT]   (make web builds the site and serves it)');
    process.exit(2);
  }
  const { address } = await serve(process.argv[2], Number(process.argv[3] ?? 8000));
  console.log(`marutebo: ${address} をブラウザーで開いてください (open it in a browser; Ctrl-C stops)`);
}
