// The games' journals in the browser's storage (IndexedDB, a database of their own): each
// game the page plays keeps one, a record at a time as the game hands them over, so that a
// reload, a closed tab, a discarded tab or a new version of the page comes back to the game
// where it was. The game writes the records and reads them back (its C++, journal/); this
// file only keeps their bytes, and asks the text module whether a journal is finished.
//
// Each tab plays its own game: the tab's journal is named in its session storage (a reload
// keeps it), and a tab holds a lock on the journal it plays, so that a journal is resumed in
// one tab only. A tab opened afresh takes the newest unfinished journal no tab is playing.

const databaseName = 'marutebo-journals';
const journalsKept = 100;  // finished games' journals; the oldest go first
const tabJournal = 'marutebo-journal';

function opened() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(databaseName, 1);
    request.onupgradeneeded = () => {
      request.result.createObjectStore('journals', { keyPath: 'id' });
      request.result.createObjectStore('records', { keyPath: ['journal', 'n'] });
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function done(transaction) {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onabort = () => reject(transaction.error ?? new Error('the browser refused the journal'));
  });
}

function result(request) {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

const ofJournal = (id) => IDBKeyRange.bound([id, 0], [id, Infinity]);

// Holds the lock named until release is called; false when another tab holds it.
function lock(name) {
  return new Promise((resolve) => {
    navigator.locks.request(name, { ifAvailable: true }, (held) => {
      if (!held) {
        resolve(false);
        return undefined;
      }
      return new Promise((release) => resolve(release));
    });
  });
}

export class Journals {
  constructor(text) {
    this.text = text;
    this.database = opened();
  }

  // Every journal, newest first, with whether its game is finished.
  async all() {
    const database = await this.database;
    const transaction = database.transaction(['journals', 'records'], 'readonly');
    const journals = await result(transaction.objectStore('journals').getAll());
    const records = transaction.objectStore('records');
    for (const journal of journals) {
      const last = await result(records.openCursor(ofJournal(journal.id), 'prev'));
      journal.next = last ? last.value.n + 1 : 0;
      // A journal the game refused to resume is set aside: kept, but offered no more.
      journal.finished = !last || Boolean(journal.refused) || this.text.journalFinished(last.value.bytes);
    }
    return journals.sort((a, b) => b.started - a.started);
  }

  async bytesOf(id) {
    const database = await this.database;
    const records = await result(database.transaction('records', 'readonly')
      .objectStore('records').getAll(ofJournal(id)));
    const bytes = new Uint8Array(records.reduce((sum, record) => sum + record.bytes.length, 0));
    let at = 0;
    for (const record of records) {
      bytes.set(record.bytes, at);
      at += record.bytes.length;
    }
    return bytes;
  }

  // The journal for the game about to begin, as the game's platform side takes it
  // (Module.marutebo.journal): this tab's unfinished game or one no tab plays, resumed, or a
  // new one. Today's game (daily: its first second) is always a new one, and leaves the
  // unfinished as they are. Without storage, the game is played without a journal (null).
  async forNextGame(daily = null) {
    try {
      const journals = await this.all();
      const mine = sessionStorage.getItem(tabJournal);
      const unfinished = daily === null ? journals.filter((journal) => !journal.finished) : [];
      unfinished.sort((a, b) => (b.id === mine) - (a.id === mine));
      let playedElsewhere = false;
      for (const journal of unfinished) {
        const release = await lock(`${databaseName}/${journal.id}`);
        playedElsewhere ||= !release;
        if (!release) continue;
        return this.kept(journal.id, journal.next, release, 2, await this.bytesOf(journal.id));
      }
      await this.removeOld(journals);
      const id = crypto.randomUUID();
      const release = await lock(`${databaseName}/${id}`);
      const database = await this.database;
      const transaction = database.transaction('journals', 'readwrite');
      transaction.objectStore('journals').put({ id, started: Date.now() });
      await done(transaction);
      const journal = this.kept(id, 0, release || (() => {}), 1, new Uint8Array(0));
      if (daily !== null) journal.daily = daily;
      journal.playedElsewhere = playedElsewhere;  // an unfinished game is another tab's
      return journal;
    } catch (error) {
      console.log(`marutebo: no journal (${error.message ?? error})`);
      return null;
    }
  }

  // A journal from outside (a link, a file), taken as this tab's own game, to be resumed
  // from its end.
  async adopt(bytes) {
    const id = crypto.randomUUID();
    const release = await lock(`${databaseName}/${id}`);
    const database = await this.database;
    const transaction = database.transaction(['journals', 'records'], 'readwrite', { durability: 'strict' });
    transaction.objectStore('journals').put({ id, started: Date.now() });
    transaction.objectStore('records').put({ journal: id, n: 0, bytes });
    await done(transaction);
    return this.kept(id, 1, release || (() => {}), 2, bytes);
  }

  // A journal whose game the game refused to go on with (why, in its words): kept as it is,
  // to be downloaded, and never offered to resume again, so that a new game can be played.
  async setAside(id, why) {
    const database = await this.database;
    const transaction = database.transaction('journals', 'readwrite', { durability: 'strict' });
    const journals = transaction.objectStore('journals');
    const journal = await result(journals.get(id));
    if (journal) journals.put({ ...journal, refused: why || 'refused' });
    await done(transaction);
  }

  // When a journal's game began (Date.now's milliseconds).
  async started(id) {
    const database = await this.database;
    const journal = await result(database.transaction('journals', 'readonly').objectStore('journals').get(id));
    return journal?.started ?? Date.now();
  }

  kept(id, next, release, request, recorded) {
    sessionStorage.setItem(tabJournal, id);
    let n = next;
    return {
      id,
      request,
      recorded,
      // Each record in the storage before the game goes on.
      keep: async (bytes) => {
        try {
          const database = await this.database;
          const transaction = database.transaction('records', 'readwrite', { durability: 'strict' });
          transaction.objectStore('records').put({ journal: id, n: n++, bytes });
          await done(transaction);
        } catch (error) {
          console.log(`marutebo: the journal could not be kept (${error.message ?? error})`);
        }
      },
      release,
    };
  }

  // The finished journals beyond the newest journalsKept.
  async removeOld(journals) {
    const finished = journals.filter((journal) => journal.finished).slice(journalsKept);
    if (finished.length === 0) return;
    const database = await this.database;
    const transaction = database.transaction(['journals', 'records'], 'readwrite');
    for (const journal of finished) {
      transaction.objectStore('journals').delete(journal.id);
      transaction.objectStore('records').delete(ofJournal(journal.id));
    }
    await done(transaction);
  }
}

// A journal to watch: the game plays it and asks nothing of the page's storage. Once played,
// reports holds the status reports the game showed (a journal of them alone, from the game),
// and playOn, where the game says so, the journal to play on from in place of this one.
export function toWatch(bytes) {
  const journal = { request: 3, recorded: bytes, keep: async () => {}, release: () => {}, reports: null,
                    playOnFrom: null };
  journal.replayed = (reports) => { journal.reports = reports; };
  journal.playOn = (from) => { journal.playOnFrom = from; };
  return journal;
}
