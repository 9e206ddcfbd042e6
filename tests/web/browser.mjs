// Headless Chromium or Firefox (Debian's chromium and firefox-esr; MARUTEBO_BROWSER=firefox
// picks Firefox) driven by puppeteer-core (CDP for Chromium, WebDriver BiDi for Firefox)
// against the built site, served on 127.0.0.1 by the site's own server.
import { createRequire } from 'node:module';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { serve } from '../../web/serve.mjs';

// Where the tests' packages are not installed, the tests that drive a browser say skipped.
const require = createRequire(new URL('../../web/package.json', import.meta.url));
let puppeteer = null;
try {
  puppeteer = require('puppeteer-core');
} catch {
  puppeteer = null;
}
export const puppeteerMissing = puppeteer ? null
  : 'puppeteer-core is not installed (make web-test-packages, which make test runs, installs it)';

export const inFirefox = process.env.MARUTEBO_BROWSER === 'firefox';
export const browserProgram = inFirefox ? process.env.FIREFOX ?? '/usr/bin/firefox-esr'
                                        : process.env.CHROMIUM ?? '/usr/bin/chromium';

// A test script that drives a browser ends here, skipped (77), saying what is missing, where
// puppeteer-core, the browser or what it is to open (a file the build makes) is not here.
export function skipUnlessRunnable(needed, what) {
  const missing = puppeteerMissing
    ?? (!existsSync(browserProgram) ? `${browserProgram} is not installed (make test installs it)` : null)
    ?? (!existsSync(needed) ? `${what} is not built here (${needed}): make web-site builds it` : null);
  if (missing) {
    console.log(`skipped: ${missing}`);
    process.exit(77);
  }
}

// 2026-01-01 00:00:00 UTC, the clock of every transcript.
export const frozenClock = Date.UTC(2026, 0, 1);

const running = new Set();

// Firefox keeps a player's downloads in this folder of its profile, without asking, and
// plays with no service worker: each page gets the site from the server, as Chromium's pages
// do past theirs (openPage below).
function launchFirefox(profile, env) {
  const downloads = join(profile, 'downloads');
  mkdirSync(downloads, { recursive: true });
  return puppeteer.launch({
    browser: 'firefox',
    executablePath: browserProgram,
    headless: true,
    userDataDir: profile,
    env,
    extraPrefsFirefox: {
      'browser.download.folderList': 2,
      'browser.download.dir': downloads,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      'dom.serviceWorkers.enabled': false,
    },
  });
}

// The browser with a new profile, or with the one given (kept when it closes). The site is
// served on a free port, or on the port given: the same port is the same origin, whose
// storage a kept profile holds.
// With host (an object with address and stop(), as nginx.mjs starts it) the site is served by
// that instead.
export async function start(site, keptProfile = null, port = 0, host = null) {
  const { server, address } = host ? { server: null, address: host.address } : await serve(site, port);
  const profile = keptProfile ?? mkdtempSync(join(tmpdir(), 'marutebo-browser-'));
  // File names (an uploaded 北海.sav) pass through the locale's set: UTF-8, as on a desktop.
  const env = { ...process.env, LC_ALL: 'C.UTF-8' };
  const browser = inFirefox ? await launchFirefox(profile, env) : await puppeteer.launch({
    executablePath: browserProgram,
    headless: true,
    userDataDir: profile,
    env,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const context = {
    profile,
    address,
    port: Number(new URL(address).port),
    browser,
    // The site's server stops; the browser goes on.
    async stopServing() {
      if (host) return host.stop();
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
    },
    async close() {
      running.delete(context);
      await browser.close();
      if (host) await host.stop();
      if (server?.listening) server.close();
      if (!keptProfile) rmSync(profile, { recursive: true, force: true });
    },
  };
  running.add(context);
  return context;
}

// The folder where the browser of this page puts a player's downloads (Firefox's; Chromium
// is told one through CDP).
export function downloadsFolder(page) {
  const context = [...running].find((each) => each.browser === page.browser());
  return join(context.profile, 'downloads');
}

// Closes every browser still open (a failed test leaves its own open).
export async function closeAll() {
  for (const context of [...running]) await context.close();
}

// Clears the games' journals that earlier tests' pages left: a page opened afresh would
// otherwise go on with the game such a page left unfinished.
async function clearJournals(page, address) {
  await page.goto(new URL('licenses/', address).href);
  // No language chosen yet either: each test meets the page as a first visit does.
  await page.evaluate(() => localStorage.removeItem('marutebo-language'));
  await page.evaluate(() => new Promise((done) => {
    const request = indexedDB.open('marutebo-journals', 1);
    request.onupgradeneeded = () => {
      request.result.createObjectStore('journals', { keyPath: 'id' });
      request.result.createObjectStore('records', { keyPath: ['journal', 'n'] });
    };
    request.onsuccess = () => {
      const transaction = request.result.transaction(['journals', 'records'], 'readwrite');
      transaction.objectStore('journals').clear();
      transaction.objectStore('records').clear();
      transaction.oncomplete = () => { request.result.close(); done(); };
    };
  }));
}

// A page with Date.now frozen at clock (before any script of the page runs), whose console
// errors, failed loads and requests to other origins are gathered in problems. Its requests
// go to the server, past the site's service worker, unless serviceWorker is asked for: each
// test gets the files as the server gives them then, not as an earlier test left them cached;
// the worker's own test opens a browser of its own.
// The journals earlier tests left are cleared first, unless keepJournals. The page is opened
// at its address with the fragment given (a shared link's), and waited for until its game
// asks its first question unless asking is false.
export async function openPage(context, clock = frozenClock,
                               { serviceWorker = false, viewport = null, keepJournals = false, fragment = '', asking = true } = {}) {
  const page = await context.browser.newPage();
  if (viewport) await page.setViewport(viewport);
  if (!inFirefox) await page.setBypassServiceWorker(!serviceWorker);
  if (!keepJournals) await clearJournals(page, context.address);
  const problems = [];
  const origin = new URL(context.address).origin;
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') problems.push(`console ${message.type()}: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(origin + '/') && !url.startsWith('blob:') && !url.startsWith('data:')) {
      problems.push(`request to another origin: ${url}`);
    }
  });
  page.on('requestfailed', (request) => problems.push(`failed: ${request.url()}`));
  // The console's word for a file the server lacks names no file: the response does.
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push(`${response.status()} from the server: ${response.url()}`);
  });
  page.on('dialog', (dialog) => dialog.accept());
  await page.evaluateOnNewDocument((now) => {
    Date.now = () => now;
    // A breach of the page's Content-Security-Policy is a problem like a console error.
    document.addEventListener('securitypolicyviolation', (event) => {
      console.error(`CSP violation: ${event.violatedDirective} ${event.blockedURI}`);
    });
  }, clock);
  await page.goto(context.address + fragment);
  if (asking) await ready(page);
  return { page, problems };
}

