// The terminal front end's text session, as an xterm.js add-on: the same C++, compiled to
// WebAssembly (marutebo-text.wasm; web/text/text_module.cpp). Loaded into the terminal, it
// gives the terminal the widths of a CP932 console and draws the line being typed; the page
// hands it keys and the game's bytes, and gets back lines for the game and notices. Nothing
// here knows a text rule: this file moves bytes in and out of the module.
import createTextModule from './marutebo-text.js';

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// The records of a packet a module answered with (see web/packet.h): [{ kind, bytes }].
export function packetRecords(module, packet) {
  const size = module._packet_size();
  const view = module.HEAPU8.slice(packet, packet + size);
  const found = [];
  for (let at = 0; at < size;) {
    const length = view[at + 1] | view[at + 2] << 8 | view[at + 3] << 16 | view[at + 4] << 24;
    found.push({ kind: String.fromCharCode(view[at]), bytes: view.subarray(at + 5, at + 5 + length) });
    at += 5 + length;
  }
  return found;
}

// Calls a function of a module: each Uint8Array given is put in the module's memory and
// passed as its address and length, anything else as it is; gives what the function answers.
function answerOf(module, name, args) {
  const held = [];
  const passed = args.flatMap((arg) => {
    if (!(arg instanceof Uint8Array)) return [arg];
    const at = module._malloc(Math.max(arg.length, 1));
    module.HEAPU8.set(arg, at);
    held.push(at);
    return [at, arg.length];
  });
  const answer = module[name](...passed);
  for (const at of held) module._free(at);
  return answer;
}

// The same for a function that answers a number.
function numberOf(module, name, ...args) {
  return answerOf(module, name, args);
}

// The same for a function that answers a packet: its records.
export function callModule(module, name, ...args) {
  return packetRecords(module, answerOf(module, name, args));
}

export class TextAddon {
  // The module is compiled once, before the add-on is made.
  static async load() {
    return new TextAddon(await createTextModule());
  }

  constructor(module) {
    this.module = module;
    this.terminal = null;
    this.highSurrogate = '';
    // The line being typed is taken off the screen before the game's text or a change of
    // size, and drawn again where xterm's own buffer then has its cursor: nothing here copies
    // how the terminal wraps. While it is off, keys wait (see whenLineShown).
    this.drawing = 0;
    this.lineShown = [];
    this.gameOver = false;  // no line is drawn once the game has ended
    // How long a lone ESC waits for the rest of its sequence.
    this.escapeWait = module._escape_wait();
    // The largest journal the game plays again, in bytes.
    this.longestJournal = module._longest_journal();
    // The largest journal a shared link may unfold to.
    this.longestLinkJournal = module._longest_link_journal();
    this.language = 'ja';
    this.english = null;        // the English module, once asked for (a promise)
    this.englishModule = null;  // and once it is there
  }

  activate(terminal) {
    this.terminal = terminal;
    const cellWidth = (code) => this.module._cell_width(code);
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
    this.pastesAsText();
  }

  dispose() {
    this.terminal = null;
  }

  // Pastes arrive bracketed, as text, never as keys (set again after a reset).
  pastesAsText() {
    this.terminal.write('\x1b[?2004h');
  }

  // Calls a function of the module with bytes in its memory (see callModule).
  call(name, bytes, ...more) {
    return callModule(this.module, name, bytes, ...more);
  }

  records(packet) {
    return packetRecords(this.module, packet);
  }

  // A new game on the terminal as wide as it is; the lines sent before stay in the history.
  startGame() {
    this.highSurrogate = '';
    this.gameOver = false;
    this.module._start_game(this.terminal.cols);
    this.englishModule?._start_game();
  }

  // Keys from the terminal widget: the line drawn anew, and what they make: the lines for
  // the game (CP932 with LF), the notices, and whether Ctrl-D ended the input.
  takeKeys(data) {
    const typed = typedOf(this.call('_take_keys', encoder.encode(this.wholeCharacters(data))));
    this.terminal.write(typed.screen);
    return typed;
  }

