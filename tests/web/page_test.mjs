// The page in headless Chromium, or Firefox with MARUTEBO_BROWSER=firefox: the game's
// dialogue, typing, saves in the browser's storage. What only Chromium's own protocol can do
// (an input method's composition, a native paste, the storage's quota, the network cut or
// slowed, the installability check) is tested in Chromium alone, and Firefox skips it saying so.
// Usage: node page_test.mjs SITE CASES LINUX_GAME
//   SITE        the built site (build-web/site)
//   CASES       the black-box transcript cases (tests/blackbox/cases)
//   LINUX_GAME  the Linux build of the game, whose saves the page's must equal
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { deflateRawSync } from 'node:zlib';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { start, openPage, logText, typeLines, waitForLog, frozenClock, closeAll, ready, playMonths, openSoakGame, pasteMonths, firstVisit, inFirefox, downloadsFolder, skipUnlessRunnable, uploaded } from './browser.mjs';

const [site, cases, linuxGame, frontEnd] = process.argv.slice(2).map((path) => resolve(path));
skipUnlessRunnable(join(site, 'index.html'), 'the site');
let browser;

before(async () => { browser = await start(site); });

const chromiumOnly = (why) => (inFirefox ? { skip: `Chromium only: ${why}` } : {});
after(closeAll);

const cp932 = new TextDecoder('shift_jis');

function lines(file) {
  return readFileSync(file, 'utf8').split('\n').slice(0, -1);
}

async function gameEnded(page) {
  await page.waitForSelector('#ended:not([hidden])', { timeout: 60000 });
}

// The bytes the page's download link for name gives, downloaded as a player would (the
// browser may change characters a file name cannot hold, so the one file downloaded is read).
async function downloaded(page, name) {
  await page.waitForFunction((n) => [...document.querySelectorAll('#save-list a')].some((a) => a.download === n), {}, name);
  return downloadedBy(page, () => page.evaluate((n) => [...document.querySelectorAll('#save-list a')]
    .find((a) => a.download === n).click(), name));
}

// The one file that click (an async function) makes the page download.
async function downloadedBy(page, click) {
  // Firefox puts downloads in its profile's folder, emptied first; Chromium where told.
  const folder = inFirefox ? downloadsFolder(page) : mkdtempSync(join(tmpdir(), 'marutebo-download-'));
  if (inFirefox) {
    for (const file of readdirSync(folder)) rmSync(join(folder, file));
  } else {
    const devtools = await page.createCDPSession();
    await devtools.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  }
  await click();
  // Done when no partial file is left: Firefox makes the file empty first, and writes it
  // under .part (Chromium under .crdownload) until it is whole.
  let done = [];
  for (let waited = 0; waited < 10000 && done.length === 0; waited += 50) {
    await new Promise((next) => setTimeout(next, 50));
    const files = readdirSync(folder);
    const partial = files.some((file) => file.endsWith('.crdownload') || file.endsWith('.part'));
    done = partial ? [] : files;
  }
  const bytes = done.length === 1 ? readFileSync(join(folder, done[0])) : null;
  if (!inFirefox) rmSync(folder, { recursive: true, force: true });
  return bytes;
}

async function pressControl(page, key) {
  await page.keyboard.down('Control');
  await page.keyboard.press(key);
  await page.keyboard.up('Control');
}

// Waits until a row of the terminal (its text, trailing blanks left out) passes the check;
// failing, says which keys and what the screen showed.
async function screenShows(page, check, what) {
  const rows = () => page.$$eval('.xterm-rows > div', (all) => all.map((row) => row.textContent.trimEnd()));
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline) {
    if ((await rows()).some(check)) return;
    await new Promise((done) => setTimeout(done, 50));
  }
  assert.fail(`after ${what} the screen shows:\n${(await rows()).join('\n')}`);
}

// The control the keyboard is on in the saves list, and its file: "remove b.sav".
const focusedControl = () => `${document.activeElement.className} ${document.activeElement.closest('li')?.querySelector('.name')?.textContent}`;

// Types the lines and waits until the log holds the text wanted.
async function typeAndWait(page, typed, wanted) {
  await typeLines(page, typed);
  await page.waitForFunction((text) => {
    const log = document.querySelector('[role="log"]');
    return [...log.children].some((line) => line.textContent.includes(text));
  }, { timeout: 20000 }, wanted);
}

// The environment that freezes a Linux program's clock at clock ("2026-01-01 00:00:00"):
// libfaketime preloaded, as the faketime program does, without the semaphore that a faketime
// killed leaves behind for the next one of its pid. LIBFAKETIME names another library.
const libfaketime = process.env.LIBFAKETIME ?? readdirSync('/usr/lib')
  .map((folder) => join('/usr/lib', folder, 'faketime', 'libfaketime.so.1')).find(existsSync);
const faketimeMissing = libfaketime && existsSync(libfaketime) ? false
  : 'libfaketime.so.1 is not installed (make test installs faketime)';
function frozenAt(clock) {
  return { ...process.env, TZ: 'UTC', LC_ALL: 'C.UTF-8', LD_PRELOAD: libfaketime, FAKETIME: clock };
}

// The journal of a game the terminal front end plays from input in folder (its state folder
// too), under the transcripts' frozen clock: its path.
function terminalJournal(folder, input) {
  execFileSync(frontEnd, [], { cwd: folder, input, env: { ...frozenAt('2026-01-01 00:00:00'), XDG_STATE_HOME: folder },
                               stdio: ['pipe', 'ignore', 'inherit'], maxBuffer: 1 << 30 });
  const [name] = readdirSync(join(folder, 'marutebo')).filter((file) => file.endsWith('.journal'));
  return join(folder, 'marutebo', name);
}

// The Linux game, played with the same input under the same frozen clock; gives the folder.
function playOnLinux(typed) {
  const folder = mkdtempSync(join(tmpdir(), 'marutebo-linux-'));
  const clock = new Date(frozenClock).toISOString().replace('T', ' ').slice(0, 19);
  execFileSync(linuxGame, [], {
    cwd: folder, input: cp932Encode(typed.map((line) => line + '\n').join('')), env: frozenAt(clock),
  });
  return folder;
}

// Text as CP932 for the Linux game's input, by iconv, the source of the game's table.
function cp932Encode(text) {
  return execFileSync('iconv', ['-f', 'UTF-8', '-t', 'CP932'], { input: Buffer.from(text) });
}

for (const name of readdirSync(cases).sort()) {
  test(`transcript ${name} typed into the page`, { skip: faketimeMissing }, async () => {
    const { page, problems } = await openPage(browser);
    const typed = lines(join(cases, name, 'input.txt'));
    await typeLines(page, typed);
    // Then the input ends, as when the Linux game's input runs out (keys after the game's
    // end go nowhere).
    await pressControl(page, 'd');
    await gameEnded(page);
    assert.equal(await logText(page), readFileSync(join(cases, name, 'expected.txt'), 'utf8'));
    const afterFolder = join(cases, name, 'after');
    for (const file of existsSync(afterFolder) ? readdirSync(afterFolder) : []) {
      const saved = await downloaded(page, file);
      assert.equal(cp932.decode(saved), readFileSync(join(afterFolder, file), 'utf8').replaceAll('\n', '\r\n'));
      // Byte for byte what the Linux build saves for the same game.
      const linux = playOnLinux(typed);
      assert.deepEqual(saved, readFileSync(join(linux, file)));
      rmSync(linux, { recursive: true });
    }
    assert.deepEqual(problems, []);
    await page.close();
  });
}

test('the end of a game offers a new one, from the keyboard', async () => {
  const { page, problems } = await openPage(browser);
  await typeLines(page, ['2', 'typed after the end']);
  await gameEnded(page);
  assert.match(await page.$eval('#notices', (notices) => notices.textContent), /ゲームは終わりました/);
  // The terminal says so too, with no cursor left blinking at a prompt, after the game's last
  // line (the one that the answer which ended it made).
  await screenShows(page, (row) => row.includes('ゲームは終わりました (the game has ended)'), 'the end');
  const rows = await page.$$eval('.xterm-rows > div', (all) => all.map((row) => row.textContent));
  const last = rows.findIndex((row) => row.includes('では終了します。'));
  assert.ok(last >= 0 && last < rows.findIndex((row) => row.includes('ゲームは終わりました')), rows.join('\n'));
  // The answer field takes nothing more, and says so.
  await page.waitForFunction(() => document.getElementById('answer').disabled, { timeout: 5000 });
  assert.match(await page.$eval('#answer', (field) => field.placeholder), /the game has ended/);
  await page.waitForFunction(() => document.querySelector('#terminal .xterm-cursor') === null, { timeout: 5000 });
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'new-game');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('#ended').hidden);
  await ready(page);
  assert.equal(await logText(page), 'マルテボVer1.3.1\n\n--------------------------------------\nゲームを始めますか?(y→1/n→2)\n');
  assert.deepEqual(problems, []);
  await page.close();
});

// axe-core's accessibility rules, run in the page as it stands (evaluated through the
// DevTools protocol, which the page's Content-Security-Policy does not govern).
const axeFile = new URL('../../web/node_modules/axe-core/axe.min.js', import.meta.url);
const axeSource = existsSync(axeFile) ? readFileSync(axeFile, 'utf8') : null;
const axeMissing = axeSource ? false
  : 'axe-core is not installed (make web-test-packages, which make test runs, installs it)';

// WCAG 2.2's A and AA rules (target sizes among them, which axe runs only when asked) and its
// best practices.
async function axeViolations(page) {
  await page.evaluate(axeSource);
  return page.evaluate(async () => (await axe.run(document, {
    runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'] },
    rules: { 'target-size': { enabled: true } },
  })).violations.map((violation) =>
    `${violation.id} (${violation.impact}): ${violation.nodes.map((node) => node.target.join(' ')).join(', ')}`));
}

test('axe-core finds no violation at the start, mid-game, at the end, at 360 px, watching and in the help', { skip: axeMissing }, async () => {
  const { page, problems } = await openPage(browser);
  assert.deepEqual(await axeViolations(page), [], 'at the start');
  await typeAndWait(page, ['1', 'ABC'], '何もしない→10');
  assert.deepEqual(await axeViolations(page), [], 'mid-game');
  await typeLines(page, ['0']);
  await gameEnded(page);
  await page.waitForSelector('#report:not([hidden]) svg');
  assert.deepEqual(await axeViolations(page), [], 'at the end, the report open');
  await page.setViewport({ width: 360, height: 740 });
  assert.deepEqual(await axeViolations(page), [], 'at 360 px');
  await page.click('#share');
  await page.waitForSelector('#share-link:not([hidden])');
  assert.deepEqual(await axeViolations(page), [], 'the link shown');
  const link = new URL(await page.$eval('#share-url', (field) => field.value));
  await page.evaluate((fragment) => { window.location.hash = fragment; }, link.hash);
  await page.waitForSelector('#watch-controls:not([hidden])', { timeout: 20000 });
  await page.click('#watch-controls [data-key=" "]');
  await page.waitForSelector('#watch-controls [data-key=" "][aria-pressed="true"]');
  assert.deepEqual(await axeViolations(page), [], 'watching, paused');
  await page.click('#watch-controls [data-key="q"]');
  await gameEnded(page);
  assert.deepEqual(await axeViolations(page), [], 'the watch stopped');
  await page.click('#show-help');
  await page.waitForSelector('#help[open]');
  assert.deepEqual(await axeViolations(page), [], 'the help open');
  assert.deepEqual(problems, []);
  await page.close();
});

