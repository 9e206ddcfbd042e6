// Watching a recorded game: the dialogue the game gave when it played the journal again,
// written into the terminal at the replay's pace. The pace and its keys are the text
// module's (the terminal front end's own rule): space pauses, + and - go faster and slower,
// Enter shows the rest at once, q stops; the buttons beside the terminal send the same keys.
import { say } from './page-words.js';

export class Watching {
  // marks: where the dialogue stood as it came (from each offset on, the record's input taken
  // and the month shown), as the game gave them.
  // name: whose game it is (its store's), or ''.
  constructor({ text, terminal, transcript, controls, marks = [], name = '' }) {
    Object.assign(this, { text, terminal, transcript, controls, marks, name });
    this.wake = null;
    this.shown = 0;  // of the dialogue, so far
    this.nextMark = 0;  // the first mark not before it
    this.pauseButton = controls.querySelector('[data-key=" "]');
    this.monthShown = controls.querySelector('.watch-month');
    this.lastMonth = marks.at(-1)?.month ?? 0;
    this.clicked = (event) => {
      const key = event.target.closest('button[data-key]')?.dataset.key;
      if (key) this.key(key === 'Enter' ? '\r' : key);
    };
    controls.addEventListener('click', this.clicked);
  }

  // Keys typed into the terminal while watching.
  key(data) {
    for (const key of data) this.text.watchingKey(key);
    this.pauseButton.setAttribute('aria-pressed', String(this.text.watchingWait() < 0));
    this.wake?.();
  }

  // The mark of the dialogue shown so far: the one its last character was written under
  // (its input is that before the answer to the last question shown), or, with reached, the
  // one that begins where it ends (a month's mark begins once its report is whole).
  markShown(reached = false) {
    // What is shown only grows: the marks before it are passed once.
    while (this.nextMark < this.marks.length && this.marks[this.nextMark].from < this.shown) this.nextMark += 1;
    let at = this.nextMark - 1;
    if (reached) {
      while (this.marks[at + 1]?.from === this.shown) at += 1;
    }
    return this.marks[Math.max(at, 0)] ?? { input: 0, month: 0 };
  }

  // Resolves once all of it is shown (stopped false), or the player stopped it (stopped true,
  // and the input taken where it was stopped).
  async show(dialogue) {
    this.controls.hidden = false;
    this.pauseButton.setAttribute('aria-pressed', 'false');
    this.sayMonth();
    this.text.startWatching(dialogue);
    for (let piece = this.text.nextWatchedPiece(); piece !== null; piece = this.text.nextWatchedPiece()) {
      await new Promise((written) => this.terminal.write(piece, written));
      this.transcript.addGameText(piece);
      this.shown += piece.length;
      this.sayMonth();
      await this.paceWait();
    }
    this.transcript.addGameText('', true);
    this.controls.hidden = true;
    this.controls.removeEventListener('click', this.clicked);
    return { stopped: this.text.watchingStopped(), input: this.markShown().input };
  }

  // Whose game, and "month X of Y", beside the buttons: the month of the last status report
  // shown whole, and the game's last.
  sayMonth() {
    const month = this.markShown(true).month;
    const shown = month > 0 ? say(`${month}月 / ${this.lastMonth}月`, `month ${month} of ${this.lastMonth}`) : '';
    this.monthShown.textContent = [this.name, shown].filter(Boolean).join(' · ');
  }

  // The wait before the next piece; a key begins it again at the pace it sets.
  async paceWait() {
    for (let wait = this.text.watchingWait(); wait !== 0; wait = this.text.watchingWait()) {
      const woken = await new Promise((resolve) => {
        const timer = wait > 0 ? setTimeout(() => resolve(false), wait) : 0;
        this.wake = () => {
          clearTimeout(timer);
          resolve(true);
        };
      });
      this.wake = null;
      if (!woken) return;
    }
  }
}