  // A native field's text, entered as a typed line is.
  enterFieldLine(text) {
    const typed = typedOf(this.call('_enter_field_line', encoder.encode(text)));
    this.terminal.write(typed.screen);
    return typed;
  }

  // What a native field may hold of the text, and the notices of what it may not.
  fieldText(text) {
    const found = this.call('_field_text', encoder.encode(text));
    return { text: textOf(found), notices: noticesOf(found) };
  }

  // The terminal widget may hand over half of a character beyond U+FFFF (its first UTF-16
  // surrogate) in one piece and the rest in the next: it waits for its other half.
  wholeCharacters(data) {
    const joined = this.highSurrogate + data;
    const last = joined.charCodeAt(joined.length - 1);
    this.highSurrogate = last >= 0xd800 && last <= 0xdbff ? joined.slice(-1) : '';
    return this.highSurrogate ? joined.slice(0, -1) : joined;
  }

  keyPending() { return this.module._key_pending() !== 0; }
  // The language of the game's dialogue from now on: 'ja', 'en' or 'both'. The English module
  // and its catalog are fetched the first time English is wanted, never before (a Japanese
  // visit does without them); the text module's shown text is then taken on by it.
  async setLanguage(language) {
    // The notices and hints of the text rules come in the language chosen too.
    this.module._choose_words({ ja: 0, en: 1 }[language] ?? 2);
    if (language !== 'en' && language !== 'both') {
      this.language = 'ja';
      return;
    }
    this.english ??= loadEnglish().catch((error) => {
      this.english = null;
      throw error;
    });
    this.englishModule = await this.english;
    this.englishModule._choose_language(language === 'en' ? 1 : 2);
    this.language = language;
  }

  // Whether a journal's bytes are those of a finished game.
  journalFinished(bytes) {
    return numberOf(this.module, '_journal_finished', bytes) !== 0;
  }
  // Whether a journal's bytes are those of a game of the day.
  journalIsDaily(bytes) {
    return numberOf(this.module, '_journal_daily', bytes) !== 0;
  }
  // Whose game a journal of status reports is: its store's name, or ''.
  storeNameOfReports(bytes) {
    const found = this.call('_store_name_of_reports', bytes);
    return found.length > 0 ? decoder.decode(found[0].bytes) : '';
  }
  // The lines typed, of a journal's input: each line, and how many of the input's bytes the
  // game has taken once it has taken the line.
  journalInputLines(bytes) {
    const found = this.call('_journal_input_lines', bytes);
    const lines = [];
    for (let at = 0; at + 1 < found.length; at += 2) {
      lines.push({ taken: Number(decoder.decode(found[at].bytes)), line: decoder.decode(found[at + 1].bytes) });
    }
    return lines;
  }
  // The journal cut after the first inputBytes of its input, to play on from there.
  journalCutAtInput(bytes, inputBytes) {
    return this.call('_journal_cut_at_input', bytes, inputBytes)[0].bytes.slice();
  }
  // The journal as small as it goes into a link: its month records left out.
  journalForLink(bytes) {
    return this.call('_journal_for_link', bytes)[0].bytes.slice();
  }

  // A recorded game's dialogue (text), watched at the replay's pace: each piece in turn
  // (null once it is all shown or stopped), the wait before it in milliseconds (-1 paused),
  // the player's keys, and whether the player stopped it before its end.
  startWatching(text) {
    this.call('_start_watching', encoder.encode(text));
  }
  nextWatchedPiece() {
    const found = this.records(this.module._next_watched_piece());
    return found.length > 0 ? decoder.decode(found[0].bytes) : null;
  }
  watchingWait() { return this.module._watching_wait(); }
  watchingKey(key) { this.module._watching_key(key.charCodeAt(0)); }
  watchingStopped() { return this.module._watching_stopped() !== 0; }

