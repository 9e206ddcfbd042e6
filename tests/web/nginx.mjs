// nginx serving the built site with the configuration the project ships (web/nginx.conf), its
// root and port set, in a folder of its own: one process in the foreground, stopped by the
// test that started it.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const nginxProgram = process.env.NGINX ?? '/usr/sbin/nginx';
export const nginxMissing = existsSync(nginxProgram) ? null
  : `${nginxProgram} is not installed (scripts/install-deps test installs nginx)`;

function freePort() {
  return new Promise((resolve) => {
    const probe = createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function answers(port) {
  return new Promise((resolve) => {
    const socket = connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
    socket.on('error', () => resolve(false));
  });
}

// Starts nginx on the site; gives its address and stop().
export async function startNginx(site) {
  const folder = mkdtempSync(join(tmpdir(), 'marutebo-nginx-'));
  const port = await freePort();
  const shipped = readFileSync(new URL('../../web/nginx.conf', import.meta.url), 'utf8');
  writeFileSync(join(folder, 'site.conf'), shipped
    .replace(/^(\s*)listen \d+;/m, `$1listen 127.0.0.1:${port};`)
    .replace(/^(\s*)root [^;]+;/m, `$1root ${site};`));
  const temporary = ['client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi']
    .map((kind) => `${kind}_temp_path ${join(folder, kind)};`).join('\n  ');
  writeFileSync(join(folder, 'nginx.conf'), `include /etc/nginx/modules-enabled/*.conf;
daemon off;
master_process off;
pid ${join(folder, 'nginx.pid')};
error_log ${join(folder, 'error.log')};
events {}
http {
  access_log off;
  default_type application/octet-stream;
  ${temporary}
  include ${join(folder, 'site.conf')};
}
`);
  const configuration = ['-e', join(folder, 'error.log'), '-c', join(folder, 'nginx.conf')];
  execFileSync(nginxProgram, ['-t', '-q', ...configuration], { stdio: 'inherit' });
  const server = spawn(nginxProgram, configuration, { stdio: 'inherit' });
  const ended = new Promise((resolve) => server.on('exit', resolve));
  // Up once its port answers (it opens the port before it serves nothing else).
  const deadline = Date.now() + 10000;
  while (!(await answers(port))) {
    if (Date.now() > deadline || server.exitCode !== null) {
      server.kill();
      throw new Error(`nginx did not start: ${readFileSync(join(folder, 'error.log'), 'utf8')}`);
    }
    await new Promise((next) => setTimeout(next, 20));
  }
  return {
    address: `http://127.0.0.1:${port}/`,
    async stop() {
      server.kill('SIGQUIT');
      await ended;
      rmSync(folder, { recursive: true, force: true });
    },
  };
}
