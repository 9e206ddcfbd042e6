// The player's files in the browser's storage (IndexedDB), one record a file under its
// name. A write is one transaction asked to be durable: it holds the whole new content once
// it completes, and if it fails (the storage is full) the old record stays as it was.

const databaseName = 'marutebo';
const storeName = 'files';

function opened() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(databaseName, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(storeName);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

// Why a request or transaction failed, in the words a player can act on.
function reasonOf(error) {
  if (error && error.name === 'QuotaExceededError') {
    return "the browser's storage for this page is full (QuotaExceededError)";
  }
  return error ? `${error.name}: ${error.message}` : 'the browser refused to store the file';
}

export class Saves {
  constructor() {
    this.database = opened();
    this.database.catch(() => {});  // tried again at the next use (usableDatabase)
    // Other tabs of the page hear of each change, and this one of theirs.
    this.channel = new BroadcastChannel('marutebo-saves');
    this.onchange = () => {};
    this.channel.onmessage = () => this.onchange();
  }

  // A database that could not be opened (the browser refused it for a moment), or that the
  // browser closed (its storage cleared while the page is open), is opened again on the next
  // use.
  async usableDatabase() {
    let database;
    try {
      database = await this.database;
    } catch {
      this.database = opened();
      database = await this.database;
    }
    try {
      database.transaction(storeName, 'readonly').abort();
      return database;
    } catch {
      this.database = opened();
      return this.database;
    }
  }

  async transaction(mode, work) {
    const database = await this.usableDatabase();
    return new Promise((resolve) => {
      const transaction = database.transaction(storeName, mode, { durability: 'strict' });
      const store = transaction.objectStore(storeName);
      let result;
      work(store, (value) => { result = value; });
      transaction.oncomplete = () => resolve({ ok: true, result });
      transaction.onabort = () => resolve({ ok: false, reason: reasonOf(transaction.error) });
    });
  }

  // '' once the storage holds the whole file, else why it does not.
  async write(name, bytes) {
    try {
      const done = await this.transaction('readwrite', (store) => store.put(bytes, name));
      if (done.ok) this.channel.postMessage('changed');
      return done.ok ? '' : done.reason;
    } catch (error) {
      return reasonOf(error);
    }
  }

  // The file's bytes, or undefined when there is none of that name.
  async read(name) {
    const done = await this.transaction('readonly', (store, give) => {
      const request = store.get(name);
      request.onsuccess = () => give(request.result);
    });
    if (!done.ok) throw new Error(done.reason);
    return done.result;
  }

  async remove(name) {
    const done = await this.transaction('readwrite', (store) => store.delete(name));
    if (!done.ok) throw new Error(done.reason);
    this.channel.postMessage('changed');
  }

  // The files' names, in order: only the names are read, however large the files.
  async names() {
    const done = await this.transaction('readonly', (store, give) => {
      const request = store.getAllKeys();
      request.onsuccess = () => give(request.result);
    });
    if (!done.ok) throw new Error(done.reason);
    return done.result;
  }
}