  // Whether the game now waits for one character (the month's end, the game's end).
  wantsOneCharacter() { return this.module._question_wants_one_character() !== 0; }
  // Whether the game now asks for the store's name.
  wantsStoreName() { return this.module._question_wants_store_name() !== 0; }
  // Whether the game now asks for the name of a file to save or to load.
  wantsFileName() { return this.module._question_wants_file_name() !== 0; }
  dropPendingKey() { this.module._drop_pending_key(); }

  // The game's bytes as text, in the language chosen; a character split between two calls
  // comes out whole.
  gameText(bytes, atEnd = false) {
    const shown = textOf(this.call('_show_game_bytes', bytes, atEnd ? 1 : 0));
    if (this.language === 'ja' || !this.englishModule) return shown;
    return textOf(callModule(this.englishModule, '_in_language', encoder.encode(shown), atEnd ? 1 : 0));
  }

  // Writes text above the line being typed; change (if given) runs while the line is off.
  writeAboveLine(text, change = () => {}) {
    ++this.drawing;
    this.terminal.write(textOf(this.records(this.module._hide_line())), () => {
      change();
      this.terminal.write(text, () => {
        if (--this.drawing === 0) this.showLine();
      });
    });
  }

  // The line taken off for good, and the game's last text written (the game has ended), once
  // what the game wrote before it is on the screen; then runs once that is written too.
  endGame(text, then = () => {}) {
    this.whenLineShown(() => {
      this.gameOver = true;
      this.terminal.write(textOf(this.records(this.module._hide_line())) + text, then);
    });
  }

  showLine() {
    if (this.gameOver) return;
    const buffer = this.terminal.buffer.active;
    this.terminal.write(textOf(this.records(this.module._show_line(buffer.cursorX, this.terminal.cols))));
    for (const shown of this.lineShown.splice(0)) shown();
  }

  // Runs then once the line is on the screen again (at once when it is).
  whenLineShown(then) {
    if (this.drawing === 0) {
      then();
    } else {
      this.lineShown.push(then);
    }
  }

  // Holds the line off the screen until done settles (keys wait meanwhile).
  holdLine(done) {
    ++this.drawing;
    done.then(() => {
      if (--this.drawing === 0) this.showLine();
    });
  }

  // A CP932 name as text, or null when it is no CP932 text.
  nameAsText(bytes) {
    const found = this.call('_name_as_text', bytes);
    return found[0].kind === 'T' ? decoder.decode(found[0].bytes) : null;
  }

  nameForMessage(bytes) {
    return textOf(this.call('_name_for_message', bytes));
  }

  // Why a file's bytes hold no save the game can load ('' when they do).
  saveProblem(bytes) {
    return textOf(this.call('_save_problem', bytes));
  }

  // An uploaded file's name as the game reads it back as one word (CP932), or null when
  // CP932 lacks a character of it.
  nameAsOneWord(text) {
    const found = this.call('_name_as_one_word', encoder.encode(text));
    return found[0].kind === 'T' ? found[0].bytes.slice() : null;
  }
}

// The English module with its catalog read.
async function loadEnglish() {
  const [{ default: createEnglishModule }, response] = await Promise.all([
    import('./marutebo-english.js'), fetch(new URL('./marutebo-en.mo', import.meta.url))]);
  if (!response.ok) throw new Error(`marutebo-en.mo: ${response.status}`);
  const module = await createEnglishModule();
  if (numberOf(module, '_read_english', new Uint8Array(await response.arrayBuffer())) === 0) {
    throw new Error('marutebo-en.mo is no catalog');
  }
  return module;
}

function textOf(found) {
  return found.filter((r) => r.kind === 'S' || r.kind === 'T').map((r) => decoder.decode(r.bytes)).join('');
}

function noticesOf(found) {
  return found.filter((r) => r.kind === 'N').map((r) => decoder.decode(r.bytes));
}

function typedOf(found) {
  return {
    screen: textOf(found.filter((r) => r.kind === 'S')),
    lines: found.filter((r) => r.kind === 'L').map((r) => r.bytes.slice()),
    notices: noticesOf(found),
    ended: found.some((r) => r.kind === 'E'),
  };
}
