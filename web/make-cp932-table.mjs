// Writes the page's CP932 table (cp932-table.js) from the game's own, the header the game's
// literals are made from, so the page and the game agree on every character's bytes.
// Usage: node make-cp932-table.mjs ../src/foundation/cp932_table.h OUTPUT
import { readFileSync, writeFileSync } from 'node:fs';

const [header, output] = process.argv.slice(2);
const unicode = [];
const bytes = [];
for (const [, character, code] of readFileSync(header, 'utf8').matchAll(/\{0x([0-9A-F]+), 0x([0-9A-F]+)\}/g)) {
  unicode.push(parseInt(character, 16));
  bytes.push(parseInt(code, 16));
}
if (unicode.length < 9000) throw new Error(`only ${unicode.length} characters in ${header}`);
writeFileSync(output, `// Made by make-cp932-table.mjs from the game's cp932_table.h: do not edit.
// Every character CP932 has beyond ASCII, sorted by code point, with its bytes.
export const unicode = new Uint32Array([${unicode.join(',')}]);
export const codes = new Uint16Array([${bytes.join(',')}]);
`);