// The game has asked its first question, the terminal (or, on a phone, the answer field) has
// the keyboard and the saves panel has listed the saves, as a player sees the page before
// typing.
export async function ready(page) {
  await page.waitForFunction(() => document.querySelector('[role="log"]').childElementCount > 3 &&
                                   Boolean(document.activeElement?.closest('#terminal, #answer')) &&
                                   document.getElementById('save-list').childElementCount > 0,
                             { timeout: 20000, polling: 50 });
}

// The game's lines in the log, without the player's answers between them.
export async function logText(page) {
  return page.$eval('[role="log"]', (log) => [...log.children].filter((line) => !line.classList.contains('answer'))
    .map((line) => line.textContent + '\n').join(''));
}

// Waits until the log holds text ending with ending (or the whole game has ended).
export async function waitForLog(page, predicate, timeout = 20000) {
  await page.waitForFunction(predicate, { timeout, polling: 50 });
}

// Types text into the terminal as keys: each line, then Enter.
export async function typeLines(page, lines) {
  for (const line of lines) {
    await page.keyboard.type(line);
    await page.keyboard.press('Enter');
  }
}

// Uploads the file through the saves panel and waits until the panel lists it as stored.
// Done once the panel says the file was taken in: a file of that name may be listed already
// (an earlier test's, in the same browser), and the player is asked first whether to replace
// it, a dialog that keys typed meanwhile would not reach the game through.
export async function uploaded(page, path) {
  await (await page.$('#upload')).uploadFile(path);
  await page.waitForFunction((name) => document.getElementById('notices').textContent.includes(`${name} を取り込みました`) &&
    [...document.querySelectorAll('#save-list a')].some((link) => link.download === name), {}, basename(path));
}

// A page at the menu of a game named SOAK, with soak.sav among its saves: a save with ample
// funds, so that a game that loads it each month never ends (playMonths below).
export async function openSoakGame(context) {
  const folder = mkdtempSync(join(tmpdir(), 'marutebo-soak-'));
  writeFileSync(join(folder, 'soak.sav'), 'SOAK\r\n2000000000\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n1\r\n0\r\n');
  const opened = await openPage(context);
  await uploaded(opened.page, join(folder, 'soak.sav'));
  rmSync(folder, { recursive: true });
  await typeLines(opened.page, ['1', 'SOAK']);
  await waitForLog(opened.page, () => document.getElementById('log').textContent.includes('何もしない→10'));
  return opened;
}

// Notes, from the navigation's start, when the page first shows its loading state, laid out
// and visible (window.loadingShown), and when the game's first question is drawn in the
// terminal's rows (window.questionShown). Called before the page is opened.
export async function watchFirstQuestion(page) {
  await page.evaluateOnNewDocument(() => {
    new MutationObserver((changes, observer) => {
      const loading = document.getElementById('loading');
      if (loading && loading.checkVisibility() && window.loadingShown === undefined) {
        window.loadingShown = performance.now();
      }
      const rows = document.querySelector('.xterm-rows');
      if (rows && rows.textContent.includes('ゲームを始めますか')) {
        window.questionShown = performance.now();
        observer.disconnect();
      }
    }).observe(document, { childList: true, subtree: true, characterData: true });
  });
}

