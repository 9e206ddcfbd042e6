// The page: the game in a terminal widget, its dialogue in a log for screen readers, and the
// player's save files beside it. Each game is a fresh instance of the game's module; the
// module's console and files come here through the object passed in as `marutebo`.
import { Terminal } from './xterm.mjs';
import { FitAddon } from './addon-fit.mjs';
import createMarutebo from './marutebo.js';
import { loadTextRules } from './text.js';
import { Saves } from './saves.js';

// The game's WebAssembly, fetched and compiled once for the page (begun at once, beside the
// text module): a new game needs neither the network nor the time to compile it again. A
// failed fetch is tried again next time.
let compiledGame = null;
function compileGame() {
  compiledGame ??= WebAssembly.compileStreaming(fetch(new URL('./marutebo.wasm', import.meta.url)))
    .catch((error) => {
      compiledGame = null;
      throw error;
    });
  return compiledGame;
}
compileGame().catch(() => {});

// The site kept in the browser for visits without the network (service-worker.js). Where
// service workers are unavailable (a file: page, a private window of some browsers) the page
// plays as it is.
navigator.serviceWorker?.register('./service-worker.js').catch(() => {});

// The terminal front end's text rules and line editor, as WebAssembly.
const text = await loadTextRules();

const largestUpload = 1 << 20;  // a save is some two hundred bytes

const page = {
  terminal: document.getElementById('terminal'),
  log: document.getElementById('log'),
  showLog: document.getElementById('show-log'),
  notices: document.getElementById('notices'),
  ended: document.getElementById('ended'),
  newGame: document.getElementById('new-game'),
  saveList: document.getElementById('save-list'),
  upload: document.getElementById('upload'),
};

const terminal = new Terminal({
  allowProposedApi: true,  // for the character widths below
  convertEol: true,
  cursorBlink: true,
  // Japanese fonts whose Latin letters are half as wide as their kanji, as each major system
  // has one (Windows, macOS, Linux, Android), then what Apple's phones have; the widget
  // puts every character in its cells whatever the font.
  fontFamily: '"BIZ UDGothic", "MS Gothic", "Osaka-Mono", "Noto Sans Mono CJK JP", ' +
              '"Source Han Code JP", "IPAGothic", "Hiragino Sans", "Hiragino Kaku Gothic ProN", ' +
              'Menlo, Consolas, "DejaVu Sans Mono", monospace',
  fontSize: 15,
  scrollback: 5000,
});
// Widths as a CP932 console has them, for which the game lays out its report.
terminal.unicode.register({
  version: 'cp932',
  wcwidth: text.cellWidth,
  charProperties(code, preceding) {
    const width = text.cellWidth(code);
    const joins = width === 0 && ((preceding >> 1) & 3) !== 0;
    const shown = joins ? (preceding >> 1) & 3 : width;
    return ((shown & 3) << 1) | (joins ? 1 : 0);  // xterm's layout of a character's properties
  },
});
terminal.unicode.activeVersion = 'cp932';
const fit = new FitAddon();
terminal.loadAddon(fit);
terminal.open(page.terminal);
// Tab means nothing to the game: it leaves the terminal, as everywhere on a page.
terminal.attachCustomKeyEventHandler((event) => event.key !== 'Tab');
terminal.textarea.setAttribute('aria-label', 'marutebo への入力 (ゲーム画面)');
fit.fit();
terminal.write('\x1b[?2004h');  // pastes arrive bracketed, as text, never as keys
// The terminal widget, for the browser's console and the page's tests, which type into it as
// the keyboard does.
window.marutebo = { terminal };

const saves = new Saves();
let game = null;

function notice(message) {
  const line = document.createElement('div');
  line.textContent = message;
  page.notices.append(line);
  while (page.notices.childElementCount > 4) page.notices.firstElementChild.remove();
}