// The question the game asks is the description of the terminal's input and of the answer
// field, whichever the keys are in: a screen reader names it there.
test('the question is named with the fields the player answers in', async () => {
  const { page, problems } = await openPage(browser);
  // Each field's description, once both are the question (or as they are after 5 s).
  const descriptions = () => ['#terminal textarea', '#answer'].map((field) =>
    document.getElementById(document.querySelector(field).getAttribute('aria-describedby'))?.textContent);
  const describedAs = async (question) => {
    await page.waitForFunction(`(${descriptions})().every((text) => text === ${JSON.stringify(question)})`,
                               { timeout: 5000 }).catch(() => {});
    assert.deepEqual(await page.evaluate(descriptions), [question, question]);
  };
  await describedAs('ゲームを始めますか?(y→1/n→2)');
  await typeLines(page, ['1']);
  await describedAs('それではゲーム本編開始します。 はじめる店の名前を入力してください');
  await typeLines(page, ['ABC']);
  await describedAs('何をしますか？ (終わる→0 社員を集める→1 商品仕入れ→2 店を作る→3) ' +
                    '(借金する→4 借金返済→5 株購入→6 株売る→7 セーブ→8) (ロード→9 何もしない→10)');
  assert.deepEqual(problems, []);
  await page.close();
});

// The store name the game confirms, from the log.
const confirmed = (name) => `${name}店舗この名前ではじめます。`;

test('line editing: the game gets the line the screen shows', chromiumOnly("an input method's composition (Input.imeSetComposition)"), async () => {
  const rows = [
    // keys after '1' starts the game, the store name the game must get
    [['type:丸亀屋本店', 'Backspace', 'Backspace', 'type:支店'], '丸亀屋支店'],
    [['type:abc', 'ArrowLeft', 'ArrowLeft', 'type:X'], 'aXbc'],
    [['type:亀屋', 'Home', 'type:丸', 'End', 'type:本'], '丸亀屋本'],
    [['type:xyz', 'ctrl:u', 'type:丸亀'], '丸亀'],
    [['type:丸亀 屋', 'ctrl:w', 'Backspace', 'type:屋'], '丸亀屋'],
    [['ArrowUp', 'type:亀'], '亀'],  // Up recalls answers to this question only: not the 1
    // An input method: the reading while composing, then the word it commits, whole.
    [['type:本', 'ime:まるがめ/丸亀', 'type:屋'], '本丸亀屋'],
  ];
  for (const [keys, name] of rows) {
    const { page, problems } = await openPage(browser);
    const devtools = await page.createCDPSession();
    await typeLines(page, ['1']);
    await screenShows(page, (row) => row.startsWith('はじめる店の名前'), "'1'");  // as a player sees it
    for (const key of keys) {
      if (key.startsWith('ime:')) {
        const [reading, word] = key.slice(4).split('/');
        await devtools.send('Input.imeSetComposition', { text: reading, selectionStart: reading.length, selectionEnd: reading.length });
        await devtools.send('Input.insertText', { text: word });
        await screenShows(page, (row) => row.includes(word), key);  // a player sees it, then types on
      } else if (key.startsWith('type:')) await page.keyboard.type(key.slice(5));
      else if (key.startsWith('ctrl:')) await pressControl(page, key.slice(5));
      else await page.keyboard.press(key);
    }
    // The screen shows the line as the game will get it.
    await screenShows(page, (row) => row === name, keys.join(' '));
    await typeAndWait(page, [''], confirmed(name));
    assert.deepEqual(problems, [], keys.join(' '));
    await page.close();
  }
});

test('a line wider than the terminal wraps, and edits at its start show where they are', async () => {
  const { page, problems } = await openPage(browser);
  await page.setViewport({ width: 360, height: 740 });
  const columns = await page.evaluate(() => document.querySelector('.xterm-rows > div').textContent.length);
  const kanji = '丸亀屋'.repeat(Math.ceil(columns / 3));  // two cells each: about two rows
  await typeLines(page, ['1']);
  await page.keyboard.type(kanji);
  await page.keyboard.press('Home');
  await page.keyboard.type('X');
  await page.keyboard.press('End');
  await page.keyboard.press('Backspace');
  const name = 'X' + kanji.slice(0, -1);
  // The rows from the one that starts the line hold it whole, cut where the terminal wraps.
  await page.waitForFunction((text) => {
    const rows = [...document.querySelectorAll('.xterm-rows > div')].map((row) => row.textContent.trimEnd());
    const first = rows.findIndex((row) => row.startsWith('X丸'));
    return first >= 0 && rows.slice(first, first + 3).join('') === text;
  }, { timeout: 5000 }, name);
  await typeAndWait(page, [''], confirmed(name));
  assert.deepEqual(problems, []);
  await page.close();
});

test('a pasted block of lines is sent line by line, its control characters left out', chromiumOnly("a native paste event"), async () => {
  const { page, problems } = await openPage(browser);
  await page.evaluate(() => {
    const pasted = new DataTransfer();
    pasted.setData('text/plain', '1\r\n丸\x1b[31m亀\x07屋\n');
    document.querySelector('.xterm-helper-textarea')
      .dispatchEvent(new ClipboardEvent('paste', { clipboardData: pasted, bubbles: true, cancelable: true }));
  });
  await typeAndWait(page, [], confirmed('丸亀屋'));  // ESC [31m dropped whole, as BEL
  assert.deepEqual(problems, []);
  await page.close();
});