// A first visit to the site in a new page (past the service worker and the browser's cache),
// on a phone's network if asked (150 ms, 1.6 Mbit/s down), with the CPU slowed so many times
// if asked (slowCpu), watched from the navigation's start
// (watchFirstQuestion) until the game's first question is drawn. onResponse hears each
// response. Gives the page, still open.
export async function firstVisit(context, { phoneNetwork = false, slowCpu = 1, onResponse = () => {} } = {}) {
  const page = await context.browser.newPage();
  await page.setBypassServiceWorker(true);
  await page.setCacheEnabled(false);
  await clearJournals(page, context.address);  // a first visitor has none
  page.on('response', onResponse);
  if (slowCpu > 1) {
    const devtools = await page.createCDPSession();
    await devtools.send('Emulation.setCPUThrottlingRate', { rate: slowCpu });
  }
  if (phoneNetwork) {
    const devtools = await page.createCDPSession();
    await devtools.send('Network.enable');
    await devtools.send('Network.emulateNetworkConditions', {
      offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8,
    });
  }
  await watchFirstQuestion(page);
  await page.goto(context.address);
  await page.waitForFunction(() => window.questionShown !== undefined, { timeout: 20000, polling: 50 });
  return page;
}

// Plays months in a page at the game's menu with soak.sav among its saves: each loads the save,
// lets the month pass and answers the pause, typed into the terminal as keys are. Gives for
// each month the time in ms of the load (from its typed line to the loaded month's menu in the
// log) and of the month's answer (from letting it pass to the next month's menu).
export async function playMonths(page, months) {
  return page.evaluate(async (count) => {
    let menuShown = null;
    new MutationObserver((changes) => {
      const lines = changes.flatMap((change) => [...change.addedNodes]);
      if (lines.some((line) => line.textContent.includes('何もしない→10'))) menuShown?.();
    }).observe(document.getElementById('log'), { childList: true });
    const menu = () => new Promise((resolve) => { menuShown = resolve; });
    const loads = [];
    const answers = [];
    for (let month = 0; month < count; ++month) {
      const started = performance.now();
      let shown = menu();
      window.marutebo.terminal.input('9 soak.sav\r', true);
      await shown;  // the loaded month's menu
      const loaded = performance.now();
      shown = menu();
      window.marutebo.terminal.input('10\r', true);
      window.marutebo.terminal.input('x\r', true);
      await shown;  // the next month's
      loads.push(loaded - started);
      answers.push(performance.now() - loaded);
    }
    return { loads, answers };
  }, months);
}

// Pastes a save's load and then months into a page at the game's menu with soak.sav among its
// saves, as a player's paste reaches the terminal (one paste event), with menu 0 at the end,
// which ends the game. Each month lets the month pass and answers the pause: the first 300 with
// a short line (all 300 fit in one of the page's 16 KiB slices of keys, so only its yielding
// between lines lets the browser draw there), the rest, up to the bytes asked for, with a
// 3000-character line. No line but the first waits for the browser's storage, so only the page
// itself lets the browser draw and run other tasks while the game takes them. Until the game has
// ended it counts animation frames, and runs tasks of its own one after another (queued as the
// page queues its own: a message to itself), noting at each the months settled by then. Gives
// the months pasted, the months settled, the gaps in ms between frames and the months settled at
// each task.
export async function pasteMonths(page, bytes) {
  const shortMonth = '10\nx\n';
  const longMonth = `10\n${'x'.repeat(3000)}\n`;
  const shortMonths = 300;
  const longMonths = Math.floor((bytes - shortMonths * shortMonth.length) / longMonth.length);
  const pasted = '9 soak.sav\n' + shortMonth.repeat(shortMonths) + longMonth.repeat(longMonths) + '0\n';
  const took = await page.evaluate(async (pasted) => {
    let settled = 0;
    let ended = null;
    new MutationObserver((changes) => {
      for (const line of changes.flatMap((change) => [...change.addedNodes])) {
        if (line.textContent === '決算') settled += 1;
      }
    }).observe(document.getElementById('log'), { childList: true });
    new MutationObserver(() => ended()).observe(document.getElementById('ended'), { attributes: true });
    let running = true;
    const frames = [];
    const frame = (time) => { frames.push(time); if (running) requestAnimationFrame(frame); };
    requestAnimationFrame(frame);
    const settledByTask = [];
    const tasks = new MessageChannel();
    tasks.port1.onmessage = () => { settledByTask.push(settled); if (running) tasks.port2.postMessage(null); };
    await new Promise((resolve) => { setTimeout(resolve, 50); });  // frames counted before the paste
    const over = new Promise((resolve) => { ended = resolve; });
    tasks.port2.postMessage(null);
    const data = new DataTransfer();
    data.setData('text/plain', pasted);
    document.querySelector('.xterm-helper-textarea')
      .dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    await over;
    running = false;
    const gaps = frames.slice(1).map((time, i) => time - frames[i]);
    return { gaps, settled, settledByTask };
  }, pasted);
  return { months: shortMonths + longMonths, ...took };
}
