// The board of the day, where the site names one (board.json, which build-site writes when it
// is given a board): a finished game of the day sent to it, and the day's entries listed, each
// watchable in the page's terminal. The board plays every game again itself; the page sends
// the journal as the game wrote it, under the player's token, kept in this browser.
import { say, words } from './page-words.js';

const tokenKey = 'marutebo-board-token';
const endings = {
  quit: ['終了', 'quit'],
  over: ['ゲームオーバー', 'game over'],
  input: ['入力の終わり', 'input ended'],
};

// The player's secret for boards: made here once, 256 random bits; the board keeps only its
// SHA-256.
function token() {
  let kept = localStorage.getItem(tokenKey);
  if (!/^[0-9a-f]{64}$/.test(kept ?? '')) {
    const bytes = crypto.getRandomValues(new Uint8Array(32));
    kept = Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
    localStorage.setItem(tokenKey, kept);
  }
  return kept;
}

const today = () => new Date().toISOString().slice(0, 10);

export class Board {
  // The board the site names, or null where it names none.
  static async load(options) {
    const named = await fetch('board.json').then((response) => response.json());
    const url = new URL(named.url);
    return new Board(url.href.replace(/\/$/, ''), options);
  }

  // panel: the section shown once there is a board; list: its entries; send: the button
  // that sends the game just ended; notice: a line to the player; watch(bytes, name): plays
  // a journal in the terminal.
  constructor(url, { panel, list, send, notice, watch }) {
    Object.assign(this, { url, panel, list, send, notice, watch });
    this.journal = null;
    panel.hidden = false;
    send.addEventListener('click', () => this.sendGame());
    this.show();
  }

  // The game that has just ended, offered to the board when it is a game of the day.
  offer(journal, daily) {
    this.journal = daily ? journal : null;
    this.send.hidden = !daily;
  }

  async sendGame() {
    const journal = this.journal;
    if (!journal) return;
    this.send.disabled = true;
    try {
      const response = await fetch(`${this.url}/api/games`, {
        method: 'POST',
        headers: { Authorization: `Bearer ${token()}`, 'Content-Type': 'text/plain; charset=utf-8' },
        body: journal,
      });
      const answer = await response.json();
      if (response.ok) {
        this.notice(say(`ボードに載りました: ${answer.place} 位、点数 ${answer.score}`,
                        `on today's board: place ${answer.place}, score ${answer.score}`));
        this.send.hidden = true;
        await this.show();
      } else {
        this.notice(say(`ボードが断りました: ${answer.error}`, `the board refused the game: ${answer.error}`));
      }
    } catch (error) {
      this.notice(say(`ボードに届きません (${error.message})`, `the board cannot be reached: ${error.message}`));
    } finally {
      this.send.disabled = false;
    }
  }

  // The day's entries, best first: place, name, score, months and how the game ended, each
  // with a button that watches it. Every field is set as text.
  async show() {
    let games;
    try {
      const response = await fetch(`${this.url}/api/days/${today()}`);
      ({ games } = await response.json());
    } catch (error) {
      this.notice(say(`今日のボードを読めません (${error.message})`, `cannot read today's board: ${error.message}`));
      return;
    }
    const items = games.map((game) => {
      const item = document.createElement('li');
      const [japanese, english] = endings[game.ending] ?? [game.ending, game.ending];
      const line = document.createElement('span');
      line.className = 'entry';
      const name = document.createElement('bdi');
      name.textContent = game.name;
      line.append(`${game.place}. `, name, ` ${game.score} `);
      const detail = document.createElement('span');
      const months = `${game.months} ${game.months === 1 ? 'month' : 'months'}`;
      detail.append(...words(`${game.months} か月、${japanese}`, `${months}, ${english}`));
      line.append('· ', detail);
      const watch = document.createElement('button');
      watch.type = 'button';
      watch.append(...words('見る', 'watch'));
      watch.addEventListener('click', () => this.watchGame(game));
      item.append(line, ' ', watch);
      return item;
    });
    if (items.length === 0) {
      const item = document.createElement('li');
      item.append(...words('まだだれも載っていません。', 'no games yet today.'));
      items.push(item);
    }
    this.list.replaceChildren(...items);
  }

  async watchGame(game) {
    try {
      const response = await fetch(`${this.url}/api/games/${encodeURIComponent(game.id)}`);
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      await this.watch(new Uint8Array(await response.arrayBuffer()), game.name);
    } catch (error) {
      this.notice(say(`ボードのゲームを読めません (${error.message})`, `cannot read the board's game: ${error.message}`));
    }
  }
}
