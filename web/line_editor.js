// The line the player is typing, edited as in the terminal front end: the same keys, the
// same history, the same drawing of a line that wraps. Keys arrive as the terminal widget
// sends them (text, control characters, escape sequences, bracketed pastes); what the editor
// draws comes back as text for the widget, and each line the player enters goes to onLine.
// Widths are those the widget gives each character (see cellWidth in cp932.js).

const mostHistory = 200;
const longestEscapeSequence = 32;

export class LineEditor {
  constructor(cellWidth, columns) {
    this.cellWidth = cellWidth;
    this.columns = columns;
    this.line = [];          // the characters (code points as strings)
    this.cursor = 0;
    this.history = [];
    this.historyAt = 0;
    this.draft = [];
    this.pasting = false;
    this.pending = '';       // the start of an escape sequence not yet whole
    this.droppingSequence = false;
    this.inputEnded = false;
    this.shown = false;
    this.startColumn = 0;
    this.cursorRow = 0;
  }

  // Takes keys; gives what to write to the widget. onLine(text) for each line entered,
  // onEnd() when Ctrl-D ends the input.
  takeKeys(data, onLine, onEnd) {
    let left = this.pending + data;
    this.pending = '';
    let screen = '';
    const drawn = this.line.join('');
    const drawnCursor = this.cursor;
    let entered = false;
    while (left.length > 0 && !this.inputEnded) {
      const step = this.takeOneKey(left, onEnd);
      if (step.used === 0) {
        this.pending = left;
        break;
      }
      if (step.enter) {
        screen += this.enterLine();
        onLine(step.enter.text);
        entered = true;
      }
      left = left.slice(step.used);
    }
    const changed = this.cursor !== (entered ? 0 : drawnCursor) ||
                    this.line.join('') !== (entered ? '' : drawn);
    if (!this.inputEnded && changed) screen += this.redraw();
    return screen;
  }

  // Escape alone: forgotten after a moment, as the terminal front end does.
  dropPendingKey() {
    this.pending = '';
  }

  takeOneKey(left, onEnd) {
    const key = left[0];
    if (this.droppingSequence) {
      const code = key.charCodeAt(0);
      if (code >= 0x20 && code <= 0x3f) return { used: 1 };
      this.droppingSequence = false;
      return code >= 0x40 && code <= 0x7e ? { used: 1 } : this.takeOneKey(left, onEnd);
    }
    if (key === '\x1b') {
      const sequence = this.escapeSequence(left);
      const pasteEnd = sequence.final === '~' && sequence.parameters === '201';
      if (sequence.final && (!this.pasting || pasteEnd)) {
        this.sequenceKey(sequence.parameters, sequence.final);
      }
      return { used: sequence.length };
    }
    const code = key.codePointAt(0);
    if (code >= 0x20 && code !== 0x7f) {
      const character = String.fromCodePoint(code);
      if (this.cellWidth(code) > 0) this.insert([character]);
      return { used: character.length };
    }
    // Pasted text is text: its line ends send its lines, other control characters are dropped.
    const crLf = key === '\r' && left[1] === '\n';
    if (key === '\r' || key === '\n') {
      return { used: crLf ? 2 : 1, enter: { text: this.line.join('') } };
    }
    if (!this.pasting) this.controlKey(key, onEnd);
    return { used: 1 };
  }

  // ESC [ parameters final, or ESC O final; length 0 when more is needed. A final of ''
  // means no key here (Alt and a key, a malformed sequence): it is dropped whole.
  escapeSequence(text) {
    if (text.length < 2) return { length: 0 };
    if (text[1] === '\x1b') return { length: 1, final: '' };
    if (text[1] !== '[' && text[1] !== 'O') return { length: 2, final: '' };
    if (text[1] === 'O') {
      return text.length < 3 ? { length: 0 } : { length: 3, parameters: '', final: text[2] };
    }
    for (let at = 2; at < text.length; ++at) {
      const code = text.charCodeAt(at);
      if (code >= 0x40 && code <= 0x7e) {
        return { length: at + 1, parameters: text.slice(2, at), final: text[at] };
      }
      if (code < 0x20 || code > 0x3f) return { length: at, final: '' };
      if (at + 1 >= longestEscapeSequence) {
        this.droppingSequence = true;
        return { length: at + 1, final: '' };
      }
    }
    return { length: 0 };
  }

  sequenceKey(parameters, final) {
    if (final === '~') {
      if (parameters === '200') this.pasting = true;
      if (parameters === '201') this.pasting = false;
      if (parameters === '3' && this.cursor < this.line.length) this.erase(this.cursor, this.cursor + 1);
      if (parameters === '1' || parameters === '7') this.cursor = 0;
      if (parameters === '4' || parameters === '8') this.cursor = this.line.length;
      return;
    }
    if (final === 'D' && this.cursor > 0) --this.cursor;
    if (final === 'C' && this.cursor < this.line.length) ++this.cursor;
    if (final === 'H') this.cursor = 0;
    if (final === 'F') this.cursor = this.line.length;
    if (final === 'A' && this.historyAt > 0) this.recall(this.historyAt - 1);
    if (final === 'B' && this.historyAt < this.history.length) this.recall(this.historyAt + 1);
  }