test('a character CP932 lacks is not typed, and pasted it is a visible ?, each with a notice', async () => {
  const { page, problems } = await openPage(browser);
  await typeAndWait(page, ['1', '丸😀'], confirmed('丸'));
  assert.match(await page.$eval('#notices', (notices) => notices.textContent), /「😀」\(U\+1F600\) は CP932 にないため入力できません/);
  await page.evaluate(() => window.marutebo.terminal.paste('8\ncafé.sav\n'));
  await page.waitForFunction(() => document.querySelector('[role="log"]').textContent.includes('セーブ完了'));
  assert.deepEqual(await downloaded(page, 'caf?.sav'), Buffer.from('丸\r\n1000\r\n15\r\n5\r\n50\r\n200\r\n0\r\n1\r\n1\r\n0\r\n'.replace('丸', '\x8a\xdb'), 'latin1'));
  assert.match(await page.$eval('#notices', (notices) => notices.textContent), /「é」\(U\+00E9\) は CP932 にないため \? として貼り付けました/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('～㈱①髙Ⅲ￥\\~ in a store name are saved as their CP932 bytes', async () => {
  const { page, problems } = await openPage(browser);
  const name = '～㈱①髙Ⅲ￥\\~';
  await typeAndWait(page, ['1', name], confirmed(name));
  await typeAndWait(page, ['8', 'kigou.sav'], 'セーブ完了');
  const saved = await downloaded(page, 'kigou.sav');
  assert.deepEqual(saved.subarray(0, 16), Buffer.from([0x81, 0x60, 0x87, 0x8a, 0x87, 0x40, 0xfb, 0xfc,
                                                       0x87, 0x56, 0x81, 0x8f, 0x5c, 0x7e, 0x0d, 0x0a]));
  assert.deepEqual(problems, []);
  await page.close();
});

// A tab closed at the month's end and opened again later, under another clock: the same
// dialogue and the same question, the player's answers between the questions in the log and
// on the screen as they were, and the game goes on from there; a reload does the same.
test('a game cut off by a closed tab goes on where it was, its answers shown as they were', async () => {
  const { page, problems } = await openPage(browser);
  // Each answer once its question is asked, as a player types them: typed ahead, the screen
  // would show them before the game's lines that came between.
  for (const [typed, asked] of [['1', 'はじめる店の名前'], ['続き', '何もしない→10'], ['2', '何個購入しますか'], ['100', '何か1文字'],
                                ['x', '2月']]) {
    await typeAndWait(page, [typed], asked);
  }
  // The terminal's rows once they hold the second month's menu, last.
  const atTheSecondMenu = (shown) => shown.waitForFunction(() => {
    const buffer = window.marutebo.terminal.buffer.active;
    const rows = Array.from({ length: buffer.length }, (_, row) => buffer.getLine(row).translateToString(true));
    return rows.includes('2月') && rows.filter(Boolean).at(-1) === '(ロード→9 何もしない→10)';
  }, { timeout: 20000 });
  await atTheSecondMenu(page);
  const played = await logText(page);
  // The log with its answers ("> " and the line), and the terminal's rows, as a player saw them.
  const transcript = (shown) => shown.$eval('[role="log"]', (log) => [...log.children].map((line) =>
    (line.classList.contains('answer') ? `> ${line.lastChild.textContent}` : line.textContent)).join('\n'));
  const answered = await transcript(page);
  assert.ok(answered.includes('\n> 続き\n') && answered.includes('\n> 100\n') && answered.includes('\n> x\n'));
  const screen = await terminalRows(page);
  await page.close();
  const later = await openPage(browser, frozenClock + 86400 * 1000 * 30, { keepJournals: true });
  await later.page.waitForFunction((text) => document.querySelector('[role="log"]').textContent.includes(text),
                                   { timeout: 20000 }, '2月');
  assert.equal(await logText(later.page), played);
  assert.equal(await transcript(later.page), answered);
  await atTheSecondMenu(later.page);
  assert.deepEqual(await terminalRows(later.page), screen);
  await later.page.reload();
  await ready(later.page);
  assert.equal(await logText(later.page), played);
  assert.equal(await transcript(later.page), answered);
  await typeLines(later.page, ['0']);
  await gameEnded(later.page);
  assert.deepEqual([...problems, ...later.problems], []);
  await later.page.close();
});

// The front end's replay of a journal file, as a player's terminal in UTF-8 shows it.
function replayedInTerminal(journal) {
  const folder = mkdtempSync(join(tmpdir(), 'marutebo-replay-'));
  writeFileSync(join(folder, 'page.journal'), journal);
  const shown = execFileSync(frontEnd, ['--replay', join(folder, 'page.journal')], {
    env: { ...process.env, LC_ALL: 'C.UTF-8', XDG_STATE_HOME: folder },
  }).toString();
  rmSync(folder, { recursive: true });
  return shown;
}

// A journal being watched, shown to its end (the button that shows the rest at once),
// after a pause and a go-on from the terminal's keys.
async function watchToTheEnd(page) {
  await page.waitForSelector('#watch-controls:not([hidden])', { timeout: 20000 });
  await page.focus('#terminal textarea');
  await page.keyboard.press(' ');
  await page.waitForSelector('#watch-controls [data-key=" "][aria-pressed="true"]');
  await page.keyboard.press(' ');
  await page.click('#watch-controls [data-key="Enter"]');
  await gameEnded(page);
}

test("a page's game is watched again from its link in a fresh browser, and in the terminal from its download", async () => {
  const expected = readFileSync(join(cases, 'first_months', 'expected.txt'), 'utf8');
  const { page, problems } = await openPage(browser);
  await typeLines(page, lines(join(cases, 'first_months', 'input.txt')));
  await gameEnded(page);
  const journal = await downloadedBy(page, () => page.click('#download-journal'));
  assert.equal(replayedInTerminal(journal), expected);
  await page.click('#share');
  await page.waitForSelector('#share-link:not([hidden])');
  const link = new URL(await page.$eval('#share-url', (field) => field.value));
  assert.equal(link.origin + link.pathname, new URL(page.url()).origin + '/');
  const elsewhere = await start(site);
  const watcher = await openPage(elsewhere, frozenClock + 86400 * 1000, { fragment: link.hash, asking: false });
  await watchToTheEnd(watcher.page);
  assert.equal(await logText(watcher.page), expected);
  assert.equal(await watcher.page.$eval('#play-on', (button) => button.hidden), true);  // it was finished
  // The link's journal holds no months: its chart and table are those its replay showed, the
  // same as the author's.
  const chartOf = async (shown) => {
    await shown.click('#show-chart');
    await shown.waitForSelector('#report .months [role="cell"]');
    return shown.$eval('#report', (report) => [report.querySelector('svg desc').textContent,
                                               report.querySelector('.months').textContent]);
  };
  const own = await chartOf(page);
  assert.match(own[0], /^3 /);
  assert.deepEqual(await chartOf(watcher.page), own);
  assert.deepEqual([...problems, ...watcher.problems], []);
  await page.close();
  await elsewhere.close();
});

// The rows the terminal shows now, each as text.
function terminalRows(page) {
  return page.evaluate(() => {
    const buffer = window.marutebo.terminal.buffer.active;
    return Array.from({ length: buffer.length }, (_, row) => buffer.getLine(row).translateToString(true));
  });
}

// A link opened in the tab that shows the game (only the fragment changes) is watched. Its
// pause button says "paused", and beside it whose game and "month X of Y": the month of the
// last status report shown whole, of the game's 3. A language button gives the keys back to the watch, where q
// stops it; the terminal says it was stopped, not that the journal ended; and played on, the
// game goes on from the question the watcher had come to: its dialogue again up to there (all
// that was shown, and no further than the author's game), then the watcher's own answers.
test('a link opened in a tab showing the game is watched, paused and stopped as it says, and played on from there', async () => {
  const { page, problems } = await openPage(browser);
  await typeLines(page, lines(join(cases, 'first_months', 'input.txt')));
  await gameEnded(page);
  const gameLines = () => page.$$eval('#log > div:not(.answer)', (lines) => lines.map((line) => line.textContent));
  const authorLines = await gameLines();
  await page.click('#share');
  await page.waitForSelector('#share-link:not([hidden])');
  const link = new URL(await page.$eval('#share-url', (field) => field.value));
  await page.evaluate((fragment) => { window.location.hash = fragment; }, link.hash);
  await page.waitForSelector('#watch-controls:not([hidden])', { timeout: 20000 });
  const pause = '#watch-controls [data-key=" "]';
  await page.focus('#terminal textarea');
  // Paused once the first month's menu is shown (or later: what is checked holds anywhere).
  await page.waitForFunction(() => [...document.getElementById('log').children].some((line) => line.textContent === '何をしますか？'));
  await page.keyboard.press(' ');
  await page.waitForSelector(`${pause}[aria-pressed="true"]`);
  assert.equal(await page.$eval(pause, (button) => button.innerText), '一時停止中paused');  // (the parentheses are CSS's)
  const stoppedLines = await gameLines();
  console.log(`# paused after ${stoppedLines.length} lines: ${await page.$eval('#watch-controls .watch-month', (shown) => shown.textContent)}`);
  // The month of the last report shown to its end (its last line, and the blank line after it).
  let month = 0;
  stoppedLines.forEach((line, at) => {
    const whole = stoppedLines.slice(at).some((later, after) => later.startsWith('株価格') &&
                                                                stoppedLines[at + after + 1] === '');
    if (/^\d+月$/.test(line) && whole) month = Number(line.slice(0, -1));
  });
  assert.equal(await page.$eval('#watch-controls .watch-month', (shown) => shown.textContent),
               month > 0 ? `丸亀屋 · ${month}月 / 3月 (month ${month} of 3)` : '丸亀屋', stoppedLines.slice(-3).join('|'));
  await page.click('#language [data-language="en"]');
  await page.waitForSelector('#language [data-language="en"][aria-pressed="true"]');
  assert.equal(await page.$eval(pause, (button) => button.innerText), 'paused');
  assert.equal(await page.evaluate(() => document.activeElement === document.querySelector('#terminal textarea')), true);
  await page.keyboard.press('q');
  await gameEnded(page);
  const rows = await terminalRows(page);
  assert.ok(rows.includes(' the replay was stopped '), rows.slice(-3).join('|'));
  assert.ok(!rows.includes(' the end of the journal '));
  await page.click('#language [data-language="ja"]');  // played on in the author's language
  await page.evaluate(() => localStorage.removeItem('marutebo-language'));  // the next tests' pages as they were
  await page.click('#play-on');
  await page.waitForFunction(() => document.getElementById('question').textContent !== '', { timeout: 20000 });
  const resumedLines = await gameLines();
  assert.deepEqual(resumedLines.slice(0, stoppedLines.length), stoppedLines, 'all that was shown, shown again');
  assert.ok(resumedLines.length < authorLines.length &&
            resumedLines.every((line, at) => line === authorLines[at]), 'no further than the author went');
  assert.equal(await page.$eval('#ended', (ended) => ended.hidden), true);
  assert.deepEqual(problems, []);
  await page.close();
});

// A hundred months of a player's mix (staff hired, shares bought and sold, months let pass)
// fit a link of at most 2,000 characters, which plays them back.
test("a 100-month game's link is at most 2,000 characters and plays it back", async () => {
  const { page, problems } = await openSoakGame(browser);
  const months = ['1\r1\r', '6\r7\r', '7\r3\r', '10\r', '10\r'];
  const script = '9\rsoak.sav\r' + Array.from({ length: 100 }, (_, month) => `${months[month * 3 % 5]}x\r`).join('');
  await page.evaluate((typed) => window.marutebo.terminal.input(typed, true), script);
  await waitForLog(page, () => [...document.getElementById('log').children]
    .filter((line) => line.textContent === '決算').length === 100, 60000);
  await typeAndWait(page, [], 'ロード→9');
  const played = await logText(page);
  await page.click('#share');
  await page.waitForSelector('#share-link:not([hidden])');
  const link = new URL(await page.$eval('#share-url', (field) => field.value));
  assert.ok(link.href.length <= 2000, `${link.href.length} characters`);
  console.log(`# a 100-month link: ${link.href.length} characters`);
  const watcher = await openPage(browser, frozenClock, { fragment: link.hash, asking: false, keepJournals: true });
  await watchToTheEnd(watcher.page);
  assert.equal(await logText(watcher.page), played);
  assert.deepEqual([...problems, ...watcher.problems], []);
  await page.close();
  await watcher.page.close();
});

test('a damaged link says what is wrong, and the page plays', async () => {
  const linked = (bytes) => `#journal=${bytes.toString('base64url')}`;
  const journal = Buffer.from('marutebo-journal 1 1.4.0\ni 1%0A\ni %8A%DB%8BT%89%AE%0A\n');
  const damaged = [
    ['#journal=not*base64', 'damaged (not base64url)'],
    [linked(deflateRawSync(journal).subarray(0, 12)), 'damaged (it does not inflate)'],
    [linked(deflateRawSync(journal.subarray(0, 30))), 'cut off in its last record'],
    [linked(deflateRawSync(Buffer.alloc(2 ** 20 + 1, 'i'))), `larger than ${2 ** 20} bytes`],
  ];
  for (const [fragment, problem] of damaged) {
    const { page, problems } = await openPage(browser, frozenClock, { fragment });
    assert.equal(await page.$eval('#notices', (notices) => notices.textContent),
                 `marutebo: 共有のリンク (the shared link): ${problem}`);
    assert.deepEqual(problems, []);
    await page.close();
  }
});

test('a journal file from the terminal is watched; an edited one is refused; an unfinished one is played on', { skip: faketimeMissing }, async () => {
  const folder = mkdtempSync(join(tmpdir(), 'marutebo-journals-'));
  execFileSync(frontEnd, [], {
    cwd: folder, input: readFileSync(join(cases, 'first_months', 'input.txt')),
    env: { ...frozenAt('2026-01-01 00:00:00'), XDG_STATE_HOME: folder },
  });
  const kept = join(folder, 'marutebo', readdirSync(join(folder, 'marutebo'))[0]);
  const records = readFileSync(kept, 'latin1');
  writeFileSync(join(folder, 'played.journal'), records, 'latin1');
  writeFileSync(join(folder, 'edited.journal'), records.replace(/^(c \d+ )\w{8}$/m, '$100000000'), 'latin1');
  // Cut off before its last answer (0, quit): the game waits at the menu.
  writeFileSync(join(folder, 'unfinished.journal'), records.replace(/i 0%0A\ne quit \w+\n$/, ''), 'latin1');
  const expected = readFileSync(join(cases, 'first_months', 'expected.txt'), 'utf8');
  const { page, problems } = await openPage(browser);
  await (await page.$('#open-journal')).uploadFile(join(folder, 'played.journal'));
  await watchToTheEnd(page);
  assert.equal(await logText(page), expected);

  await (await page.$('#open-journal')).uploadFile(join(folder, 'edited.journal'));
  await ready(page);
  assert.match(await page.$eval('#notices', (notices) => notices.textContent),
               /marutebo: edited\.journal: the game as played again says other things than were recorded/);

  await (await page.$('#open-journal')).uploadFile(join(folder, 'unfinished.journal'));
  await watchToTheEnd(page);
  assert.equal(await logText(page), expected);
  await page.click('#play-on');
  await ready(page);
  assert.equal(await logText(page), expected);
  await typeLines(page, ['0']);
  await gameEnded(page);
  rmSync(folder, { recursive: true });
  assert.deepEqual(problems, []);
  await page.close();
});

// A journal cut where its player had typed a save's name (as anyone may cut a link's journal)
// is played on from that question: the visitor's file of that name is left as it was, and the
// visitor names the save.
test("play-on from a journal cut at a save's name asks the name again and leaves the visitor's file", { skip: faketimeMissing }, async () => {
  const folder = mkdtempSync(join(tmpdir(), 'marutebo-cut-at-save-'));
  const whole = readFileSync(terminalJournal(folder, '1\nABC\n8\nvictim.sav\n0\n'), 'latin1');
  writeFileSync(join(folder, 'cut.journal'), whole.slice(0, whole.indexOf('\ns ok\n') + 1), 'latin1');
  const visitors = Buffer.from('大和屋\r\n900\r\n15\r\n5\r\n50\r\n200\r\n0\r\n1\r\n1\r\n0\r\n', 'latin1');
  writeFileSync(join(folder, 'victim.sav'), visitors);
  const { page, problems } = await openPage(browser);
  await uploaded(page, join(folder, 'victim.sav'));
  await (await page.$('#open-journal')).uploadFile(join(folder, 'cut.journal'));
  await watchToTheEnd(page);
  await page.click('#play-on');
  await ready(page);
  const log = await logText(page);
  assert.match(log, /保存するファイル名を入れてください。\(例 save\.sav\)\n$/);
  assert.doesNotMatch(log, /セーブ完了/);
  await typeLines(page, ['mine.sav']);
  await waitForLog(page, () => document.getElementById('log').textContent.includes('セーブ完了'));
  assert.deepEqual(await downloaded(page, 'victim.sav'), visitors);
  await downloaded(page, 'mine.sav');
  rmSync(folder, { recursive: true });
  assert.deepEqual(problems, []);
  await page.close();
});

// Each status report of a transcript: its month and numbers as the report's table shows them.
function reportedMonths(transcript) {
  const report = /^(\d+)月\n-+\n残り資金 (-?\d+) 万円\n社員 (\d+)\/(\d+) 人\n商品 (-?\d+) \/ (\d+) 個\n店の数 (\d+) 店\n借金 (-?\d+) 万円\n株所有数 (\d+) 株\n株価格 (\d+) 万円\/１株$/gm;
  return [...transcript.matchAll(report)].map((m) => [`${m[1]}月`, m[2], `${m[3]}/${m[4]}`, `${m[5]} / ${m[6]}`, m[7], m[8], m[9], m[10]]);
}

test('a game played to its end reports its months as its status reports showed them, and the hall of fame keeps it', async () => {
  const expected = readFileSync(join(cases, 'every_action', 'expected.txt'), 'utf8');
  const { page, problems } = await openPage(browser);
  await typeLines(page, lines(join(cases, 'every_action', 'input.txt')));
  await gameEnded(page);
  await page.waitForSelector('#report:not([hidden]) svg');
  const months = reportedMonths(expected);
  assert.equal(months.length, 8);
  assert.deepEqual(await page.$$eval('#report [role="table"] .rows [role="row"]', (rows) => rows.map((row) =>
    [...row.querySelectorAll('[role="cell"]')].map((cell) => cell.textContent))), months);
  // Until the visitor chooses a language the page's words are in both, and so is the chart:
  // one in each, each with its two lines.
  assert.deepEqual(await page.$$eval('#report svg', (charts) => charts.map((chart) =>
    [chart.getAttribute('lang'), chart.querySelectorAll('polyline').length])), [['ja', 2], ['en', 2]]);
  const [funds, debt, shares, price] = [1, 5, 6, 7].map((i) => Number(months[7][i]));
  const score = `点数 (資金 - 借金 + 株の値打ち) ${funds - debt + shares * price} 万円`;
  assert.ok((await page.$eval('#report', (report) => report.textContent)).includes(score));
  const picture = await downloadedBy(page, () => page.click('#report .tools button'));
  assert.match(picture.toString(), /^<svg xmlns="http:\/\/www.w3.org\/2000\/svg"[^]*<\/svg>$/);
  const listed = (shown) => page.waitForFunction((line) => [...document.querySelectorAll('#hall-list li')]
    .some((item) => new RegExp(line).test(item.textContent)), { timeout: 20000 }, shown);
  // Seven settlements, and the game quit at month 8's menu; the ending's column is as wide as
  // the widest ending listed, its cells to the right.
  const entry = `${funds - debt + shares * price}  7か月  2026-01-01 +8月に終了  丸亀屋`;
  await listed(entry).catch(async (error) => {
    throw new Error(`${error.message}: ${JSON.stringify(await page.$$eval('#hall-list li', (items) => items.map((item) => item.textContent)))}`);
  });
  await page.reload();
  await ready(page);
  await listed(entry);
  assert.deepEqual(problems, []);
  await page.close();
});

test("two of today's games with the same answers are the same game, on the page as in the terminal", { skip: faketimeMissing }, async () => {
  const typed = ['1', '日替', '8', 'day.sav', '9', 'day.sav', '10', 'x', '1', '1', 'x', '0'];
  const shown = [];
  for (const hour of [1, 23]) {
    const { page, problems } = await openPage(browser, frozenClock + hour * 3600 * 1000);
    await page.click('#daily');
    await ready(page);
    await typeLines(page, typed);
    await gameEnded(page);
    shown.push(await logText(page));
    assert.deepEqual(problems, []);
    await page.close();
  }
  assert.equal(shown[0], shown[1]);
  const folder = mkdtempSync(join(tmpdir(), 'marutebo-daily-'));
  const terminal = execFileSync(frontEnd, ['--daily'], {
    cwd: folder, input: typed.map((line) => line + '\n').join(''),
    env: { ...frozenAt('2026-01-01 12:34:56'), XDG_STATE_HOME: folder },
  }).toString();
  rmSync(folder, { recursive: true });
  assert.equal(shown[0], terminal);
});

// A long game's journal (10,000 months: some 15 MB of dialogue) watched and shown "to the end"
// at once: in pieces the terminal takes, the log keeping its newest lines, and a new game then
// plays (the whole of it in one write, and in one call of the log, froze the page).
test('a 10,000-month journal shown to the end at once leaves the page playable', { skip: faketimeMissing }, async () => {
  const folder = mkdtempSync(join(tmpdir(), 'marutebo-long-watch-'));
  writeFileSync(join(folder, 'bench.sav'), 'BENCH\r\n2000000000\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n1\r\n0\r\n');
  const journal = terminalJournal(folder, '1\nLONG\n' + '9 bench.sav\n10\nx\n'.repeat(10000) + '0\n');
  const { page, problems } = await openPage(browser);
  await (await page.$('#open-journal')).uploadFile(journal);
  await page.waitForSelector('#watch-controls:not([hidden])', { timeout: 120000 });
  await page.click('#watch-controls [data-key="Enter"]');
  await page.waitForSelector('#ended:not([hidden])', { timeout: 240000 });
  assert.match(await logText(page), /ロード→9 何もしない→10\)\n$/);  // its last question, where it quit
  assert.ok(await page.$eval('#log', (log) => log.childElementCount) <= 5000);
  await page.click('#new-game');
  await ready(page);
  await typeLines(page, ['2']);
  await gameEnded(page);
  rmSync(folder, { recursive: true });
  assert.deepEqual(problems, []);
  await page.close();
});

// A second tab beside one that plays an unfinished game says so, and plays a game of its own.
test('a second tab of an unfinished game says it is played elsewhere and starts anew', async () => {
  const first = await openPage(browser);
  await typeLines(first.page, ['1', 'ABC']);
  await waitForLog(first.page, () => document.getElementById('log').textContent.includes('ロード→9'));
  const second = await openPage(browser, frozenClock, { keepJournals: true });
  assert.match(await second.page.$eval('#notices', (notices) => notices.textContent),
               /途中のゲームはほかのタブで遊ばれているので、このタブでは新しいゲームを始めます/);
  assert.doesNotMatch(await logText(second.page), /ABC/);
  assert.deepEqual([...first.problems, ...second.problems], []);
  await second.page.close();
  await first.page.close();
});

// Today's game asked for in the middle of a game asks first; declined, the game goes on.
test("today's game asked for mid-game asks first, and the game goes on when declined", async () => {
  const { page, problems } = await openPage(browser);
  await typeLines(page, ['1', 'ABC']);
  await waitForLog(page, () => document.getElementById('log').textContent.includes('ロード→9'));
  const before = await logText(page);
  page.removeAllListeners('dialog');
  const asked = new Promise((resolve) => page.once('dialog', (dialog) => {
    resolve(dialog.message());
    dialog.dismiss();
  }));
  await page.click('#daily');
  assert.match(await asked, /いまのゲームを途中のままにして、今日のゲームを始めますか\?/);
  assert.equal(await logText(page), before);
  await typeLines(page, ['0']);
  await gameEnded(page);
  assert.match(await logText(page), /^マルテボVer1\.3\.1\n[^]*ABC店舗のステータス[^]*ロード→9 何もしない→10\)\n$/);
  page.on('dialog', (dialog) => dialog.accept());
  assert.deepEqual(problems, []);
  await page.close();
});

// A browser that prefers English is offered it; chosen, the game's lines come in English (the
// terminal front end's --language en, line for line), and the choice outlasts a reload.
test("English offered and chosen: the game's lines are the terminal's English, and the page's words, kept after a reload", { skip: faketimeMissing }, async () => {
  const input = lines(join(cases, 'first_months', 'input.txt'));
  const folder = mkdtempSync(join(tmpdir(), 'marutebo-english-'));
  const english = execFileSync(frontEnd, ['--language', 'en'], {
    cwd: folder, input: input.map((line) => line + '\n').join(''),
    env: { ...frozenAt('2026-01-01 00:00:00'), XDG_STATE_HOME: folder },
  }).toString();
  rmSync(folder, { recursive: true });
  const { page, problems } = await openPage(browser);
  await page.evaluate(() => localStorage.removeItem('marutebo-language'));
  await page.evaluateOnNewDocument(() => Object.defineProperty(navigator, 'languages', { get: () => ['en-GB', 'en'] }));
  await page.reload();
  await ready(page);
  await page.waitForSelector('#language-offer:not([hidden])');
  // The page's own words, as shown: until the visitor chooses, in both languages.
  const shownWords = () => page.$eval('#show-help', (button) => [...button.querySelectorAll('.ja, .en')]
    .filter((words) => getComputedStyle(words).display !== 'none').map((words) => words.textContent));
  const saidOnPage = () => page.evaluate(() => [document.documentElement.lang,
    document.getElementById('terminal').getAttribute('aria-label')]);
  assert.deepEqual(await shownWords(), ['遊び方', 'How to play']);
  await page.click('#language [data-language="en"]');
  await page.waitForSelector('#language [data-language="en"][aria-pressed="true"]');
  await page.reload();  // the game so far is shown again, in English now
  await ready(page);
  assert.equal(await page.$eval('#language-offer', (offer) => offer.hidden), true);
  assert.deepEqual(await shownWords(), ['How to play']);
  assert.deepEqual(await saidOnPage(), ['en', "the game's screen (a terminal)"]);
  await page.keyboard.type('€');  // the text rules' notice, in English alone too
  await page.waitForFunction(() => document.getElementById('notices').textContent
    .endsWith('marutebo: "€" (U+20AC): not in CP932; not typed'), { timeout: 5000 });
  await typeLines(page, input);
  await gameEnded(page);
  assert.equal(await logText(page), english);
  assert.equal(await page.$eval('#log', (log) => log.lang), 'en');
  // The report's chart and its months are in English too: one chart, its title and
  // description, the first month's cell.
  await page.waitForSelector('#report:not([hidden]) svg');
  assert.deepEqual(await page.$eval('#report', (report) => [
    [...report.querySelectorAll('svg')].map((svg) => svg.getAttribute('lang')),
    report.querySelector('svg title').textContent, report.querySelector('svg desc').textContent,
    report.querySelector('.rows [role="cell"]').textContent]),
  [['en'], 'Funds and debt by month', '3 months: funds (green) and debt (red); up, 10k yen; across, the month (1 to 3).', '1']);
  await screenShows(page, (row) => row.trim() === 'the game has ended', 'the end in English');
  assert.match(await page.$eval('#notices', (notices) => notices.textContent), /The game has ended\.$/);
  await page.click('#language [data-language="ja"]');
  await page.waitForSelector('#language [data-language="ja"][aria-pressed="true"]');
  assert.deepEqual(await shownWords(), ['遊び方']);
  assert.deepEqual(await saidOnPage(), ['ja', 'marutebo のゲーム画面 (端末)']);
  assert.deepEqual(problems, []);
  await page.close();
});

// A game cut off that the game will not go on with (its journal edited here, as a page whose
// dialogue changed, a storage that refused a record or a journal past the bound would leave it)
// is set aside with one notice, kept for download, and a new game is played at once; it is not
// offered again.
test('an unfinished journal the game refuses is set aside, and a new game plays', { skip: faketimeMissing }, async () => {
  const folder = mkdtempSync(join(tmpdir(), 'marutebo-refused-'));
  const whole = readFileSync(terminalJournal(folder, '1\nABC\n10\nx\n'), 'latin1');
  rmSync(folder, { recursive: true });
  // Cut off at the second month's menu (no input end, no ending), its first month's funds edited.
  const forged = whole.replace(/\nd [0-9a-f]+\n(e [^\n]*\n)?$/, '\n').replace(/\nm 1 1000 /, '\nm 1 9000 ');
  assert.notEqual(forged, whole);
  const { page, problems } = await openPage(browser);
  await page.evaluate((text) => new Promise((stored) => {
    const request = indexedDB.open('marutebo-journals', 1);
    request.onsuccess = () => {
      const transaction = request.result.transaction(['journals', 'records'], 'readwrite');
      transaction.objectStore('journals').put({ id: 'edited', started: Date.now() + 60000 });
      transaction.objectStore('records').put({ journal: 'edited', n: 0, bytes: new TextEncoder().encode(text) });
      transaction.oncomplete = () => { request.result.close(); stored(); };
    };
  }), forged);
  await page.evaluate(() => sessionStorage.removeItem('marutebo-journal'));
  await page.reload();
  await ready(page);
  const said = () => page.$eval('#notices', (notices) => notices.textContent);
  await page.waitForFunction(() => document.getElementById('notices').textContent.includes('別にしておきました'));
  assert.match(await said(), /^marutebo: 途中のゲームを続けられないため、別にしておきました \(the unfinished game cannot be continued, and is set aside\): the game as played again shows other numbers than its status record 1 says 記録を保存/);
  const bytes = await downloadedBy(page, () => page.click('#notices button'));
  assert.equal(bytes.toString('latin1'), forged);
  await page.click('#terminal');  // the keyboard back in the game, from the notice's button
  await typeLines(page, ['1', 'NEW', '0']);
  await gameEnded(page);
  assert.match(await logText(page), /NEW店舗この名前ではじめます。/);
  await page.reload();
  await ready(page);
  assert.doesNotMatch(await said(), /別にしておきました/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a save is kept across a reload and loads back', async () => {
  const { page, problems } = await openPage(browser);
  await typeAndWait(page, ['1', 'リロード', '4', '2000', 'x', '8', 'reload.sav'], 'セーブ完了');
  await typeLines(page, ['0']);
  await gameEnded(page);  // a game ended is not resumed
  await page.reload();
  await ready(page);
  await typeAndWait(page, ['1', 'ちがう', '9', 'reload.sav'], 'ロード完了!!');
  await typeAndWait(page, [], 'リロード店舗のステータス');
  const log = await logText(page);
  assert.match(log.slice(log.lastIndexOf('ロード完了!!')), /借金 2000 万円/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a save made by the Linux build is uploaded and loaded', { skip: faketimeMissing }, async () => {
  const linux = playOnLinux(['1', '北海', '4', '3000', 'x', '8', '北海.sav', '0']);
  const { page, problems } = await openPage(browser);
  await (await page.$('#upload')).uploadFile(join(linux, '北海.sav'));
  assert.deepEqual(await downloaded(page, '北海.sav'), readFileSync(join(linux, '北海.sav')));
  await typeAndWait(page, ['1', 'ちがう', '9', '北海.sav'], 'ロード完了!!');
  await typeAndWait(page, [], '北海店舗のステータス');
  rmSync(linux, { recursive: true });
  assert.deepEqual(problems, []);
  await page.close();
});

test("a refused load says why in the game's own words: no such file, an empty file", async () => {
  const folder = mkdtempSync(join(tmpdir(), 'marutebo-empty-'));
  writeFileSync(join(folder, 'empty.sav'), '');
  const { page, problems } = await openPage(browser);
  await (await page.$('#upload')).uploadFile(join(folder, 'empty.sav'));
  await page.waitForFunction(() => [...document.querySelectorAll('#save-list .name')]
    .some((name) => name.textContent === 'empty.sav'), { timeout: 20000 });
  const said = () => page.$eval('#notices', (notices) => notices.textContent);
  await typeAndWait(page, ['1', 'ABC', '9', 'nosuch.sav'], 'ロードできませんでした!!');
  await page.waitForFunction(() => document.querySelector('#notices').textContent.includes('nosuch.sav'));
  assert.match(await said(), /marutebo: nosuch\.sav: No such file or directory/);
  await typeLines(page, ['9', 'empty.sav']);
  await page.waitForFunction(() => document.querySelector('#notices').textContent.includes('empty.sav:'));
  assert.match(await said(), /marutebo: empty\.sav: an empty file/);
  rmSync(folder, { recursive: true });
  assert.deepEqual(problems, []);
  await page.close();
});

// Chromium takes an origin's quota when its storage is first opened in a run of the browser,
// so the old save is made in one run and the quota lowered before the next opens it.
test('a save refused by a full storage leaves the old file as it was', chromiumOnly("the storage's quota (Storage.overrideQuotaForOrigin)"), async () => {
  const profile = mkdtempSync(join(tmpdir(), 'marutebo-profile-'));
  let own = await start(site, profile);
  let { page, problems } = await openPage(own);
  await typeAndWait(page, ['1', '満杯', '8', 'full.sav'], 'セーブ完了');
  const before = await downloaded(page, 'full.sav');
  assert.deepEqual(problems, []);
  await own.close();

  const port = own.port;
  own = await start(site, profile, port);
  const origin = new URL(own.address).origin;
  const devtools = await (await own.browser.newPage()).createCDPSession();
  await devtools.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1 });
  ({ page, problems } = await openPage(own));
  await typeAndWait(page, ['1', '満杯', '4', '1000', 'x', '8', 'full.sav'], 'セーブできませんでした!!');
  assert.match(await page.$eval('#notices', (notices) => notices.textContent),
               /marutebo: full\.sav: .*QuotaExceededError/);
  assert.deepEqual(problems, []);
  await own.close();

  own = await start(site, profile, port);
  ({ page, problems } = await openPage(own));
  assert.deepEqual(await downloaded(page, 'full.sav'), before);
  assert.deepEqual(problems, []);
  await own.close();
  rmSync(profile, { recursive: true });
});

// Every two-byte code as the C library's iconv decodes CP932 (one character, or none).
function cp932PairsByIconv() {
  const pairs = [];
  for (let lead = 0x81; lead <= 0xfc; ++lead) {
    if (lead > 0x9f && lead < 0xe0) continue;
    for (let trail = 0x40; trail <= 0xfc; ++trail) if (trail !== 0x7f) pairs.push([lead, trail]);
  }
  const input = Buffer.from(pairs.flatMap(([lead, trail]) => [lead, trail, 0x0a]));
  // -c leaves out what does not convert: an unassigned code leaves at most its trail byte,
  // as ASCII or half-width katakana, which no two-byte code is.
  const decoded = execFileSync('iconv', ['-c', '-f', 'CP932', '-t', 'UTF-8'], { input }).toString().split('\n');
  const oneByte = (text) => text < '\x80' || (text >= '\uFF61' && text <= '\uFF9F');
  return pairs.map(([lead, trail], i) => {
    const whole = [...decoded[i]].length === 1 && !oneByte(decoded[i]);
    return [lead, trail, whole ? decoded[i] : null];
  });
}

test("the page's text module reads every two-byte code as the C library's iconv does", async () => {
  const { page, problems } = await openPage(browser);
  const expected = cp932PairsByIconv();
  const shown = await page.evaluate(async (pairs) => {
    const text = await (await import('./text-addon.js')).TextAddon.load();
    return pairs.map(([lead, trail]) => text.nameAsText(Uint8Array.of(lead, trail)));
  }, expected.map(([lead, trail]) => [lead, trail]));
  const differing = expected
    .map(([lead, trail, character], i) => [`${lead.toString(16)} ${trail.toString(16)}`, character, shown[i]])
    .filter(([, character, text]) => character !== text);
  assert.deepEqual(differing, []);
  assert.ok(expected.filter(([, , character]) => character).length > 9000);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the game\'s bytes are shown by the terminal front end\'s rules, however they are split', async () => {
  const { page, problems } = await openPage(browser);
  const cases = [
    // bytes, text shown
    [[0x1b, 0x5b, 0x32, 0x4a, 0x0d, 0x7f, 0x09, 0x0a], '^[[2J^M^?\t\n'],
    [[0x8a, 0xdb, 0xb1, 0x5c, 0x7e], '丸ｱ\\~'],
    [[0x80, 0xa0, 0xfd, 0xff, 0x41], '\uFFFD\uFFFD\uFFFD\uFFFDA'],
    [[0x81, 0x0a, 0x85, 0x40], '\uFFFD\n\uFFFD@'],  // a lead byte without its trail; an unassigned code
  ];
  for (const [bytes, text] of cases) {
    const shown = await page.evaluate(async (bytes) => {
      const text = await (await import('./text-addon.js')).TextAddon.load();
      const splits = [];
      for (let at = 0; at <= bytes.length; ++at) {
        splits.push(text.gameText(Uint8Array.from(bytes.slice(0, at))) +
                    text.gameText(Uint8Array.from(bytes.slice(at)), true));
      }
      return splits;
    }, bytes);
    assert.deepEqual(new Set(shown), new Set([text]), bytes.join(' '));
  }
  assert.deepEqual(problems, []);
  await page.close();
});

// The editing keys' table that the C++ editor's unit test reads (tests/text/editing_keys.txt),
// typed into the page's terminal at the store name's prompt: the same line on the screen, the
// cursor in the same place, the same notices, and the first line sent is the name the game
// gets. Rows with bytes that are no UTF-8 cannot come from a browser's keyboard: they are left
// to the unit test.
function editingKeys() {
  const unescape = (column) => {
    const bytes = [];
    const characters = [...column];
    for (let at = 0; at < characters.length; ++at) {
      if (characters[at] === '\\' && characters[at + 1] === 'x') {
        bytes.push(parseInt(characters.slice(at + 2, at + 4).join(''), 16));
        at += 3;
      } else if (characters[at] === '\\') {
        const kind = characters[++at];
        bytes.push({ r: 13, n: 10, t: 9 }[kind] ?? kind.charCodeAt(0));
      } else {
        bytes.push(...Buffer.from(characters[at]));
      }
    }
    return new TextDecoder('utf-8', { fatal: true }).decode(Uint8Array.from(bytes));
  };
  const rows = readFileSync(new URL('../text/editing_keys.txt', import.meta.url), 'utf8')
    .split('\n').filter((row) => row && !row.startsWith('#')).map((row) => row.split('\t'));
  return rows.flatMap(([keys, line, cursor, sent, notices]) => {
    try {
      return [{ keys: unescape(keys), line: unescape(line), cursor: Number(cursor),
                sent: sent === '-' ? [] : sent.split('|').map(unescape), notices: Number(notices) }];
    } catch {
      return [];
    }
  });
}

// The line being typed as xterm's buffer holds it (one row), and the cursor's column.
async function typedLine(page) {
  return page.evaluate(() => {
    const buffer = window.marutebo.terminal.buffer.active;
    const row = buffer.getLine(buffer.baseY + buffer.cursorY);
    return { line: row.translateToString(true), column: buffer.cursorX };
  });
}

const cells = (text) => [...text].reduce((sum, character) => sum + (character < '\x80' ? 1 : 2), 0);

test('the editing keys table gives the same line in the page as in the C++ editor', async () => {
  const rows = editingKeys();
  assert.ok(rows.length > 25);
  let shared = null;
  for (const row of rows) {
    // A row that sends lines moves the game on: it gets a page of its own.
    const own = row.sent.length > 0;
    if (own || !shared) {
      const opened = await openPage(browser);
      await typeAndWait(opened.page, ['1'], 'はじめる店の名前を入力してください');
      if (!own) shared = opened;
      row.page = opened;
    } else {
      row.page = shared;
    }
    const { page, problems } = row.page;
    await page.evaluate((keys) => {
      document.querySelector('#notices').replaceChildren();
      window.marutebo.terminal.input('\x01\x0b');  // an empty line first: Ctrl-A, Ctrl-K
      window.marutebo.terminal.input(keys);
    }, row.keys);
    await new Promise((done) => setTimeout(done, 150));  // past the wait for Escape alone
    if (row.sent.length > 0) {
      await page.waitForFunction((name) => document.querySelector('[role="log"]').textContent
        .includes(`${name}店舗この名前ではじめます。`), { timeout: 10000 }, row.sent[0]);
      await page.waitForFunction(() => document.querySelector('[role="log"]').textContent.includes('何もしない→10'));
    }
    const shown = await typedLine(page);
    const notices = await page.$eval('#notices', (all) => all.childElementCount);
    const what = JSON.stringify(row.keys);
    assert.equal(shown.line, row.line, what);
    assert.equal(shown.column, cells([...row.line].slice(0, row.cursor).join('')), what);
    assert.equal(notices, row.notices, what);
    assert.deepEqual(problems, [], what);
    if (own) await page.close();
  }
  await shared.page.close();
});

// Narrowed while a long line is typed, then widened: the game's text above and the line are
// drawn again where xterm has them, with no stale copy (this once erased part of the prompt).
test('the line and the text above it stay right when the window is narrowed and widened', async () => {
  const { page, problems } = await openPage(browser);
  await page.setViewport({ width: 1280, height: 800 });
  await typeAndWait(page, ['1', 'ABC'], '何もしない→10');
  await typeAndWait(page, ['8'], '保存するファイル名を入れてください。');
  const type = (keys) => page.evaluate((k) => window.marutebo.terminal.input(k), keys);
  await type('あ'.repeat(30));
  await page.setViewport({ width: 360, height: 800 });
  await new Promise((done) => setTimeout(done, 300));
  await type('い');
  await page.setViewport({ width: 1280, height: 800 });
  await new Promise((done) => setTimeout(done, 300));
  await type('う');
  await new Promise((done) => setTimeout(done, 200));
  const lines = await page.evaluate(() => {
    const buffer = window.marutebo.terminal.buffer.active;
    const logical = [];
    for (let y = 0; y < buffer.length; ++y) {
      const row = buffer.getLine(y);
      const text = row.translateToString(true);
      if (row.isWrapped) logical[logical.length - 1] += text; else logical.push(text);
    }
    while (logical.length > 0 && logical[logical.length - 1] === '') logical.pop();
    return logical.slice(-3);
  });
  assert.deepEqual(lines, ['8', '保存するファイル名を入れてください。(例 save.sav)',
                           'あ'.repeat(30) + 'いう']);
  assert.deepEqual(problems, []);
  await page.close();
});

// Every drawn row ends within the terminal, at a phone's width and a desktop's, with the
// game's CJK punctuation (、 and 。 once took a cell and a half each in Chromium).
test('no character is drawn past the terminal\'s right edge at 360 and 1280 px', async () => {
  for (const width of [360, 1280]) {
    const { page, problems } = await openPage(browser);
    await page.setViewport({ width, height: 800 });
    await typeAndWait(page, ['1', 'ABC'], '何もしない→10');
    await typeAndWait(page, ['2'], '何個購入しますか');
    await new Promise((done) => setTimeout(done, 300));
    const overflowing = await page.evaluate(() => {
      const edge = document.querySelector('.xterm-screen').getBoundingClientRect().right;
      return [...document.querySelectorAll('.xterm-rows > div')].flatMap((row) => {
        const right = Math.max(0, ...[...row.querySelectorAll('span')].map((span) => span.getBoundingClientRect().right));
        return right > edge + 0.5 ? [`${row.textContent.trimEnd()} ends at ${right} past ${edge}`] : [];
      });
    });
    assert.deepEqual(overflowing, [], `at ${width} px`);
    assert.deepEqual(problems, []);
    await page.close();
  }
});

// The page's Content-Security-Policy is in force: a script put into the page runs nowhere.
test('the Content-Security-Policy refuses a script that is not one of the site\'s files', async () => {
  const { page, problems } = await openPage(browser);
  const refused = await page.evaluate(() => new Promise((done) => {
    document.addEventListener('securitypolicyviolation', (event) => done(event.violatedDirective), { once: true });
    const script = document.createElement('script');
    script.textContent = 'window.ranInline = true;';
    document.body.append(script);
  }));
  assert.match(refused, /^script-src/);
  assert.equal(await page.evaluate(() => window.ranInline), undefined);
  // The refusal itself is reported on the console, by the browser and by the test's listener.
  const refusal = /CSP violation: script-src|violates the following Content Security Policy|settings blocked an inline script/;
  assert.deepEqual(problems.filter((problem) => !refusal.test(problem)), []);
  await page.close();
});

// The save files panel: several files at once, a name written with a combining mark (as macOS
// writes が) kept composed, an existing name replaced only when the player says so, the
// keyboard kept in the list after a delete, and another tab of the page told of each change.
test('uploads, replacing, deleting, and two tabs of the page', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'marutebo-uploads-'));
  const save = (name, store) => `${store}\r\n1000\r\n15\r\n5\r\n50\r\n200\r\n0\r\n1\r\n1\r\n0\r\n`;
  const write = (sub, name, store) => {
    mkdirSync(join(folder, sub), { recursive: true });
    writeFileSync(join(folder, sub, name), save(name, store));
    return join(folder, sub, name);
  };
  const own = await start(site);  // a profile of its own: no other test's saves
  const { page, problems } = await openPage(own);
  const other = await openPage(own);
  await page.bringToFront();
  // Polled: a tab in the background draws no frames.
  const poll = { polling: 100, timeout: 20000 };
  const names = (on) => on.$$eval('#save-list .name', (all) => all.map((name) => name.textContent));
  await (await page.$('#upload')).uploadFile(write('1', 'a.sav', 'A'), write('1', 'b.sav', 'B'),
                                             write('1', 'か\u3099.sav', 'G'));
  await page.waitForFunction(() => document.querySelectorAll('#save-list .name').length === 3, poll);
  assert.deepEqual(await names(page), ['a.sav', 'b.sav', 'が.sav']);
  await other.page.waitForFunction(() => document.querySelectorAll('#save-list .name').length === 3, poll);

  const again = write('2', 'a.sav', 'Z');
  await page.evaluate(() => { window.confirm = () => false; });
  await (await page.$('#upload')).uploadFile(again);
  await page.waitForFunction(() => document.querySelector('#notices').textContent.includes('取り込みませんでした'), poll);
  assert.deepEqual(await downloaded(page, 'a.sav'), Buffer.from(save('a.sav', 'A')));
  await page.evaluate(() => { window.confirm = () => true; });
  await (await page.$('#upload')).uploadFile(again);
  await page.waitForFunction(() => document.querySelector('#notices').textContent.includes('a.sav を取り込みました'), poll);
  assert.deepEqual(await downloaded(page, 'a.sav'), Buffer.from(save('a.sav', 'Z')));

  await page.click('#save-list li:first-child .remove');
  await page.waitForFunction(() => document.querySelectorAll('#save-list .name').length === 2, poll);
  assert.equal(await page.evaluate(focusedControl), 'remove b.sav');
  await other.page.waitForFunction(() => document.querySelectorAll('#save-list .name').length === 2, poll);
  assert.deepEqual(await names(other.page), ['b.sav', 'が.sav']);
  assert.deepEqual(problems, []);
  assert.deepEqual(other.problems, []);
  await own.close();
  rmSync(folder, { recursive: true, force: true });
});

