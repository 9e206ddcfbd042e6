// A game's journal carried outside the page: a link that holds the whole journal in its
// fragment (deflated by the browser's own compression, so that no server is asked for
// anything and the link works offline and from any static host), a download, and a journal
// file opened to be watched. The game itself checks every journal it plays (journal/); here
// the bytes are only moved, within the same bound the game keeps.
import { downloadBytes } from './download.js';
import { say } from './page-words.js';

const linkKey = '#journal=';

async function streamed(bytes, transform, longest) {
  const chunks = [];
  let size = 0;
  for await (const chunk of new Blob([bytes]).stream().pipeThrough(transform)) {
    size += chunk.length;
    if (size > longest) throw new Error(`larger than ${longest} bytes`);
    chunks.push(chunk);
  }
  const joined = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    joined.set(chunk, at);
    at += chunk.length;
  }
  return joined;
}

// The page's address with the journal in its fragment.
export async function linkFor(text, bytes) {
  const small = await streamed(text.journalForLink(bytes), new CompressionStream('deflate-raw'), Infinity);
  const page = new URL(window.location.href);
  page.hash = '';
  return `${page.href}${linkKey}${small.toBase64({ alphabet: 'base64url', omitPadding: true })}`;
}

export function isJournalLink(hash) {
  return hash.startsWith(linkKey);
}

// The journal a link holds; an Error saying what is wrong when it holds none.
export async function journalOfLink(text, hash) {
  let deflated = null;
  try {
    deflated = Uint8Array.fromBase64(hash.slice(linkKey.length), { alphabet: 'base64url' });
  } catch {
    throw new Error('damaged (not base64url)');
  }
  try {
    return await streamed(deflated, new DecompressionStream('deflate-raw'), text.longestLinkJournal);
  } catch (error) {
    throw error.message.startsWith('larger') ? error : new Error('damaged (it does not inflate)');
  }
}

// A journal file's bytes; an Error when it is too large to be one.
export async function journalOfFile(text, file) {
  if (file.size > text.longestJournal) throw new Error(`larger than ${text.longestJournal} bytes`);
  return new Uint8Array(await file.arrayBuffer());
}

// The share button, the download button and the file to watch, beside the game.
// journal(): the journal now shown ({ bytes, started }), or null; watch(bytes, name) plays
// one for watching; notice shows a line.
export class JournalTools {
  constructor({ text, share, link, linkField, download, open, journal, watch, notice }) {
    Object.assign(this, { text, journal, notice });
    share.addEventListener('click', () => this.share(link, linkField));
    download.addEventListener('click', () => this.download());
    open.addEventListener('change', async () => {
      const [file] = open.files;
      open.value = '';
      if (!file) return;
      try {
        watch(await journalOfFile(text, file), file.name);
      } catch (error) {
        notice(`marutebo: ${file.name}: ${error.message}`);
      }
    });
  }

  async shown() {
    const shown = await this.journal();
    if (!shown) this.notice(say('このゲームには記録がありません', 'this game has no journal: the browser keeps no storage'));
    return shown;
  }

  // The link, shown in its field to be selected, and put on the clipboard where the browser
  // lets the page.
  async share(link, linkField) {
    const shown = await this.shown();
    if (!shown) return;
    linkField.value = await linkFor(this.text, shown.bytes);
    link.hidden = false;
    linkField.select();
    try {
      await navigator.clipboard.writeText(linkField.value);
      this.notice(say(`共有のリンクをコピーしました (${linkField.value.length} 文字)`,
                      `the link is on the clipboard: ${linkField.value.length} characters`));
    } catch {
      this.notice(say('リンクを選んでコピーしてください', 'copy the link from its field'));
    }
  }

  async download() {
    const shown = await this.shown();
    if (!shown) return;
    const started = new Date(shown.started).toISOString().replace(/[-:]|\.\d+/g, '');
    downloadBytes(shown.bytes, `marutebo-${started}.journal`);
  }
}
