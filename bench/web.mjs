// The web row of the benchmark: from navigation to the game's first question visible in the
// terminal, median of 9 loads in headless Chromium on localhost, and the bytes the page
// fetches, each gzipped as a web server would send it; then a 600-month game in one page, the
// median time of a month's answer over months 1-20 and over months 581-600.
// Usage: node bench/web.mjs SITE   (prints one line of JSON)
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { start, openSoakGame, playMonths, watchFirstQuestion } from '../tests/web/browser.mjs';

const site = resolve(process.argv[2]);
const loads = 9;
const chromium = await start(site);
const times = [];
const fetched = new Set();
for (let i = 0; i < loads; ++i) {
  const page = await chromium.browser.newPage();
  await page.setBypassServiceWorker(true);  // each load from the server, as a first visit
  page.on('response', (response) => fetched.add(new URL(response.url()).pathname));
  await watchFirstQuestion(page);
  await page.goto(chromium.address);
  await page.waitForFunction(() => window.questionShown !== undefined, { timeout: 20000 });
  times.push(await page.evaluate(() => window.questionShown));
  await page.close();
}
const { page } = await openSoakGame(chromium);
const months = await playMonths(page, 600);
const median = (some) => [...some].sort((a, b) => a - b)[some.length >> 1];
await chromium.close();
times.sort((a, b) => a - b);
const files = [...fetched].map((path) => (path.endsWith('/') ? path + 'index.html' : path));
const gzipped = files.reduce((sum, path) => sum + gzipSync(readFileSync(join(site, path))).length, 0);
const raw = files.reduce((sum, path) => sum + readFileSync(join(site, path)).length, 0);
console.log(JSON.stringify({ medianMs: times[(loads - 1) / 2], minMs: times[0], maxMs: times[loads - 1],
                             files: files.length, rawBytes: raw, gzipBytes: gzipped,
                             monthMsFirst20: median(months.slice(0, 20)),
                             monthMsLast20: median(months.slice(-20)) }));