// A long game stays as light as a short one: 600 months (each loading a save with ample
// funds, letting the month pass and answering the pause, typed as keys are) all reach the game,
// and the log for screen readers keeps its last 4,500 to 5,000 lines (the oldest go a tenth at a
// time), not the 9,000 the game wrote
// (a growing log slowed every month: 18 ms a month at first, 64 ms by month 600). The time of
// a month's answer early and late is bench/web.mjs's to measure, on a quiet machine.
test('a 600-month game reaches the game month by month and its log stays bounded', async () => {
  const { page, problems } = await openSoakGame(browser);
  const took = await playMonths(page, 600);
  assert.equal(took.answers.length, 600);
  const kept = await page.$eval('#log', (log) => log.childElementCount);
  assert.ok(kept >= 4500 && kept <= 5000, `${kept} lines in the log`);
  assert.match(await logText(page), /何もしない→10\)\n$/);
  assert.deepEqual(problems, []);
  await page.close();
});

// A paste of 1 MiB of lines (a save with ample funds loaded, then months letting the month
// pass and answering the pause, 300 with a short line and 348 with a long one) keeps the page
// responsive while the game takes the lines, and every line reaches it in order. The page
// hands the browser its turn between lines every 10 ms, so other tasks run all along and each
// finds only a few milliseconds' months more settled (about 20 short ones on our machines,
// fewer when it is busy); a page that fed the queued lines without yielding would run none
// until the slice of keys holding the 300 short months was taken, and draw nothing meanwhile.
// How long the gaps between frames are depends on what else the machine runs: bench/web.mjs
// times them on a quiet one.
test('a 1 MiB paste keeps the page responsive and reaches the game line by line', chromiumOnly("a native paste event"), async () => {
  const { page, problems } = await openSoakGame(browser);
  const { months, settled, gaps, settledByTask } = await pasteMonths(page, 1 << 20);
  const mostInOneTurn = Math.max(...settledByTask.slice(1).map((count, i) => count - settledByTask[i]));
  console.log(`a 1 MiB paste: ${settledByTask.length} other tasks, at most ${mostInOneTurn} months `
              + `between two; ${gaps.length} frames, the longest gap ${Math.max(...gaps).toFixed(0)} ms`);
  assert.equal(settled, months);
  assert.match(await logText(page), new RegExp(`\n${months + 1}月\n[^]*何もしない→10\\)\n$`));
  assert.ok(mostInOneTurn <= 150, `${mostInOneTurn} months between two tasks`);
  assert.deepEqual(problems, []);
  await page.close();
});

