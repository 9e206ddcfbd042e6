// The player's save files beside the game: the list (download, delete), the uploads, and the
// game's side of its files (a CP932 name is the key of a file in the browser's storage).
import { downloadBytes } from './download.js';
import { say, sayAttribute, words } from './page-words.js';

const largestUpload = 1 << 20;  // a save is some two hundred bytes

// A control's file, said to a screen reader after the control's visible words (which its name
// must hold, in whichever language they are shown).
function fileNamed(name) {
  const said = document.createElement('span');
  said.className = 'visually-hidden';
  said.textContent = ` ${name}`;
  return said;
}

export class SavesPanel {
  // saves: the storage (saves.js); text: the text add-on; notice: shows a line to the player;
  // answer: puts a name where the player answers the game (the field, or the terminal's line),
  // and the keyboard there ('' puts nothing).
  constructor({ saves, text, notice, list, upload, panel, answer }) {
    Object.assign(this, { saves, text, notice, list, upload, panel, answer });
    this.persistenceAsked = false;
    upload.addEventListener('change', async () => {
      await this.importSaves([...upload.files]);
      upload.value = '';
    });
    // Files dropped on the panel are uploaded too.
    panel.addEventListener('dragover', (event) => {
      if (event.dataTransfer?.types.includes('Files')) event.preventDefault();
    });
    panel.addEventListener('drop', (event) => {
      event.preventDefault();
      this.importSaves([...(event.dataTransfer?.files ?? [])]);
    });
    saves.onchange = () => this.listSaves();
    this.listSaves();
  }

  // ---- The game's files ----
  // A file's name in the browser's storage is the player's CP932 name as text; the game
  // words what the page answers: { unnamable } for a name that is no CP932 text, { missing }
  // for no such file, a reason for a failure of the browser's storage.

  // { reason: '' } once stored.
  async write(nameBytes, contents) {
    const key = this.text.nameAsText(nameBytes);
    if (key === null) return { unnamable: true };
    const reason = await this.saves.write(key, contents);
    if (!reason) {
      this.askToKeepSaves();
      this.sayWhereItWent(key);
    }
    this.listSaves();
    return { reason };
  }

  // { contents }, { missing: true }, { unnamable: true } or { reason }. Whether the file holds
  // a save is the game's to say.
  async read(nameBytes) {
    const key = this.text.nameAsText(nameBytes);
    if (key === null) return { unnamable: true };
    try {
      const contents = await this.saves.read(key);
      return contents === undefined ? { missing: true } : { contents };
    } catch (error) {
      return { reason: error.message };
    }
  }

  // ---- The list ----

  // A file's bytes, downloaded under its name.
  async download(name) {
    const bytes = await this.saves.read(name);
    if (bytes !== undefined) downloadBytes(bytes, name);
  }

  // The list holds names only; a file's bytes are read when it is downloaded. Made anew when
  // another tab changes the files, the keyboard stays on the same file's control.
  async listSaves() {
    let names;
    try {
      names = await this.saves.names();
    } catch (error) {
      this.notice(say(`保存したファイルの一覧を読めません (${error.message})`,
                      `the list of saves cannot be read from the browser's storage: ${error.message}`));
      return;
    }
    const focused = this.list.contains(document.activeElement) ? {
      name: document.activeElement.closest('li')?.querySelector('.name')?.textContent,
      control: document.activeElement.className,
    } : null;
    const items = names.map((name) => this.item(name));
    this.list.replaceChildren(...items);
    if (items.length === 0) {
      const none = document.createElement('li');
      none.append(...words('まだありません。', 'none yet'));
      this.list.append(none);
    }
    if (focused) {
      const again = items.find((item) => item.querySelector('.name').textContent === focused.name);
      (again?.querySelector(`.${focused.control || 'remove'}`) ?? this.upload).focus();
    }
  }

  // Where a save went, when the list is off the screen (on a phone, below the game).
  sayWhereItWent(name) {
    const place = this.panel.getBoundingClientRect();
    if (place.top < window.innerHeight && place.bottom > 0) return;
    this.notice(say(`${name} をこのブラウザーに保存しました。下の「セーブファイル」にあります`,
                    `${name} is saved in this browser: see the save files below the game`));
  }