// ---- Drawing ----
// The line being typed is taken off the screen before the game's text or a change of size,
// and drawn again where xterm's own buffer then has its cursor: nothing here copies how the
// terminal wraps. Keys that come meanwhile wait for the line to be back.

let drawing = 0;        // changes whose line has not been drawn again yet
let waitingKeys = '';

function aroundTheLine(change) {
  ++drawing;
  terminal.write(text.hideLine(), () => {
    terminal.write(change(), () => {
      if (--drawing === 0) drawLine();
    });
  });
}

function drawLine() {
  const session = game;
  if (!session || session.over) return;
  terminal.write(text.showLine(terminal.buffer.active.cursorX, terminal.cols));
  const keys = waitingKeys;
  waitingKeys = '';
  if (keys) takeKeys(session, keys);
}

window.addEventListener('resize', () => aroundTheLine(() => {
  fit.fit();
  return '';
}));

// A promise kept in a task of its own, once the page has had its turn to draw and take
// events. Not a timer: the browser slows timers in a tab in the background to one a second.
const tasks = new MessageChannel();
const inNextTask = [];
tasks.port1.onmessage = () => inNextTask.shift()();

function nextTask() {
  return new Promise((resolve) => {
    inNextTask.push(resolve);
    tasks.port2.postMessage(null);
  });
}

// ---- One game ----

function startGame() {
  text.startGame(terminal.cols);
  const session = {
    unlogged: '',          // the game's last line, until its line end
    lines: [],             // lines entered, as CP932 with LF, not yet read by the game
    inputEnded: false,
    wakeReader: null,
    fetched: null,
    over: false,
    lastPause: 0,          // when the game last let the page draw while it took lines
  };
  game = session;
  waitingKeys = '';
  page.ended.hidden = true;
  terminal.focus();
  play(session).catch((error) => {
    // The game could not start (the network gone before it was ever fetched): the player is
    // told, and the button starts it again.
    notice(`marutebo: ゲームを読み込めませんでした (${error.message ?? error})`);
    session.over = true;
    page.ended.hidden = false;
  });
}

async function play(session) {
  const compiled = await compileGame();
  const module = await createMarutebo({
    marutebo: consoleAndFiles(session),
    print: (line) => console.log(line),
    printErr: (line) => console.log(line),
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
      return {};
    },
  });
  await module.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true });
  endGame(session);
}

// The log keeps the game's last lines, as many as a long scrollback: a game of a thousand
// months would otherwise slow every line the page adds. The oldest are taken off a tenth at a
// time: each removal at the top lays the whole log out again, so it is not done for each line.
const longestLog = 5000;

function addToLog(session, shown, atEnd) {
  const lines = (session.unlogged + shown).split('\n');
  session.unlogged = lines.pop();
  if (atEnd && session.unlogged !== '') lines.push(session.unlogged);
  for (const content of lines) {
    const line = document.createElement('div');
    line.textContent = content;
    page.log.append(line);
  }
  if (page.log.childElementCount > longestLog) {
    const oldest = document.createRange();
    oldest.setStartBefore(page.log.firstElementChild);
    oldest.setEndAfter(page.log.children[page.log.childElementCount - longestLog * 0.9 - 1]);
    oldest.deleteContents();
  }
}

function wake(session) {
  if (session.wakeReader) session.wakeReader();
  session.wakeReader = null;
}

function endGame(session) {
  if (session.over) return;
  session.over = true;
  const rest = text.showGameBytes(new Uint8Array(0), true);
  addToLog(session, rest, true);
  terminal.write(text.hideLine() + rest);
  // Keys typed on go nowhere; Tab leads to the button, so no key typed ahead starts a game.
  page.ended.hidden = false;
  notice('ゲームは終わりました。(The game has ended.)');
}

