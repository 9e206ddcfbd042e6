// One game: a fresh instance of the game's module, its console and files wired to the page.
// The module's platform side calls the object passed in as `marutebo`; keys come in through
// takeKeys (the terminal) or enterLine (a native field) and wait as lines for the game.
import createMarutebo from './marutebo.js';
import { say } from './page-words.js';
import { longestLog } from './transcript.js';

// The game's WebAssembly, fetched and compiled once for the page (begun at once): a new game
// needs neither the network nor the time to compile it again. A failed fetch is tried again
// next time.
let compiledGame = null;
export function compileGame() {
  compiledGame ??= WebAssembly.compileStreaming(fetch(new URL('./marutebo.wasm', import.meta.url)))
    .catch((error) => {
      compiledGame = null;
      throw error;
    });
  return compiledGame;
}

// A long paste is taken a slice at a time, a task each, so that the page goes on drawing; the
// rest waits with the keys that come meanwhile, in order, behind it.
const keysAtOnce = 16384;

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

export class Game {
  // text: the text add-on; transcript: the log; files: the saves' storage side (read, write);
  // notice: shows a line to the player; onAsking: called when the game first waits for an
  // answer; onWaiting: each time it waits for a line; onEnd: called once when the game has
  // ended; journal: a promise of the game's journal as journals.js keeps it (a new game's, or
  // one to resume or to watch), or none.
  //
  // A journal to watch is played by the game with nothing asked of the player: its dialogue
  // is gathered in watched, for the page to show at the replay's pace, and a journal the game
  // refuses ends the game with its status (2) and why in problem.
  constructor({ text, transcript, files, journal, notice, onAsking, onWaiting, onEnd }) {
    Object.assign(this, { text, transcript, files, notice, onAsking, onWaiting, onEnd });
    this.journalComing = journal;
    this.journal = null;
    this.watching = false;
    this.watched = '';
    // Where the watched dialogue stood as it came: from each offset on (into watched), the
    // record's input taken and the month shown, kept where they change.
    this.watchMarks = [];
    this.status = 1;
    this.problem = '';
    this.lines = [];          // lines entered, as CP932 with LF, not yet read by the game
    this.answered = false;    // the player has entered a line: there is a game to lose
    this.inputEnded = false;
    this.wakeReader = null;
    this.fetched = null;
    this.over = false;
    this.lastPause = 0;       // when the game last let the page draw while it took lines
    this.waitingKeys = '';
    this.escapeTimer = 0;
  }

