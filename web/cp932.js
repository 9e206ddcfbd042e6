// The game's CP932 as text for the page, and typed text as CP932 for the game, by the rules of
// the terminal front end. Showing uses the browser's Shift_JIS decoder, which is CP932 for
// every two-byte character CP932 has; typing uses the game's own table.
import { unicode, codes } from './cp932-table.js';

const pairDecoder = new TextDecoder('shift_jis');
const replacement = '\uFFFD';

const isLead = (b) => (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc);
const isTrail = (b) => b >= 0x40 && b <= 0xfc && b !== 0x7f;
const isHalfWidthKatakana = (b) => b >= 0xa1 && b <= 0xdf;

// The CP932 code of a character (one byte below 0x100), or -1 when CP932 lacks it.
export function cp932Of(code) {
  if (code < 0x80) return code;
  let low = 0;
  let high = unicode.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (unicode[middle] < code) low = middle + 1; else high = middle;
  }
  return low < unicode.length && unicode[low] === code ? codes[low] : -1;
}

// The character of a lead and trail byte, or null when CP932 has none there.
function pairCharacter(lead, trail) {
  const text = pairDecoder.decode(Uint8Array.of(lead, trail));
  return text.length === 1 && text !== replacement ? text : null;
}

// Walks CP932 bytes: each(character or null for an invalid byte, the byte). Gives how many
// bytes were used: all but a lead byte left waiting for its trail, unless atEnd.
function walk(bytes, atEnd, each) {
  let at = 0;
  while (at < bytes.length) {
    const byte = bytes[at];
    if (byte < 0x80) {
      each(String.fromCharCode(byte), byte);
      ++at;
    } else if (isLead(byte)) {
      if (at + 1 === bytes.length && !atEnd) break;
      const character = at + 1 < bytes.length && isTrail(bytes[at + 1])
        ? pairCharacter(byte, bytes[at + 1]) : null;
      each(character, byte);
      at += character ? 2 : 1;  // after an invalid lead byte the next is looked at on its own
    } else {
      each(isHalfWidthKatakana(byte) ? String.fromCharCode(0xff61 + byte - 0xa1) : null, byte);
      ++at;
    }
  }
  return at;
}

// The game's output as shown: an invalid byte as U+FFFD, control bytes other than LF and TAB
// in caret notation (^[, ^M, ^?), so no store name can move the cursor. Bytes may arrive in
// any pieces: a character split between two comes out whole.
export class GameTextDecoder {
  constructor() {
    this.waiting = new Uint8Array(0);
  }

  decode(bytes, atEnd = false) {
    const all = new Uint8Array(this.waiting.length + bytes.length);
    all.set(this.waiting);
    all.set(bytes, this.waiting.length);
    let text = '';
    const used = walk(all, atEnd, (character, byte) => {
      const control = (byte < 0x20 && byte !== 0x0a && byte !== 0x09) || byte === 0x7f;
      if (character === null) text += replacement;
      else if (control) text += '^' + String.fromCharCode(byte ^ 0x40);
      else text += character;
    });
    this.waiting = all.slice(used);
    return text;
  }
}

// A whole CP932 name as text, or null when a byte of it is no CP932 character.
export function cp932ToText(bytes) {
  let text = '';
  walk(bytes, true, (character) => {
    text = text === null || character === null ? null : text + character;
  });
  return text;
}

// Typed text as CP932: each character CP932 lacks becomes '?' and is listed in missing.
export function textToCp932(text) {
  const bytes = [];
  const missing = [];
  for (const character of text) {
    const code = cp932Of(character.codePointAt(0));
    if (code < 0) {
      bytes.push(0x3f);
      missing.push(character);
    } else if (code > 0xff) {
      bytes.push(code >> 8, code & 0xff);
    } else {
      bytes.push(code);
    }
  }
  return { bytes: Uint8Array.from(bytes), missing };
}

// The notice for a character sent as '?', in the terminal front end's words.
export function missingCharacterNotice(character) {
  const number = character.codePointAt(0).toString(16).toUpperCase().padStart(4, '0');
  return `marutebo: 「${character}」(U+${number}) は CP932 にないため ? として送りました (not in CP932; sent as ?)`;
}

// East Asian wide characters, as xterm's own Unicode 6 rules have them.
const wideRanges = [[0x1100, 0x115f], [0x2329, 0x232a], [0x2e80, 0x303e], [0x3040, 0xa4cf],
  [0xac00, 0xd7a3], [0xf900, 0xfaff], [0xfe10, 0xfe19], [0xfe30, 0xfe6f], [0xff00, 0xff60],
  [0xffe0, 0xffe6], [0x20000, 0x2fffd], [0x30000, 0x3fffd]];

// Cells a character takes, as a CP932 console draws it: two for a character of two CP932
// bytes, one for ASCII and half-width katakana, so the game's columns line up as it laid
// them out. Characters CP932 lacks take xterm's usual widths.
export function cellWidth(code) {
  if (code < 0x20 || (code >= 0x7f && code < 0xa0)) return 0;
  if (code < 0x80) return 1;
  const cp932 = cp932Of(code);
  if (cp932 >= 0) return cp932 > 0xff ? 2 : 1;
  return wideRanges.some(([low, high]) => code >= low && code <= high) ? 2 : 1;
}