  item(name) {
    const item = document.createElement('li');
    // At the game's question for a file's name, a tap on a save's name answers it with that
    // name, to send as it is or to edit: no input method needed to type it again.
    const label = document.createElement('button');
    label.type = 'button';
    label.className = 'name';
    label.textContent = name;
    sayAttribute(label, 'aria-label', `${name} (セーブやロードの問いに、この名前で答える)`,
                 `${name} (answers the save's or the load's question with this name)`);
    label.addEventListener('click', () => {
      const asked = this.text.wantsFileName();
      if (!asked) {
        this.notice(`${name}: ${say('ゲームがファイル名を聞いたとき (メニューの 8 か 9 のあと) に押すと、この名前で答えます',
                                    'tap it when the game asks for a file name, after 8 or 9 at the menu')}`);
      }
      this.answer(asked ? name : '');
    });
    const link = document.createElement('a');
    link.href = '#';
    link.className = 'download';
    link.download = name;
    link.append(...words('ダウンロード', 'download'), fileNamed(name));
    link.addEventListener('click', (event) => {
      event.preventDefault();
      this.download(name);
    });
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.className = 'remove';
    remove.append(...words('削除', 'delete'), fileNamed(name));
    remove.addEventListener('click', () => this.removeSave(name, item));
    item.append(label, link, remove);
    return item;
  }

  // After a delete the keyboard stays in the list: on the next file's delete button, or on
  // the upload when none is left.
  async removeSave(name, item) {
    if (!window.confirm(say(`${name} を削除しますか?`, `Delete ${name}?`))) return;
    const items = [...this.list.children];
    const next = items[items.indexOf(item) + 1] ?? items[items.indexOf(item) - 1];
    const nextName = next?.querySelector('.name')?.textContent;
    await this.saves.remove(name);
    this.notice(say(`${name} を削除しました。`, `${name} is deleted.`));
    await this.listSaves();
    const again = [...this.list.querySelectorAll('li')]
      .find((entry) => entry.querySelector('.name')?.textContent === nextName);
    (again?.querySelector('.remove') ?? this.upload).focus();
  }

  // Asks the browser once to keep the saves when it runs short of room.
  askToKeepSaves() {
    if (this.persistenceAsked || !navigator.storage?.persist) return;
    this.persistenceAsked = true;
    navigator.storage.persist().catch(() => {});
  }

  // An uploaded save is stored under its own name, in the form the game reads it back as
  // one word and a player can type (the text core's rule: a blank or a control character is
  // '_'; a name written with combining marks, as macOS writes them, is composed), and said
  // so when that differs from the file's. A file that holds no save, or whose name is kept
  // already (by an earlier upload of the same batch too), is kept (or replaces the one
  // there) only when the player says so.
  async importSaves(files) {
    const kept = new Set(await this.saves.names().catch(() => []));
    for (const file of files) {
      const bytes = this.text.nameAsOneWord(file.name);
      if (bytes === null) {
        this.notice(`${file.name}: ${say('名前に CP932 にない文字があるため取り込めません', 'the name is not CP932 text: not uploaded')}`);
        continue;
      }
      if (file.size > largestUpload) {
        this.notice(`${file.name}: ${say('セーブファイルにしては大きすぎます', 'larger than 1 MiB: not a save')}`);
        continue;
      }
      const name = this.text.nameAsText(bytes);
      const contents = new Uint8Array(await file.arrayBuffer());
      // A file that is no save is named as such before it is kept: the player may still
      // want it (to see what the game says of it).
      const problem = this.text.saveProblem(contents);
      if (problem && !window.confirm(say(`${name} はセーブファイルではありません (${problem})。それでも取り込みますか?`,
                                         `${name} is not a save (${problem}). Upload it all the same?`))) {
        this.notice(`${name}: ${say('セーブファイルではないため取り込みませんでした', 'not a save, not uploaded')}: ${problem}`);
        continue;
      }
      if (kept.has(name) && !window.confirm(say(`${name} はもうあります。置き換えますか?`,
                                                `${name} is there already. Replace it?`))) {
        this.notice(`${name}: ${say('取り込みませんでした', 'not uploaded: the one there is kept')}`);
        continue;
      }
      const reason = await this.saves.write(name, contents);
      if (!reason) {
        kept.add(name);
        this.askToKeepSaves();
      }
      const renamed = name !== file.name.normalize('NFC');
      if (reason) {
        this.notice(`${name}: ${say(`取り込めませんでした (${reason})`, `could not upload it: ${reason}`)}`);
      } else if (renamed) {
        this.notice(say(`${file.name} を ${name} として取り込みました。ゲームのロードでこの名前を入れてください。`,
                        `${file.name} is uploaded as ${name}: give that name to the game's load.`));
      } else {
        this.notice(say(`${name} を取り込みました。ゲームのロードでこの名前を入れてください。`,
                        `${name} is uploaded: give that name to the game's load.`));
      }
    }
    this.listSaves();
  }
}