  async play() {
    this.text.startGame();
    try {
      // The journal (a game cut off before, a reload or a closed tab, goes on where it was)
      // is looked for while the game's WebAssembly comes.
      const compiled = await compileGame();
      this.journal = await this.journalComing ?? null;
      this.watching = this.journal?.request === 3;
      this.resuming = this.journal?.request === 2;
      const module = this.module = await createMarutebo({
        marutebo: { ...this.consoleAndFiles(), journal: this.journal },
        print: (line) => console.log(line),
        printErr: (line) => {
          this.problem = line;
          console.log(line);
        },
        instantiateWasm(imports, receive) {
          WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
          return {};
        },
      });
      try {
        this.status = await module.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true });
      } catch (error) {
        // The game itself failed on its way (a journal too deep for the browser's stack): it
        // refused the journal as surely as when it says why.
        this.status = 2;
        this.problem ||= error.message ?? String(error);
      }
    } catch (error) {
      // The game could not start (the network gone before it was ever fetched): the player
      // is told, and may start it again.
      this.notice(`marutebo: ${say(`ゲームを読み込めませんでした (${error.message ?? error})`,
                                   `could not load the game: ${error.message ?? error}`)}`);
    }
    this.end();
  }

  // Where the dialogue gathered so far stands, asked of the game before each piece of it.
  markWatched() {
    const input = this.module?._watched_input_taken() ?? 0;
    const month = this.module?._watched_month() ?? 0;
    const last = this.watchMarks.at(-1);
    if (!last || last.input !== input || last.month !== month) {
      this.watchMarks.push({ from: this.watched.length, input, month });
    }
  }

  // Whether this output is of a resumed game's replayed part: gathered as a watch's is, and
  // shown once the game goes on live.
  resumedPart() {
    return this.resuming && this.module?._replaying_record() === 1;
  }

  // A resumed game's replayed part, once the game goes on live: its dialogue, and between its
  // questions the answers its player typed (from the record), as the screen and the log showed
  // them then. A game that refused its record shows none of it.
  showResumedPart() {
    if (!this.resuming) return;
    this.resuming = false;
    const marks = [...this.watchMarks, { from: this.watched.length, input: this.module._watched_input_taken() }];
    const typed = this.text.journalInputLines(this.journal.recorded);
    // The log keeps its newest lines alone: a long game's older pieces go to the screen only.
    let logged = marks.length - 1;
    for (let lines = 0; logged > 0 && lines < longestLog; --logged) {
      lines += this.watched.slice(marks[logged - 1].from, marks[logged].from).split('\n').length;
    }
    let answer = 0;  // the next line typed
    let screen = '';  // written at once: a long game's part comes in many thousands of pieces
    for (let at = 0; at + 1 < marks.length; ++at) {
      const piece = this.watched.slice(marks[at].from, marks[at + 1].from);
      if (at >= logged) this.transcript.addGameText(piece);
      screen += piece;
      for (; answer < typed.length && typed[answer].taken <= marks[at + 1].input; ++answer) {
        if (at >= logged) this.transcript.addAnswer(typed[answer].line);
        screen += `${typed[answer].line}\n`;
      }
    }
    this.text.writeAboveLine(screen);
    this.watched = '';
    this.watchMarks = [];
  }

  end() {
    if (this.over) return;
    this.over = true;
    this.journal?.release();
    clearTimeout(this.escapeTimer);
    if (this.status !== 2) this.showResumedPart();
    const rest = this.text.gameText(new Uint8Array(0), true);
    if (this.watching) {
      this.watched += rest;
      this.text.endGame('', () => this.onEnd());
      return;
    }
    this.transcript.addGameText(rest, true);
    this.text.endGame(rest, () => this.onEnd());
  }

  // The game left as it is, unfinished, to watch another: its journal is let go (a new game
  // offers it again), and nothing more of it is shown.
  setAside() {
    this.over = true;
    this.journal?.release();
    clearTimeout(this.escapeTimer);
  }

  // Keys from the terminal widget. Keys that come while the line is off the screen wait
  // for it to be drawn again.
  takeKeys(data) {
    if (this.over || this.inputEnded) return;
    // The widget sends each key's sequence whole (Alt and a key as one piece), so ESC on its
    // own is Escape pressed alone, which does nothing: a key typed at once after it is a key
    // of its own, not the end of a sequence.
    if (data === '\x1b') return;
    clearTimeout(this.escapeTimer);
    this.waitingKeys += data;
    this.text.whenLineShown(() => this.takeWaitingKeys());
  }

  takeWaitingKeys() {
    let data = this.waitingKeys;
    this.waitingKeys = '';
    if (!data || this.over || this.inputEnded) return;
    if (data.length > keysAtOnce) {
      const split = data.charCodeAt(keysAtOnce - 1);
      const end = split >= 0xd800 && split <= 0xdbff ? keysAtOnce - 1 : keysAtOnce;  // a pair stays whole
      this.waitingKeys = data.slice(end) + this.waitingKeys;
      data = data.slice(0, end);
      this.text.holdLine(nextTask());
      this.text.whenLineShown(() => this.takeWaitingKeys());
    }
    this.send(this.text.takeKeys(data));
    // A lone ESC is Escape once no more of a sequence comes; a key typed meanwhile is its
    // own key, as the editor reads it.
    if (this.text.keyPending()) {
      this.escapeTimer = setTimeout(() => this.text.dropPendingKey(), this.text.escapeWait);
    }
  }

  // A line from a native field.
  enterLine(text) {
    if (this.over || this.inputEnded) return;
    this.text.whenLineShown(() => this.send(this.text.enterFieldLine(text)));
  }

  send(typed) {
    for (const line of typed.notices) this.notice(line);
    for (const line of typed.lines) this.lines.push(line);
    if (typed.lines.length > 0) this.answered = true;
    if (typed.ended) this.inputEnded = true;
    if (typed.lines.length > 0 || typed.ended) this.wake();
  }

  wake() {
    if (this.wakeReader) this.wakeReader();
    this.wakeReader = null;
  }

  // The game's console and files, as the module's platform side calls them.
  consoleAndFiles() {
    return {
      output: (bytes) => {
        document.getElementById('loading').hidden = true;  // shown until the game speaks
        const shown = this.text.gameText(bytes);
        if (this.watching || this.resumedPart()) {
          this.markWatched();
          this.watched += shown;
          return;
        }
        this.showResumedPart();
        this.transcript.addGameText(shown);
        this.text.writeAboveLine(shown);
      },
      waitForLine: async () => {
        this.showResumedPart();
        this.onAsking?.();
        this.onAsking = null;
        this.onWaiting?.();
        // Lines queued by a long paste are taken one after another without waiting: the page
        // is let draw (and take keys) between them every few milliseconds.
        if (performance.now() - this.lastPause > 10) {
          await nextTask();
          this.lastPause = performance.now();
        }
        while (this.lines.length === 0 && !this.inputEnded) {
          await new Promise((resolve) => { this.wakeReader = resolve; });
        }
        return this.lines.length > 0 ? this.lines[0].length : -1;
      },
      linesWaiting: () => this.lines.length,
      // The transcript gets each answer as the game takes it: between the question it answers
      // and what the game says to it, however far ahead it was typed.
      takeLine: () => {
        const line = this.lines.shift();
        this.transcript.addAnswer(this.text.nameAsText(line.subarray(0, -1)) ?? '');
        return line;
      },
      storeFile: (nameBytes, contents) => this.files.write(nameBytes, contents),
      fetchFile: async (nameBytes) => {
        const found = await this.files.read(nameBytes);
        if (found.contents) this.fetched = found.contents;
        return found;
      },
      takeFetched: () => this.fetched,
      reportFileProblem: (nameBytes, reason) => {
        this.notice(`marutebo: ${this.text.nameForMessage(nameBytes)}: ${reason}`);
      },
    };
  }
}