// With the network gone after the page loaded, a new game still starts: the game's WebAssembly
// is compiled once for the page, not fetched again for each game.
test('a new game starts with the network cut', chromiumOnly("the network cut (Network.emulateNetworkConditions)"), async () => {
  const { page, problems } = await openPage(browser);
  await typeLines(page, ['2']);
  await gameEnded(page);
  await page.setOfflineMode(true);
  await page.click('#new-game');
  await ready(page);
  assert.match(await logText(page), /ゲームを始めますか\?\(y→1\/n→2\)\n$/);
  await typeAndWait(page, ['1', 'ABC'], '何もしない→10');
  await page.setOfflineMode(false);
  assert.deepEqual(problems, []);
  await page.close();
});

// Installable (Chromium finds nothing missing), and after the first visit the site is kept:
// with the network cut the page loads again, a game starts and saves. A browser of its own,
// whose server is stopped before the reload.
test('installable, and after the first visit the page loads, plays and saves with the network gone', chromiumOnly("the installability check and the network cut"), async () => {
  const own = await start(site);
  const { page, problems } = await openPage(own, frozenClock, { serviceWorker: true });
  const devtools = await page.createCDPSession();
  const { installabilityErrors } = await devtools.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  await page.evaluate(async () => { await navigator.serviceWorker.ready; });
  await own.stopServing();
  await page.setOfflineMode(true);
  await page.reload();
  await ready(page);
  assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null));
  await typeAndWait(page, ['1', 'ABC', '8', 'offline.sav'], 'セーブ完了');
  assert.match(await page.$eval('#save-list', (list) => list.textContent), /offline\.sav/);
  assert.deepEqual(problems, []);
  // How to play, read when first opened, is kept too.
  await page.click('#show-help');
  await page.waitForFunction(() => document.getElementById('help').open, { timeout: 5000 });
  await page.keyboard.press('Escape');
  // The licences, as the page links them (licenses/), are kept too.
  await Promise.all([page.waitForNavigation(), page.click('a[href="licenses/"]')]);
  assert.match(await page.$eval('body', (body) => body.textContent), /xterm/);
  await own.close();
});

