// The web rows of the benchmark: from navigation to the game's first question visible in the
// terminal, median of 9 loads in headless Chromium on localhost, and the bytes the page
// fetches, each gzipped as a web server would send it; the same on a phone's network (150 ms,
// 1.6 Mbit/s down), median of 3 loads, with when the loading state first shows; then a
// 600-month game in one page: the median time of a month's answer (letting it pass and
// answering the pause) over months 1-20 and over months 581-600, and of the save's load that
// begins each month (a read of the browser's storage); then a paste of 1 MiB of months in a new
// game, and the longest gap between two frames while the game takes it.
// Usage: node bench/web.mjs SITE   (prints one line of JSON)
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { start, openSoakGame, playMonths, pasteMonths, firstVisit } from '../tests/web/browser.mjs';

const site = resolve(process.argv[2]);
const loads = 9;
const chromium = await start(site);
const times = [];
const fetched = new Set();
// Each load a first visit, on the network given.
async function load(phoneNetwork) {
  const page = await firstVisit(chromium, {
    phoneNetwork, onResponse: (response) => fetched.add(new URL(response.url()).pathname),
  });
  const shown = await page.evaluate(() => ({ question: window.questionShown, loading: window.loadingShown }));
  await page.close();
  return shown;
}
for (let i = 0; i < loads; ++i) times.push((await load(false)).question);
const slow = [];
for (let i = 0; i < 3; ++i) slow.push(await load(true));
const { page } = await openSoakGame(chromium);
const months = await playMonths(page, 600);
await page.close();
const pasting = await openSoakGame(chromium);
const pasted = await pasteMonths(pasting.page, 1 << 20);
const median = (some) => [...some].sort((a, b) => a - b)[some.length >> 1];
await chromium.close();
times.sort((a, b) => a - b);
const files = [...fetched].map((path) => (path.endsWith('/') ? path + 'index.html' : path));
const gzipped = files.reduce((sum, path) => sum + gzipSync(readFileSync(join(site, path))).length, 0);
const raw = files.reduce((sum, path) => sum + readFileSync(join(site, path)).length, 0);
console.log(JSON.stringify({ medianMs: times[(loads - 1) / 2], minMs: times[0], maxMs: times[loads - 1],
                             files: files.length, rawBytes: raw, gzipBytes: gzipped,
                             slowMedianMs: median(slow.map((each) => each.question)),
                             slowLoadingMs: median(slow.map((each) => each.loading)),
                             monthMsFirst20: median(months.answers.slice(0, 20)),
                             monthMsLast20: median(months.answers.slice(-20)),
                             loadMsFirst20: median(months.loads.slice(0, 20)),
                             loadMsLast20: median(months.loads.slice(-20)),
                             pasteLongestGapMs: Math.round(Math.max(...pasted.gaps)) }));
