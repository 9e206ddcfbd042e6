// The text rules and the line editor of the terminal front end, for the page: the same C++,
// compiled to WebAssembly (marutebo-text.wasm). This file only moves bytes in and out.
import createTextModule from './marutebo-text.js';

const encoder = new TextEncoder();
const decoder = new TextDecoder();

export async function loadTextRules() {
  const module = await createTextModule();

  // Calls a function of the module with bytes in its memory; gives the records of its packet
  // (see text_module.cpp): [{ kind, bytes }].
  function call(name, bytes, ...more) {
    const at = module._malloc(Math.max(bytes.length, 1));
    module.HEAPU8.set(bytes, at);
    const packet = module[name](at, bytes.length, ...more);
    module._free(at);
    return records(packet);
  }

  function records(packet) {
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

  // The terminal widget may hand over half of a character beyond U+FFFF (its first UTF-16
  // surrogate) in one piece and the rest in the next: it waits for its other half.
  let highSurrogate = '';
  const wholeCharacters = (data) => {
    const joined = highSurrogate + data;
    const last = joined.charCodeAt(joined.length - 1);
    highSurrogate = last >= 0xd800 && last <= 0xdbff ? joined.slice(-1) : '';
    return highSurrogate ? joined.slice(0, -1) : joined;
  };

  const textOf = (found) => found.filter((r) => r.kind === 'S' || r.kind === 'T')
    .map((r) => decoder.decode(r.bytes)).join('');

  return {
    // A new game on a terminal so wide; the lines sent before stay in the history.
    startGame(columns) {
      highSurrogate = '';
      module._start_game(columns);
    },
    // Keys from the terminal widget: what to draw, the lines for the game (CP932 with LF),
    // the notices, and whether Ctrl-D ended the input.
    takeKeys(data) {
      const found = call('_take_keys', encoder.encode(wholeCharacters(data)));
      return {
        screen: textOf(found),
        lines: found.filter((r) => r.kind === 'L').map((r) => r.bytes.slice()),
        notices: found.filter((r) => r.kind === 'N').map((r) => decoder.decode(r.bytes)),
        ended: found.some((r) => r.kind === 'E'),
      };
    },
    keyPending: () => module._key_pending() !== 0,
    dropPendingKey: () => module._drop_pending_key(),
    hideLine: () => textOf(records(module._hide_line())),
    showLine: (column, columns) => textOf(records(module._show_line(column, columns))),
    // The game's bytes as text; a character split between two calls comes out whole.
    showGameBytes: (bytes, atEnd = false) => textOf(call('_show_game_bytes', bytes, atEnd ? 1 : 0)),
    // A CP932 name as text, or null when it is no CP932 text.
    nameAsText(bytes) {
      const found = call('_name_as_text', bytes);
      return found[0].kind === 'T' ? decoder.decode(found[0].bytes) : null;
    },
    nameForMessage: (bytes) => textOf(call('_name_for_message', bytes)),
    // Text as CP932 (marks composed), or null when CP932 lacks a character of it.
    textAsCp932(text) {
      const found = call('_text_as_cp932', encoder.encode(text));
      return found[0].kind === 'T' ? found[0].bytes.slice() : null;
    },
    cellWidth: (code) => module._cell_width(code),
  };
}
