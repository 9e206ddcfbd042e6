// The web rows of the benchmark: from navigation to the game's first question visible in the
// terminal, median of 9 loads in headless Chromium on localhost, and the bytes the page
// fetches: as the server sent them (with the encoding the browser took), and the sum of the
// files' gzip and brotli copies, and (the most in any load) what came before the first
// question was drawn; the same on a phone's network with the CPU slowed 4 times (150 ms,
// 1.6 Mbit/s down), median of 3 loads, with when the loading state first shows; then a
// 600-month game in one page: the median time of a month's answer (letting it pass and
// answering the pause) over months 1-20 and over months 581-600, and of the save's load that
// begins each month (a read of the browser's storage); then a paste of 1 MiB of months in a new
// game, and the longest gap between two frames while the game takes it; then a journal cut off
// (JOURNAL: a 1,000-month game's, without its last record) put in the page's storage, and a
// new tab resuming it: from the navigation's start until its last month is drawn again,
// median of 5; then a 10,000-month game's months (LONG, its journal) charted and tabled on the
// page, median of 5.
// Usage: node bench/web.mjs SITE JOURNAL LONG   (prints one line of JSON)
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { start, openPage, openSoakGame, playMonths, pasteMonths, firstVisit } from '../tests/web/browser.mjs';

const site = resolve(process.argv[2]);
const cutOff = readFileSync(resolve(process.argv[3]));
const longGame = readFileSync(resolve(process.argv[4]));
const loads = 9;
const chromium = await start(site);
const times = [];
const fetched = new Set();
const sent = new Map();  // each file's bytes as sent, and their encoding
// Each load a first visit, on the network given.
async function load(phoneNetwork) {
  const page = await firstVisit(chromium, {
    phoneNetwork, slowCpu: phoneNetwork ? 4 : 1, onResponse: (response) => {
      const path = new URL(response.url()).pathname;
      fetched.add(path);
      const headers = response.headers();
      if (response.status() === 200) {
        sent.set(path, { bytes: Number(headers['content-length'] ?? 0), encoding: headers['content-encoding'] ?? 'none' });
      }
    },
  });
  const shown = await page.evaluate(() => ({
    question: window.questionShown,
    loading: window.loadingShown,
    // The bytes that came (as sent: compressed where the server compressed them, each with its
    // response's headers) before the first question was drawn: the page's own and each file it
    // fetched.
    bytesBefore: [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
      .filter((entry) => entry.responseEnd <= window.questionShown)
      .reduce((sum, entry) => sum + entry.transferSize, 0),
  }));
  await page.close();
  return shown;
}
const bytesBefore = [];
for (let i = 0; i < loads; ++i) {
  const shown = await load(false);
  times.push(shown.question);
  bytesBefore.push(shown.bytesBefore);
}
const slow = [];
for (let i = 0; i < 3; ++i) slow.push(await load(true));
const { page } = await openSoakGame(chromium);
const months = await playMonths(page, 600);
await page.close();
const pasting = await openSoakGame(chromium);
const pasted = await pasteMonths(pasting.page, 1 << 20);
const median = (some) => [...some].sort((a, b) => a - b)[some.length >> 1];

// Resumed, the whole game so far is shown at once: its log full (it keeps 4,500 to 5,000
// lines) and its menu in the terminal's rows.
async function resumed() {
  const { page: holder } = await openPage(chromium);  // its own game's journal is held by it
  await holder.evaluate((journal) => new Promise((done) => {
    const request = indexedDB.open('marutebo-journals', 1);
    request.onsuccess = () => {
      const transaction = request.result.transaction(['journals', 'records'], 'readwrite');
      transaction.objectStore('journals').put({ id: 'cut-off', started: 0 });
      transaction.objectStore('records').put({ journal: 'cut-off', n: 0, bytes: Uint8Array.fromBase64(journal) });
      transaction.oncomplete = () => { request.result.close(); done(); };
    };
  }), cutOff.toString('base64'));
  const page = await chromium.browser.newPage();
  await page.setBypassServiceWorker(true);
  await page.evaluateOnNewDocument(() => {
    new MutationObserver((changes, observer) => {
      const rows = document.querySelector('.xterm-rows');
      if (rows?.textContent.includes('ロード→9') && document.getElementById('log').childElementCount >= 4500) {
        window.resumedShown = performance.now();
        observer.disconnect();
      }
    }).observe(document, { childList: true, subtree: true, characterData: true });
  });
  await page.goto(chromium.address);
  await page.waitForFunction(() => window.resumedShown !== undefined, { timeout: 20000, polling: 50 });
  const took = await page.evaluate(() => window.resumedShown);
  await page.close();
  await holder.close();
  return took;
}
const resumes = [];
for (let i = 0; i < 5; ++i) resumes.push(await resumed());

// The history module loaded first (a game's end loads it); then from the call until the
// chart and the table are laid out.
const charting = (await openPage(chromium)).page;
const historyTimes = await charting.evaluate(async (journal) => {
  const { HistoryPanel } = await import('./history-panel.js');
  const panel = await HistoryPanel.load({ report: document.getElementById('report'),
                                          hall: document.getElementById('hall-list'), notice: () => {} });
  const bytes = Uint8Array.fromBase64(journal);
  const times = [];
  for (let i = 0; i < 5; ++i) {
    const started = performance.now();
    panel.show(bytes);
    document.getElementById('report').getBoundingClientRect();
    times.push(performance.now() - started);
  }
  return times;
}, longGame.toString('base64'));
await charting.close();
await chromium.close();
times.sort((a, b) => a - b);
const files = [...fetched].map((path) => (path.endsWith('/') ? path + 'index.html' : path));
const gzipped = files.reduce((sum, path) => sum + gzipSync(readFileSync(join(site, path))).length, 0);
const brotli = files.reduce((sum, path) => sum + readFileSync(join(site, path + '.br')).length, 0);
const sentBytes = [...sent.values()].reduce((sum, each) => sum + each.bytes, 0);
const encodings = [...new Set([...sent.values()].map((each) => each.encoding))].join(',');
const raw = files.reduce((sum, path) => sum + readFileSync(join(site, path)).length, 0);
console.log(JSON.stringify({ medianMs: times[(loads - 1) / 2], minMs: times[0], maxMs: times[loads - 1],
                             files: files.length, rawBytes: raw, gzipBytes: gzipped, brotliBytes: brotli,
                             sentBytes, encodings, bytesBeforeQuestion: Math.max(...bytesBefore),
                             slowMedianMs: median(slow.map((each) => each.question)),
                             slowLoadingMs: median(slow.map((each) => each.loading)),
                             monthMsFirst20: median(months.answers.slice(0, 20)),
                             monthMsLast20: median(months.answers.slice(-20)),
                             loadMsFirst20: median(months.loads.slice(0, 20)),
                             loadMsLast20: median(months.loads.slice(-20)),
                             pasteLongestGapMs: Math.round(Math.max(...pasted.gaps)),
                             resumeMs: median(resumes), historyMs: median(historyTimes) }));