// On a phone's network (150 ms, 1.6 Mbit/s), at the first visit (the service worker's copy
// left out): the page says it is loading before anything else comes, and hides it once the
// game's first question is drawn. How soon each shows depends on what else the machine runs:
// bench/web.mjs times them on a quiet one (loading within 1 s, the question within 3 s).
test('on a slow network the loading state shows first, and goes when the first question comes', chromiumOnly("the network slowed (Network.emulateNetworkConditions)"), async () => {
  const page = await firstVisit(browser, { phoneNetwork: true });
  const { loading, question, hidden } = await page.evaluate(() => ({
    loading: window.loadingShown, question: window.questionShown,
    hidden: document.getElementById('loading').hidden,
  }));
  console.log(`slow network: loading shown at ${Math.round(loading)} ms, first question at ${Math.round(question)} ms`);
  assert.ok(loading < question, `loading shown at ${loading} ms, the question at ${question} ms`);
  assert.ok(hidden);
  await page.close();
});

// ---- A phone: the answer field, the transcript, the help ----

const phone = { width: 360, height: 740, hasTouch: true, isMobile: true, deviceScaleFactor: 2 };

// Types into the answer field as a phone's input method does through CDP: each composition
// step, then the text committed; the field's value is then sent.
async function composeInField(page, steps, committed) {
  const devtools = await page.createCDPSession();
  await page.focus('#answer');
  for (const step of steps) {
    await devtools.send('Input.imeSetComposition', { text: step, selectionStart: step.length, selectionEnd: step.length });
  }
  await devtools.send('Input.insertText', { text: committed });
  await devtools.detach();
}