// The game's console and files, as the module's platform side calls them.
function consoleAndFiles(session) {
  return {
    output(bytes) {
      document.getElementById('loading').hidden = true;  // shown by the page until the game speaks
      const shown = text.showGameBytes(bytes);
      addToLog(session, shown, false);
      aroundTheLine(() => shown);
    },
    async waitForLine() {
      // Lines queued by a long paste are taken one after another without waiting: the page
      // is let draw (and take keys) between them every few milliseconds.
      if (performance.now() - session.lastPause > 10) {
        await nextTask();
        session.lastPause = performance.now();
      }
      while (session.lines.length === 0 && !session.inputEnded) {
        await new Promise((resolve) => { session.wakeReader = resolve; });
      }
      return session.lines.length > 0 ? session.lines[0].length : -1;
    },
    takeLine() {
      return session.lines.shift();
    },
    async storeFile(nameBytes, contents) {
      const name = fileKey(nameBytes);
      if (name.reason) return name.reason;
      const reason = await saves.write(name.key, contents);
      if (!reason) askToKeepSaves();
      listSaves();
      return reason;
    },
    async fetchFile(nameBytes) {
      const name = fileKey(nameBytes);
      if (name.reason) return { reason: name.reason };
      let contents;
      try {
        contents = await saves.read(name.key);
      } catch (error) {
        return { reason: error.message };
      }
      // Whether the file holds a save is the game's to say; that it is missing, the
      // game's to word.
      if (contents === undefined) return { missing: true };
      session.fetched = contents;
      return { contents };
    },
    takeFetched() {
      return session.fetched;
    },
    reportFileProblem(nameBytes, reason) {
      notice(`marutebo: ${text.nameForMessage(nameBytes)}: ${reason}`);
    },
  };
}

// A file's name in the browser's storage: the player's CP932 name as text.
function fileKey(nameBytes) {
  if (nameBytes.length === 0) return { reason: 'No such file or directory' };
  const key = text.nameAsText(nameBytes);
  return key === null ? { reason: 'the name has a character that is not CP932 text' } : { key };
}

// ---- Keys ----

let escapeTimer = 0;

// A long paste is taken a slice at a time, a task each, so that the page goes on drawing; the
// rest waits with the keys that come meanwhile, in order, behind it.
const keysAtOnce = 16384;

function takeKeys(session, data) {
  clearTimeout(escapeTimer);
  if (data.length > keysAtOnce) {
    const split = data.charCodeAt(keysAtOnce - 1);
    const end = split >= 0xd800 && split <= 0xdbff ? keysAtOnce - 1 : keysAtOnce;  // a pair stays whole
    waitingKeys = data.slice(end) + waitingKeys;
    data = data.slice(0, end);
    ++drawing;
    nextTask().then(() => {
      if (--drawing === 0) drawLine();
    });
  }
  const typed = text.takeKeys(data);
  terminal.write(typed.screen);
  for (const line of typed.notices) notice(line);
  for (const line of typed.lines) session.lines.push(line);
  if (typed.ended) session.inputEnded = true;
  if (typed.lines.length > 0 || typed.ended) wake(session);
  if (text.keyPending()) escapeTimer = setTimeout(() => text.dropPendingKey(), 50);
}

terminal.onData((data) => {
  const session = game;
  if (!session || session.over || session.inputEnded) return;
  clearTimeout(escapeTimer);
  if (drawing > 0) {
    waitingKeys += data;
  } else {
    takeKeys(session, data);
  }
});

page.newGame.addEventListener('click', () => {
  terminal.reset();
  terminal.write('\x1b[?2004h');
  page.log.replaceChildren();
  page.notices.replaceChildren();
  startGame();
});

// Hidden, the log is read by screen readers but is no Tab stop; shown, it can be scrolled
// from the keyboard.
page.showLog.addEventListener('click', () => {
  const shown = page.log.classList.toggle('visually-hidden') === false;
  page.showLog.setAttribute('aria-expanded', String(shown));
  page.log.tabIndex = shown ? 0 : -1;
});

// ---- The save files panel ----

