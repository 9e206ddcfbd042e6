// A native text field for the answers, in front of the terminal: the browser's own input
// method composes in it (Japanese input methods, phone keyboards), where the terminal's hidden
// textarea loses or repeats characters. Used on touch screens, and wherever the player turns
// it on. What it may hold is the text add-on's to say, so it shows what Enter sends.
export class AnswerField {
  // form, field, toggle: the elements; text: the text add-on; terminalElement: the terminal,
  // a tap on which brings the field (and the keyboard) up; notice: shows a line; enter: gets
  // the line.
  constructor({ form, field, toggle, text, terminalElement, notice, enter }) {
    Object.assign(this, { form, field, toggle, text, notice, enter });
    this.on = false;
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      this.keepToWhatIsSent();
      const line = field.value;
      field.value = '';
      this.enter(line);
      field.focus();
    });
    // Kept to what the game can be given once the input method has finished composing: the
    // composition itself is the input method's.
    field.addEventListener('input', (event) => {
      if (!event.isComposing) this.keepToWhatIsSent();
    });
    field.addEventListener('compositionend', () => this.keepToWhatIsSent());
    // The toggle shows whether the field is on, and its title says what a tap does.
    this.state = document.createElement('span');
    this.state.className = 'state';
    this.state.setAttribute('aria-hidden', 'true');  // aria-pressed says it to screen readers
    toggle.append(' ', this.state);
    this.showState();
    toggle.addEventListener('click', () => this.use(!this.on));
    terminalElement.addEventListener('click', () => {
      if (this.on) field.focus();
    });
    // A finger's tap focuses the terminal's own textarea first: the field takes it instead.
    terminalElement.addEventListener('focusin', () => {
      if (this.on) field.focus();
    });
  }

  // Once the game has ended the field takes nothing, and says so; a new game opens it again.
  gameEnded(ended) {
    this.field.disabled = ended;
    this.field.placeholder = ended ? 'ゲームは終わりました (the game has ended)' : '';
    this.form.querySelector('button[type="submit"]').disabled = ended;
  }

  use(on) {
    this.on = on;
    this.form.hidden = !on;
    this.showState();
    if (on) this.field.focus();
  }

  showState() {
    this.toggle.setAttribute('aria-pressed', String(this.on));
    this.state.textContent = this.on ? '[オン / on]' : '[オフ / off]';
    this.toggle.title = this.on ? '押すと端末に直接打ちます (a tap types into the terminal again)'
      : '押すと入力欄で答えます (a tap answers in a text field)';
  }

  keepToWhatIsSent() {
    const field = this.field;
    const kept = this.text.fieldText(field.value);
    for (const line of kept.notices) this.notice(line);
    if (kept.text === field.value) return;
    const fromEnd = field.value.length - (field.selectionEnd ?? field.value.length);
    field.value = kept.text;
    const caret = Math.max(0, kept.text.length - fromEnd);
    field.setSelectionRange(caret, caret);
  }
}
