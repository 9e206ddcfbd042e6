// The page: the game in a terminal widget, its dialogue in a log for screen readers, and the
// player's save files beside it. Each game is a fresh instance of the game's module; the
// module's console and files come here through the object passed in as `marutebo`.
import { Terminal } from './xterm.mjs';
import { FitAddon } from './addon-fit.mjs';
import createMarutebo from './marutebo.js';
import { GameTextDecoder, cellWidth, cp932ToText, missingCharacterNotice, textToCp932 } from './cp932.js';
import { LineEditor, columnAfter } from './line_editor.js';
import { Saves } from './saves.js';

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
  wcwidth: cellWidth,
  charProperties(code, preceding) {
    const width = cellWidth(code);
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
window.addEventListener('resize', () => fit.fit());
terminal.write('\x1b[?2004h');  // pastes arrive bracketed, as text, never as keys

const saves = new Saves();
let game = null;
let history = [];

function notice(text) {
  const line = document.createElement('div');
  line.textContent = text;
  page.notices.append(line);
  while (page.notices.childElementCount > 4) page.notices.firstElementChild.remove();
}

// ---- One game ----

function startGame() {
  const editor = new LineEditor(cellWidth, terminal.cols);
  editor.history = history;
  editor.historyAt = history.length;
  const session = {
    editor,
    decoder: new GameTextDecoder(),
    outputColumn: 0,
    unlogged: '',          // the game's last line, until its line end
    lines: [],             // lines entered, as CP932 with LF, not yet read by the game
    inputEnded: false,
    wakeReader: null,
    fetched: null,
    over: false,
  };
  game = session;
  page.ended.hidden = true;
  terminal.focus();
  play(session).catch((error) => notice(`marutebo: ${error}`));
}

async function play(session) {
  const module = await createMarutebo({
    marutebo: consoleAndFiles(session),
    print: (text) => console.log(text),
    printErr: (text) => console.log(text),
  });
  await module.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true });
  endGame(session);
}

function show(session, text) {
  const editor = session.editor;
  session.outputColumn = columnAfter(session.outputColumn, text, terminal.cols, cellWidth);
  terminal.write(editor.hideLine() + text + editor.showLine(session.outputColumn));
}

function addToLog(session, text, atEnd) {
  const lines = (session.unlogged + text).split('\n');
  session.unlogged = lines.pop();
  if (atEnd && session.unlogged !== '') lines.push(session.unlogged);
  for (const text of lines) {
    const line = document.createElement('div');
    line.textContent = text;
    page.log.append(line);
  }
}

function sendLine(session, text) {
  const { bytes, missing } = textToCp932(text);
  for (const character of missing) notice(missingCharacterNotice(character));
  const line = new Uint8Array(bytes.length + 1);
  line.set(bytes);
  line[bytes.length] = 0x0a;
  session.lines.push(line);
  session.outputColumn = 0;
  wake(session);
}

function wake(session) {
  if (session.wakeReader) session.wakeReader();
  session.wakeReader = null;
}

function endGame(session) {
  if (session.over) return;
  session.over = true;
  const rest = session.decoder.decode(new Uint8Array(0), true);
  addToLog(session, rest, true);
  terminal.write(session.editor.hideLine() + rest);
  history = session.editor.history;
  // Keys typed on go nowhere; Tab leads to the button, so no key typed ahead starts a game.
  page.ended.hidden = false;
  notice('ゲームは終わりました。(The game has ended.)');
}

// The game's console and files, as the module's platform side calls them.
function consoleAndFiles(session) {
  return {
    output(bytes) {
      const text = session.decoder.decode(bytes);
      show(session, text);
      addToLog(session, text, false);
    },
    async waitForLine() {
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
      if (contents === undefined) return { reason: 'No such file or directory' };
      if (contents.length === 0) return { reason: 'an empty file' };
      session.fetched = contents;
      return { contents };
    },
    takeFetched() {
      return session.fetched;
    },
    reportFileProblem(nameBytes, reason) {
      notice(`marutebo: ${new GameTextDecoder().decode(nameBytes, true)}: ${reason}`);
    },
  };
}

// A file's name in the browser's storage: the player's CP932 name as text.
function fileKey(nameBytes) {
  if (nameBytes.length === 0) return { reason: 'No such file or directory' };
  const key = cp932ToText(nameBytes);
  return key === null ? { reason: 'the name has a character that is not CP932 text' } : { key };
}

// ---- Keys ----

let escapeTimer = 0;
terminal.onData((data) => {
  const session = game;
  if (!session || session.over || session.inputEnded) return;
  clearTimeout(escapeTimer);
  const screen = session.editor.takeKeys(data, (text) => sendLine(session, text), () => {
    session.inputEnded = true;
    wake(session);
  });
  terminal.write(screen);
  if (session.editor.pending) escapeTimer = setTimeout(() => session.editor.dropPendingKey(), 50);
});
terminal.onResize(({ cols }) => game && game.editor.resize(cols));

page.newGame.addEventListener('click', () => {
  terminal.reset();
  terminal.write('\x1b[?2004h');
  page.log.replaceChildren();
  page.notices.replaceChildren();
  startGame();
});

page.showLog.addEventListener('click', () => {
  const shown = page.log.classList.toggle('visually-hidden') === false;
  page.showLog.setAttribute('aria-expanded', String(shown));
});

// ---- The save files panel ----

let downloadAddresses = [];

async function listSaves() {
  let files;
  try {
    files = await saves.list();
  } catch (error) {
    notice(`保存したファイルの一覧を読めません (the browser's storage: ${error.message})`);
    return;
  }
  for (const address of downloadAddresses) URL.revokeObjectURL(address);
  downloadAddresses = [];
  const items = files.map(([name, bytes]) => {
    const item = document.createElement('li');
    const label = document.createElement('span');
    label.className = 'name';
    label.textContent = name;
    const download = document.createElement('a');
    download.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    downloadAddresses.push(download.href);
    download.download = name;
    download.textContent = 'ダウンロード';
    download.setAttribute('aria-label', `${name} をダウンロード`);
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = '削除';
    remove.setAttribute('aria-label', `${name} を削除`);
    remove.addEventListener('click', async () => {
      if (!window.confirm(`${name} を削除しますか?`)) return;
      await saves.remove(name);
      notice(`${name} を削除しました。`);
      listSaves();
    });
    item.append(label, download, remove);
    return item;
  });
  page.saveList.replaceChildren(...items);
  if (items.length === 0) {
    const none = document.createElement('li');
    none.textContent = 'まだありません。';
    page.saveList.append(none);
  }
}

// An uploaded save is stored under its own name, in the form the game reads it: blanks (which
// end a word the game reads) become '_', and the name must be CP932 text.
page.upload.addEventListener('change', async () => {
  for (const file of page.upload.files) {
    const wanted = file.name.replace(/\s/g, '_');
    const { bytes, missing } = textToCp932(wanted);
    if (missing.length > 0) {
      notice(`${file.name}: 名前に CP932 にない文字があるため取り込めません (the name is not CP932 text)`);
      continue;
    }
    if (file.size > largestUpload) {
      notice(`${file.name}: セーブファイルにしては大きすぎます (larger than 1 MiB)`);
      continue;
    }
    const name = cp932ToText(bytes);
    const reason = await saves.write(name, new Uint8Array(await file.arrayBuffer()));
    notice(reason ? `${name}: 取り込めませんでした (${reason})`
                  : `${name} を取り込みました。ゲームのロードでこの名前を入れてください。`);
  }
  page.upload.value = '';
  listSaves();
});

listSaves();
startGame();