test('on a touch screen the answer field takes what an input method composes, exactly', chromiumOnly("an input method's composition (Input.imeSetComposition)"), async () => {
  const { page, problems } = await openPage(browser, frozenClock, { viewport: phone });
  await page.waitForFunction(() => document.activeElement.id === 'answer', { timeout: 5000 });
  assert.equal(await page.$eval('#answer', (field) => field.getAttribute('enterkeyhint')), 'send');
  await page.keyboard.type('1');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('[role="log"]').textContent.includes('はじめる店の名前'));
  // Composed with a step that takes a character back (as Android keyboards send it), then
  // committed as kanji.
  await composeInField(page, ['ま', 'まる', 'ま', 'まる', 'まるか', 'まるかめ'], '丸亀');
  await page.keyboard.type('屋');
  assert.equal(await page.$eval('#answer', (field) => field.value), '丸亀屋');
  await page.keyboard.press('Enter');
  await page.waitForFunction((text) => document.querySelector('[role="log"]').textContent.includes(text), {}, confirmed('丸亀屋'));
  // A character CP932 lacks is not let in, and a notice says so, as in the terminal.
  await composeInField(page, ['え'], '😀');
  assert.equal(await page.$eval('#answer', (field) => field.value), '');
  assert.match(await page.$eval('#notices', (notices) => notices.textContent), /U\+1F600/);
  // A tap on the terminal brings the field (and its keyboard) back.
  await page.focus('#show-log');
  await page.tap('#terminal');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'answer');
  // A finger drawn down the terminal scrolls it back; the page stays where it is.
  for (const line of ['10', 'x', '10', 'x']) {
    await page.type('#answer', line);
    await page.keyboard.press('Enter');
  }
  await page.waitForFunction(() => window.marutebo.terminal.buffer.active.baseY > 10);
  const scrolled = () => page.evaluate(() => [window.marutebo.terminal.buffer.active.baseY -
                                               window.marutebo.terminal.buffer.active.viewportY, window.scrollY]);
  const [back, pageAt] = await scrolled();
  const box = await page.$eval('#terminal', (terminal) => terminal.getBoundingClientRect().toJSON());
  await page.touchscreen.touchStart(box.x + box.width / 2, box.y + 20);
  for (let step = 1; step <= 10; ++step) await page.touchscreen.touchMove(box.x + box.width / 2, box.y + 20 + step * 16);
  await page.touchscreen.touchEnd();
  const [backAfter, pageAfter] = await scrolled();
  assert.ok(backAfter > back + 5, `scrolled back ${backAfter - back} rows`);
  assert.equal(pageAfter, pageAt);
  // Saved, with the list of saves below the game off the screen: the page says where it went.
  for (const line of ['8', 'phone.sav']) {
    await page.type('#answer', line);
    await page.keyboard.press('Enter');
  }
  await page.waitForFunction(() => document.getElementById('notices').textContent.includes('is saved in this browser: see the save files below the game'), { timeout: 20000 });
  assert.deepEqual(problems, []);
  await page.close();
});

// Turned on from the keyboard on a desktop, in either browser: the field takes the answers,
// and what CP932 lacks does not stay in it.
test('the answer field, turned on, sends its lines to the game', async () => {
  const { page, problems } = await openPage(browser);
  const toggle = () => page.$eval('#use-field', (button) => [button.getAttribute('aria-pressed'),
    button.querySelector('.state').textContent, button.title]);
  const [pressed, label, title] = await toggle();
  assert.deepEqual([pressed, label, /a tap answers in a text field/.test(title)], ['false', 'オフoff', true]);
  await page.click('#use-field');
  await page.waitForFunction(() => document.activeElement.id === 'answer', { timeout: 5000 });
  const [pressedOn, labelOn, titleOn] = await toggle();
  assert.deepEqual([pressedOn, labelOn, /a tap types into the terminal/.test(titleOn)], ['true', 'オンon', true]);
  await page.keyboard.type('1');
  await page.keyboard.press('Enter');
  await page.keyboard.type('丸亀€');
  await page.waitForFunction(() => document.getElementById('answer').value === '丸亀', { timeout: 5000 });
  assert.match(await page.$eval('#notices', (notices) => notices.textContent), /U\+20AC/);
  await page.keyboard.press('Enter');
  await page.waitForFunction((text) => document.querySelector('[role="log"]').textContent.includes(text),
                             { timeout: 20000 }, confirmed('丸亀'));
  assert.deepEqual(problems, []);
  await page.close();
});

test('the transcript holds the answers in order, copies whole and opens at its newest line', async () => {
  const { page, problems } = await openPage(browser);
  await typeAndWait(page, ['1', '丸　亀', '2'], '何個購入しますか？');
  const transcript = await page.$eval('[role="log"]', (log) => [...log.children].map((line) => line.textContent));
  const answers = transcript.filter((line) => line.startsWith('> '));
  assert.deepEqual(answers, ['> 回答 (answer): 1', '> 回答 (answer): 丸　亀', '> 回答 (answer): 2']);
  const at = (text) => transcript.findIndex((line) => line.includes(text));
  assert.ok(at('ゲームを始めますか') < at('> 回答 (answer): 1') && at('> 回答 (answer): 1') < at('それではゲーム本編開始します'));
  assert.ok(at('はじめる店の名前') < at('> 回答 (answer): 丸　亀') && at('> 回答 (answer): 丸　亀') < at('丸　亀店舗この名前'));
  if (!inFirefox) {
    const context = page.browser().defaultBrowserContext();
    await context.overridePermissions(new URL(page.url()).origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    await page.click('#copy-log');
    await page.waitForFunction(() => document.querySelector('#notices').textContent.includes('Copied'));
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.match(copied, /はじめる店の名前を入力してください\n> 丸　亀\n丸　亀店舗この名前ではじめます。\n/);
  }
  await page.click('#show-log');
  const scrolled = await page.$eval('#log', (log) => log.scrollTop + log.clientHeight >= log.scrollHeight - 4);
  assert.ok(scrolled, 'the shown log opens at its newest line');
  assert.deepEqual(problems, []);
  await page.close();
});

test('how to play opens in Japanese and English, and English text is marked as such', async () => {
  const { page, problems } = await openPage(browser);
  await page.click('#show-help');
  await page.waitForFunction(() => document.getElementById('help').open, { timeout: 5000 });
  assert.match(await page.$eval('#help section[lang="ja"]', (part) => part.textContent), /社員を集める/);
  const english = await page.$eval('#help section[lang="en"]', (part) => part.textContent);
  assert.match(english, /Hire staff[\s\S]*Month end/);
  // A reader of English alone can read the status report, answer each kind of question and
  // tell what a refusal means: every line of the first status report is glossed, and every
  // refusal the transcripts show.
  const transcript = readFileSync(join(cases, 'first_months', 'expected.txt'), 'utf8').split('\n');
  const status = transcript.slice(transcript.indexOf('1月') + 2, transcript.indexOf('1月') + 9);
  assert.equal(status.length, 7);
  for (const line of status) assert.ok(english.includes(line.split(' ')[0]), line);
  for (const refusal of readdirSync(cases).flatMap((name) => readFileSync(join(cases, name, 'expected.txt'), 'utf8').split('\n'))
    .filter((line) => /(!!|！！|ません。?)$/.test(line) && !/ありました|完了|借金はありません/.test(line))) {
    assert.ok(english.includes(refusal), refusal);
  }
  for (const words of ['1 means yes', 'a blank ends it', 'cancels the action', 'any one character']) {
    assert.ok(english.includes(words), words);
  }
  // Every English fragment of the page outside the help is in an element marked lang="en".
  const unmarked = await page.evaluate(() => [...document.querySelectorAll('button, label, header p, footer a')]
    .filter((element) => /\([a-z][a-z ,']+\)/i.test(element.textContent))
    .filter((element) => ![...element.querySelectorAll('[lang="en"]')].some((part) => /[a-z]/i.test(part.textContent)))
    .map((element) => element.textContent));
  assert.deepEqual(unmarked, []);
  await page.keyboard.press('Escape');
  assert.ok(!(await page.$eval('#help', (dialog) => dialog.open)));
  assert.deepEqual(problems, []);
  await page.close();
});

test('Escape and a key typed at once after it: the key is kept', async () => {
  const { page, problems } = await openPage(browser);
  await page.keyboard.press('Escape');
  await page.keyboard.type('1');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('[role="log"]').textContent.includes('それではゲーム本編開始します'), { timeout: 5000 });
  assert.deepEqual(problems, []);
  await page.close();
});

test('an uploaded name keeps its full-width space, a blank becomes _, a file that is no save is named so, and one name is asked for once', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'marutebo-names-'));
  const own = await start(site);
  const { page, problems } = await openPage(own);
  const save = '丸亀\r\n1000\r\n15\r\n5\r\n50\r\n200\r\n0\r\n1\r\n1\r\n0\r\n';
  for (const name of ['丸　亀.sav', 'my save.sav']) writeFileSync(join(folder, name), save);
  await (await page.$('#upload')).uploadFile(join(folder, '丸　亀.sav'), join(folder, 'my save.sav'));
  await page.waitForFunction(() => document.querySelectorAll('#save-list .name').length === 2, { timeout: 20000 });
  assert.deepEqual(await page.$$eval('#save-list .name', (all) => all.map((name) => name.textContent)),
                   ['my_save.sav', '丸　亀.sav']);
  await typeAndWait(page, ['1', 'ABC', '9', '丸　亀.sav'], 'ロード完了!!');
  // A file that holds no save is named as such before anything is kept.
  writeFileSync(join(folder, 'note.txt'), 'one line\n');
  await page.evaluate(() => { window.confirm = () => false; });
  await (await page.$('#upload')).uploadFile(join(folder, 'note.txt'));
  await page.waitForFunction(() => document.querySelector('#notices').textContent.includes('not a save, not uploaded): fewer than ten lines'));
  assert.equal(await page.$$eval('#save-list .name', (all) => all.length), 2);
  // Two files of one batch that come to one name: the second asks before it replaces the
  // first. A control character becomes _ too, so that the name can be typed, and is said.
  mkdirSync(join(folder, 'batch'));
  writeFileSync(join(folder, 'batch', 'a b.sav'), save.replace('丸亀', 'FIRST'));
  writeFileSync(join(folder, 'batch', 'a_b.sav'), save.replace('丸亀', 'SECOND'));
  writeFileSync(join(folder, 'batch', 'c\x01d.sav'), save);
  await (await page.$('#upload')).uploadFile(...['a b.sav', 'a_b.sav', 'c\x01d.sav'].map((name) => join(folder, 'batch', name)));
  await page.waitForFunction(() => document.querySelector('#notices').textContent.includes('c_d.sav として取り込みました'), { timeout: 20000 });
  const notices = await page.$eval('#notices', (shown) => shown.textContent);
  assert.match(notices, /a b\.sav を a_b\.sav として取り込みました/);
  assert.match(notices, /a_b\.sav: 取り込みませんでした \(not uploaded: the one there is kept\)/);
  assert.deepEqual(await downloaded(page, 'a_b.sav'), Buffer.from(save.replace('丸亀', 'FIRST')));
  assert.deepEqual(await page.$$eval('#save-list .name', (all) => all.map((name) => name.textContent)),
                   ['a_b.sav', 'c_d.sav', 'my_save.sav', '丸　亀.sav']);
  assert.deepEqual(problems, []);
  await own.close();
  rmSync(folder, { recursive: true, force: true });
});