// A file's bytes, downloaded under its name.
async function download(name) {
  const bytes = await saves.read(name);
  if (bytes === undefined) return;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// The list holds names only; a file's bytes are read when it is downloaded.
async function listSaves() {
  let names;
  try {
    names = await saves.names();
  } catch (error) {
    notice(`保存したファイルの一覧を読めません (the browser's storage: ${error.message})`);
    return;
  }
  const items = names.map((name) => {
    const item = document.createElement('li');
    const label = document.createElement('span');
    label.className = 'name';
    label.textContent = name;
    const link = document.createElement('a');
    link.href = '#';
    link.download = name;
    link.textContent = 'ダウンロード';
    link.setAttribute('aria-label', `${name} をダウンロード`);
    link.addEventListener('click', (event) => {
      event.preventDefault();
      download(name);
    });
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.className = 'remove';
    remove.textContent = '削除';
    remove.setAttribute('aria-label', `${name} を削除`);
    remove.addEventListener('click', () => removeSave(name, item));
    item.append(label, link, remove);
    return item;
  });
  page.saveList.replaceChildren(...items);
  if (items.length === 0) {
    const none = document.createElement('li');
    none.textContent = 'まだありません。';
    page.saveList.append(none);
  }
}

// After a delete the keyboard stays in the list: on the next file's delete button, or on the
// upload when none is left.
async function removeSave(name, item) {
  if (!window.confirm(`${name} を削除しますか?`)) return;
  const items = [...page.saveList.children];
  const next = items[items.indexOf(item) + 1] ?? items[items.indexOf(item) - 1];
  const nextName = next?.querySelector('.name')?.textContent;
  await saves.remove(name);
  notice(`${name} を削除しました。`);
  await listSaves();
  const again = [...page.saveList.querySelectorAll('li')]
    .find((entry) => entry.querySelector('.name')?.textContent === nextName);
  (again?.querySelector('.remove') ?? page.upload).focus();
}

// Asks the browser once to keep the saves when it runs short of room.
let persistenceAsked = false;
function askToKeepSaves() {
  if (persistenceAsked || !navigator.storage?.persist) return;
  persistenceAsked = true;
  navigator.storage.persist().catch(() => {});
}

// An uploaded save is stored under its own name, in the form the game reads it: blanks (which
// end a word the game reads) become '_', and the name must be CP932 text (a name written with
// combining marks, as macOS writes them, is composed first). A file of that name already kept
// is replaced only when the player says so.
async function importSaves(files) {
  const kept = new Set(await saves.names().catch(() => []));
  for (const file of files) {
    const wanted = file.name.replace(/\s/g, '_');
    const bytes = text.textAsCp932(wanted);
    if (bytes === null) {
      notice(`${file.name}: 名前に CP932 にない文字があるため取り込めません (the name is not CP932 text)`);
      continue;
    }
    if (file.size > largestUpload) {
      notice(`${file.name}: セーブファイルにしては大きすぎます (larger than 1 MiB)`);
      continue;
    }
    const name = text.nameAsText(bytes);
    if (kept.has(name) && !window.confirm(`${name} はもうあります。置き換えますか?`)) {
      notice(`${name}: 取り込みませんでした (kept the one there)`);
      continue;
    }
    const reason = await saves.write(name, new Uint8Array(await file.arrayBuffer()));
    if (!reason) askToKeepSaves();
    notice(reason ? `${name}: 取り込めませんでした (${reason})`
                  : `${name} を取り込みました。ゲームのロードでこの名前を入れてください。`);
  }
  listSaves();
}

page.upload.addEventListener('change', async () => {
  await importSaves([...page.upload.files]);
  page.upload.value = '';
});

// Files dropped on the panel are uploaded too.
const panel = document.getElementById('saves');
panel.addEventListener('dragover', (event) => {
  if (event.dataTransfer?.types.includes('Files')) event.preventDefault();
});
panel.addEventListener('drop', (event) => {
  event.preventDefault();
  importSaves([...(event.dataTransfer?.files ?? [])]);
});

saves.onchange = listSaves;
listSaves();
startGame();
