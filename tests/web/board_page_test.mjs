// The page with a board of the day, in headless Chromium or Firefox (MARUTEBO_BROWSER): a site
// built by web/build-site with a board's URL, a real marutebo-board on SQLite beside it. A game
// of the day played on the page is sent to the board and listed in the page's board panel,
// where a name with markup stays text and a listed game plays back in the terminal; a site
// built without a board asks no server for anything (the page's own test).
// Usage: node board_page_test.mjs GAME_BUILD BOARD
//   GAME_BUILD  the web build's game folder (build-web/game), which build-site puts together
//   BOARD       the board's program (build/marutebo-board)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { start, openPage, typeLines, closeAll, ready, skipUnlessRunnable } from './browser.mjs';

const [gameBuild, boardProgram] = process.argv.slice(2).map((path) => resolve(path));
const buildSite = new URL('../../web/build-site', import.meta.url).pathname;
skipUnlessRunnable(join(gameBuild, 'marutebo.wasm'), "the page's game");

const folder = mkdtempSync(join(tmpdir(), 'marutebo-board-page-'));
const site = join(folder, 'site');
let browser;
let board;
let boardAddress;

// The board, allowing the page's origin; its first line says where it listens.
function startBoard(origin) {
  const process = spawn(boardProgram, ['--listen', '127.0.0.1:0', '--database', `sqlite:${join(folder, 'board.sqlite')}`,
                                       '--allow-origin', origin], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    process.once('exit', (status) => reject(new Error(`the board ended: ${status}`)));
    createInterface({ input: process.stdout }).once('line', (line) => {
      const found = /^marutebo-board: listening on (http:\/\/127\.0\.0\.1:\d+)\/$/.exec(line);
      if (found) resolve({ process, address: found[1] });
      else reject(new Error(`the board said: ${line}`));
    });
  });
}

// The site's server reads each file when it is asked for: it is started on the folder first
// (its origin is the board's to allow), and the site is put together there once the board's
// address is known.
before(async () => {
  browser = await start(site);
  board = await startBoard(new URL(browser.address).origin);
  boardAddress = board.address;
  execFileSync(buildSite, [gameBuild, site, boardAddress], { stdio: 'inherit' });
});
after(async () => {
  await closeAll();
  board?.process.removeAllListeners('exit');
  board?.process.kill('SIGTERM');
  rmSync(folder, { recursive: true, force: true });
});

// Problems of the page, but for the requests it makes to its board.
const ownProblems = (problems) => problems.filter((problem) => !problem.includes(`another origin: ${boardAddress}/`));
const noticeShown = (page, pattern) => page.waitForFunction(
  (source) => new RegExp(source).test(document.getElementById('notices').textContent), { timeout: 20000 }, pattern.source);

test('the site names its board: board.json, and the page may connect there alone', () => {
  assert.deepEqual(JSON.parse(readFileSync(join(site, 'board.json'), 'utf8')), { url: boardAddress });
  const index = readFileSync(join(site, 'index.html'), 'utf8');
  assert.match(index, new RegExp(`connect-src 'self' blob: ${boardAddress}[;"]`));
  assert.throws(() => execFileSync(buildSite, [gameBuild, join(folder, 'other'), "http://x'; script-src *"], { stdio: 'pipe' }),
                /not a board's URL/);
});

test("a game of the day, sent from the page, is listed on today's board and plays back", async () => {
  const { page, problems } = await openPage(browser, Date.now());
  assert.equal(await page.$eval('#send-to-board', (button) => button.hidden), true);
  await page.waitForSelector('#board:not([hidden])');
  await page.click('#daily');
  await ready(page);
  await typeLines(page, ['1', '<b>B</b>', '10', 'x', '0']);
  await page.waitForSelector('#send-to-board:not([hidden])', { timeout: 60000 });
  await page.click('#send-to-board');
  await noticeShown(page, /ボードに載りました: 1 位、点数 \d+/);
  await page.waitForFunction(() => document.querySelector('#board-list li bdi')?.textContent === '<b>B</b>');
  const listed = await page.$eval('#board-list', (list) => ({ text: list.textContent, markup: list.querySelector('b') !== null }));
  assert.equal(listed.markup, false, 'the name is shown as text');
  assert.match(listed.text, /^1\. <b>B<\/b> \d+ · 1 か月、終了1 month, quit 見るwatch$/);
  assert.equal(await page.$eval('#send-to-board', (button) => button.hidden), true, 'sent once');
  const day = new Date().toISOString().slice(0, 10);
  const { games } = await (await fetch(`${boardAddress}/api/days/${day}`)).json();
  assert.deepEqual(games.map((game) => [game.name, game.months, game.ending]), [['<b>B</b>', 1, 'quit']]);
  // Watched: the terminal shows the listed game to the journal's end (its mark, not the end
  // of the game played here), and the log holds its lines.
  await page.click('#board-list li button');
  await page.waitForFunction(() => document.querySelector('.xterm-rows').textContent.includes('記録はここまでです') &&
                                   !document.getElementById('ended').hidden, { timeout: 60000 });
  assert.match(await page.$eval('#log', (log) => log.textContent), /^マルテボVer1\.3\.1.*<b>B<\/b>店舗この名前ではじめます。/s);
  assert.deepEqual(ownProblems(problems), []);
  await page.close();
});

test('an ordinary game is not offered to the board', async () => {
  const { page, problems } = await openPage(browser, Date.now());
  await typeLines(page, ['1', 'ORD', '0']);
  await page.waitForSelector('#ended:not([hidden])', { timeout: 60000 });
  await page.waitForFunction(() => document.getElementById('report').hidden === false, { timeout: 20000 });
  assert.equal(await page.$eval('#send-to-board', (button) => button.hidden), true);
  assert.deepEqual(ownProblems(problems), []);
  await page.close();
});