// At the month's end, which takes any one character and Enter, Enter alone says once what the
// pause wants, and the continue button types x and Enter: the next month begins. The button
// is there only at such a pause; at the store's name the hint says that a blank ends it.
test('at the month\'s end the continue button goes on, and Enter alone is told what to type', async () => {
  const { page, problems } = await openPage(browser);
  const hint = () => page.$eval('#question-hint', (box) => (box.hidden ? null : [box.textContent, !box.querySelector('#continue').hidden])).catch(() => null);
  await typeAndWait(page, ['1'], 'はじめる店の名前を入力してください');
  await page.waitForFunction(() => document.getElementById('question-hint')?.hidden === false, { timeout: 20000 });
  const [atTheName, buttonAtTheName] = await hint();
  assert.match(atTheName, /a blank ends the name/);
  assert.equal(buttonAtTheName, false);
  // A name with a blank is told what the game takes of it (the rest goes to the menu).
  await typeAndWait(page, ['ABC DEF'], '正しい入力では、ありません!!');
  assert.match(await page.$eval('#notices', (notices) => notices.textContent), /the store is named ABC\)/);
  await page.waitForFunction(() => document.getElementById('question-hint').hidden, { timeout: 20000 });
  await typeAndWait(page, ['10'], '何か1文字を入力し、エンターキーを押してください。');
  await page.waitForFunction(() => document.getElementById('continue')?.hidden === false &&
                                   !document.getElementById('question-hint').hidden, { timeout: 20000 });
  assert.match((await hint())[0], /one character and Enter go on/);
  await typeLines(page, ['', '']);
  await page.waitForFunction(() => document.getElementById('notices').textContent.includes('type one character'), { timeout: 20000 });
  assert.equal((await page.$eval('#notices', (notices) => notices.textContent)).split('type one character').length, 2);
  await page.click('#continue');
  await page.waitForFunction(() => [...document.querySelector('[role="log"]').children]
    .some((line) => line.textContent === '2月'), { timeout: 20000 });
  await page.waitForFunction(() => document.getElementById('question-hint').hidden, { timeout: 20000 });
  // The answers as the game took them: the two empty lines, then the x the button typed.
  assert.deepEqual(await page.$$eval('[role="log"] .answer', (answers) => answers.slice(-3).map((answer) => answer.textContent)),
                   ['> 回答 (answer): ', '> 回答 (answer): ', '> 回答 (answer): x']);
  assert.deepEqual(problems, []);
  await page.close();
});

// A save's name in the list, tapped at the game's question for a file's name, answers it with
// that name (no input method to type it again); tapped at another question it says when it
// may be tapped, and types nothing.
test('a save\'s name tapped at the load question answers it', async () => {
  const own = await start(site);
  const { page, problems } = await openPage(own);
  await typeAndWait(page, ['1', 'ABC', '8', 'tapped.sav'], 'セーブ完了');
  await page.waitForFunction(() => document.querySelector('#save-list .name')?.textContent === 'tapped.sav', { timeout: 20000 });
  await page.click('#save-list .name');
  await page.waitForFunction(() => document.getElementById('notices').textContent.includes('tap it when the game asks for a file name'), { timeout: 20000 });
  await typeAndWait(page, ['9'], '開くファイル名を入れてください。(例 save.sav)');
  await page.click('#save-list .name');
  await screenShows(page, (row) => row === 'tapped.sav', 'the tapped name');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('[role="log"]').textContent.includes('ロード完了!!'), { timeout: 20000 });
  assert.deepEqual(problems, []);
  await own.close();
});

// A phone on its side, or with its keyboard up: with the answer field on, the terminal is no
// taller than the screen above the field, so the game's question, its last row, is in sight
// above the field (and above the hint below the terminal).
test('on a short screen the question stays in sight above the answer field', async () => {
  for (const [width, height] of [[740, 360], [360, 340], [740, 170]]) {
    const { page, problems } = await openPage(browser, frozenClock, { viewport: { width, height, hasTouch: true, isMobile: !inFirefox } });
    if (await page.$eval('#use-field', (toggle) => toggle.getAttribute('aria-pressed')) !== 'true') await page.click('#use-field');
    for (const line of ['1', '丸亀屋', '10']) {
      await page.type('#answer', line);
      await page.keyboard.press('Enter');
    }
    await page.waitForFunction(() => document.getElementById('continue')?.hidden === false, { timeout: 20000 });
    await screenShows(page, (row) => row.includes('何か1文字を入力し'), 'the month\'s end');
    const place = await page.evaluate(() => {
      const question = [...document.querySelectorAll('.xterm-rows > div')]
        .find((row) => row.textContent.includes('何か1文字を入力し'));
      const rect = question?.getBoundingClientRect();
      return { top: rect?.top, bottom: rect?.bottom, fieldTop: document.getElementById('answer-form').getBoundingClientRect().top,
               screen: window.visualViewport.height, scrolled: window.scrollY, terminal: document.getElementById('terminal').getBoundingClientRect().toJSON() };
    });
    assert.ok(place.top >= 0 && place.bottom <= place.fieldTop && place.fieldTop < place.screen,
              `${width}x${height}: ${JSON.stringify(place)}`);
    assert.deepEqual(problems, []);
    await page.close();
  }
});

// The terminal scrolled back to its first rows, by the player or by a resize: an answer sent
// from the field shows the last row again, where the game asks, as a key typed into the
// terminal does; and a resize keeps the last row in sight.
test('an answer from the field and a resize bring the terminal back to its last row', async () => {
  const { page, problems } = await openPage(browser, frozenClock, { viewport: { width: 740, height: 360, hasTouch: true, isMobile: !inFirefox } });
  if (await page.$eval('#use-field', (toggle) => toggle.getAttribute('aria-pressed')) !== 'true') await page.click('#use-field');
  const atLastRow = () => page.evaluate(() => {
    const buffer = window.marutebo.terminal.buffer.active;
    return buffer.viewportY === buffer.baseY;
  });
  for (const line of ['1', '丸亀屋']) {
    await page.type('#answer', line);
    await page.keyboard.press('Enter');
  }
  await screenShows(page, (row) => row.includes('何もしない→10'), 'the name');
  await page.evaluate(() => window.marutebo.terminal.scrollToTop());
  assert.equal(await atLastRow(), false, 'the terminal is scrolled back');
  await page.type('#answer', '10');
  await page.keyboard.press('Enter');
  await screenShows(page, (row) => row.includes('何か1文字を入力し'), 'the month\'s end');
  assert.equal(await atLastRow(), true, 'an answer sent shows the last row');
  await page.setViewport({ width: 740, height: 300, hasTouch: true, isMobile: !inFirefox });
  await page.waitForFunction(() => window.marutebo.terminal.rows < 12, { timeout: 5000 });
  assert.equal(await atLastRow(), true, 'a resize keeps the last row in sight');
  assert.deepEqual(problems, []);
  await page.close();
});

// The browser's storage refuses the page's first open (as it may for a moment at start): the
// next use opens it again, and saves are made.
test('a storage open that fails once is tried again, and the game saves', async () => {
  const own = await start(site);
  const { page, problems } = await openPage(own);
  await page.evaluateOnNewDocument(() => {
    const open = IDBFactory.prototype.open;
    let refused = false;
    IDBFactory.prototype.open = function (...args) {
      if (refused) return open.apply(this, args);
      refused = true;
      const request = { error: new DOMException('refused once by the test', 'UnknownError') };
      setTimeout(() => request.onerror?.());
      return request;
    };
  });
  await page.reload();
  await ready(page);
  await typeAndWait(page, ['1', 'ABC', '8', 'again.sav'], 'セーブ完了');
  assert.deepEqual(await page.$$eval('#save-list .name', (all) => all.map((name) => name.textContent)),
                   ['again.sav']);
  assert.deepEqual(problems, []);
  await own.close();
});

// A new version published while the page is open (a service worker whose files differ) is
// offered with a reload; the game in play goes on meanwhile.
test('a new version found by the service worker is offered with a reload', chromiumOnly('the service worker (Firefox runs the tests without one)'), async () => {
  const copy = mkdtempSync(join(tmpdir(), 'marutebo-site-'));
  execFileSync('cp', ['-R', `${site}/.`, copy]);
  const own = await start(copy);
  const { page, problems } = await openPage(own, frozenClock, { serviceWorker: true });
  await page.evaluate(async () => { await navigator.serviceWorker.ready; });
  await page.reload();  // now served by the worker, as a returning visitor's page is
  await ready(page);
  assert.ok(await page.$eval('#update', (update) => update.hidden), 'no new version yet');
  const worker = join(copy, 'service-worker.js');
  writeFileSync(worker, readFileSync(worker, 'utf8').replace(/'marutebo-[0-9a-f]{16}'/, "'marutebo-0123456789abcdef'"));
  rmSync(`${worker}.br`);
  rmSync(`${worker}.gz`);
  await page.evaluate(async () => { await (await navigator.serviceWorker.getRegistration()).update(); });
  await page.waitForFunction(() => !document.getElementById('update').hidden, { timeout: 20000 });
  assert.match(await page.$eval('#update', (update) => update.textContent), /新しい版があります/);
  assert.deepEqual(problems, []);
  await own.close();
  rmSync(copy, { recursive: true, force: true });
});

// When another tab changes the saves, the list is made anew and the keyboard stays on the
// same file's control.
test('focus stays on the same file when another tab changes the saves list', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'marutebo-focus-'));
  const own = await start(site);
  const { page, problems } = await openPage(own);
  const other = await openPage(own);
  const save = 'F\r\n1000\r\n15\r\n5\r\n50\r\n200\r\n0\r\n1\r\n1\r\n0\r\n';
  for (const name of ['b.sav', 'a.sav']) writeFileSync(join(folder, name), save);
  await page.bringToFront();
  await (await page.$('#upload')).uploadFile(join(folder, 'b.sav'));
  await page.waitForFunction(() => document.querySelectorAll('#save-list .name').length === 1, { polling: 100, timeout: 20000 });
  await page.focus('#save-list li .download');
  await (await other.page.$('#upload')).uploadFile(join(folder, 'a.sav'));
  await page.waitForFunction(() => document.querySelectorAll('#save-list .name').length === 2, { polling: 100, timeout: 20000 });
  assert.equal(await page.evaluate(focusedControl), 'download b.sav');
  assert.deepEqual(problems, []);
  assert.deepEqual(other.problems, []);
  await own.close();
  rmSync(folder, { recursive: true, force: true });
});
