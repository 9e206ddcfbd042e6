// Watching a recorded game: the dialogue the game gave when it played the journal again,
// written into the terminal at the replay's pace. The pace and its keys are the text
// module's (the terminal front end's own rule): space pauses, + and - go faster and slower,
// Enter shows the rest at once, q stops; the buttons beside the terminal send the same keys.
export class Watching {
  constructor({ text, terminal, transcript, controls }) {
    Object.assign(this, { text, terminal, transcript, controls });
    this.wake = null;
    this.pauseButton = controls.querySelector('[data-key=" "]');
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

  // Resolves once all of it is shown (false), or the player stopped it (true).
  async show(dialogue) {
    this.controls.hidden = false;
    this.pauseButton.setAttribute('aria-pressed', 'false');
    this.text.startWatching(dialogue);
    for (let piece = this.text.nextWatchedPiece(); piece !== null; piece = this.text.nextWatchedPiece()) {
      await new Promise((written) => this.terminal.write(piece, written));
      this.transcript.addGameText(piece);
      await this.paceWait();
    }
    this.transcript.addGameText('', true);
    this.controls.hidden = true;
    this.controls.removeEventListener('click', this.clicked);
    return this.text.watchingStopped();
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