  controlKey(key, onEnd) {
    switch (key) {
      case '\x7f':  // Backspace
      case '\x08':  // Ctrl-H
        if (this.cursor > 0) this.erase(this.cursor - 1, this.cursor);
        break;
      case '\x04':  // Ctrl-D: the end of input on an empty line
        if (this.line.length === 0) {
          this.inputEnded = true;
          onEnd();
        } else if (this.cursor < this.line.length) {
          this.erase(this.cursor, this.cursor + 1);
        }
        break;
      case '\x15': this.erase(0, this.cursor); break;                   // Ctrl-U
      case '\x0b': this.erase(this.cursor, this.line.length); break;    // Ctrl-K
      case '\x17': this.eraseWordBefore(); break;                       // Ctrl-W
      case '\x01': this.cursor = 0; break;                              // Ctrl-A
      case '\x05': this.cursor = this.line.length; break;               // Ctrl-E
      case '\x02': this.sequenceKey('', 'D'); break;                    // Ctrl-B
      case '\x06': this.sequenceKey('', 'C'); break;                    // Ctrl-F
      case '\x10': this.sequenceKey('', 'A'); break;                    // Ctrl-P
      case '\x0e': this.sequenceKey('', 'B'); break;                    // Ctrl-N
      default: break;  // other control characters mean nothing here
    }
  }

  insert(characters) {
    this.line.splice(this.cursor, 0, ...characters);
    this.cursor += characters.length;
  }

  erase(from, to) {
    this.line.splice(from, to - from);
    this.cursor = from;
  }

  // Ctrl-W: the blanks before the cursor, then the word before them. A word ends at a
  // half-width blank only, as the game reads words.
  eraseWordBefore() {
    const blank = (c) => c === ' ' || c === '\t';
    let from = this.cursor;
    while (from > 0 && blank(this.line[from - 1])) --from;
    while (from > 0 && !blank(this.line[from - 1])) --from;
    this.erase(from, this.cursor);
  }

  recall(at) {
    if (this.historyAt === this.history.length) this.draft = this.line;
    this.historyAt = at;
    this.line = [...(at === this.history.length ? this.draft : this.history[at])];
    this.cursor = this.line.length;
  }

  // ---- Drawing ----

  // Where the cursor stands after the first count characters. A wide character that does
  // not fit on a row goes whole to the next; a row filled to its last column moves the
  // cursor to the start of the next.
  placeAfter(count) {
    let row = 0;
    let column = this.startColumn;
    for (let i = 0; i < count; ++i) {
      const width = this.cellWidth(this.line[i].codePointAt(0));
      if (column + width > this.columns) [row, column] = [row + 1, 0];
      column += width;
    }
    if (column >= this.columns) [row, column] = [row + 1, 0];
    return { row, column };
  }

  redraw() {
    const start = this.startColumn;
    return this.hideLine() + this.showLine(start);
  }

  // Erases the line from the screen and leaves the cursor where it began.
  hideLine() {
    if (!this.shown) return '';
    const screen = moveUp(this.cursorRow) + moveToColumn(this.startColumn) + '\x1b[J';
    this.shown = false;
    this.cursorRow = 0;
    return screen;
  }

  showLine(startColumn) {
    this.startColumn = this.columns > 0 ? startColumn % this.columns : 0;
    this.shown = true;
    this.cursorRow = 0;
    if (this.line.length === 0) return '';
    let screen = this.line.join('');
    const end = this.placeAfter(this.line.length);
    // A row filled to its last column leaves the widget's cursor there, waiting to wrap.
    if (end.column === 0 && end.row > 0) screen += '\r\n';
    const cursor = this.placeAfter(this.cursor);
    if (cursor.row !== end.row || cursor.column !== end.column) {
      screen += moveUp(end.row - cursor.row) + moveToColumn(cursor.column);
    }
    this.cursorRow = cursor.row;
    return screen;
  }

  // Enter: the line stays on the screen as it was sent, and the next is drawn below it.
  enterLine() {
    this.cursor = this.line.length;
    let screen = this.redraw();
    const end = this.placeAfter(this.line.length);
    if (!(end.column === 0 && end.row > 0)) screen += '\r\n';
    const text = this.line.join('');
    const last = this.history[this.history.length - 1];
    if (text !== '' && (last === undefined || last.join('') !== text)) {
      if (this.history.length === mostHistory) this.history.shift();
      this.history.push(this.line);
    }
    this.line = [];
    this.draft = [];
    this.cursor = 0;
    this.historyAt = this.history.length;
    this.shown = false;
    this.startColumn = 0;
    return screen;
  }

  // The widget re-wraps what it shows for a new width.
  resize(columns) {
    this.columns = columns > 0 ? columns : 80;
    this.startColumn %= this.columns;
    if (this.shown) this.cursorRow = this.placeAfter(this.cursor).row;
  }
}

function moveUp(rows) {
  return rows > 0 ? `\x1b[${rows}A` : '';
}

function moveToColumn(column) {
  return '\r' + (column > 0 ? `\x1b[${column}C` : '');
}

// The column where output leaves the cursor, from a start column, as the widget wraps it.
export function columnAfter(column, text, columns, cellWidth) {
  for (const character of text) {
    const code = character.codePointAt(0);
    if (character === '\n') {
      column = 0;
      continue;
    }
    const width = character === '\t' ? 8 - (column % 8) : cellWidth(code);
    if (width <= 0) continue;
    if (column + width > columns && column > 0) column = 0;
    column += width;
    if (column >= columns) column = 0;
  }
  return column;
}
