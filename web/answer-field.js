// A native text field for the answers, in front of the terminal: the browser's own input
// method composes in it (Japanese input methods, phone keyboards), where the terminal's hidden
// textarea loses or repeats characters. Used on touch screens, and wherever the player turns
// it on. What it may hold is the text add-on's to say, so it shows what Enter sends.
import { sayAttribute, unsayAttribute, words } from './page-words.js';

export class AnswerField {
  // form, field, toggle: the elements; text: the text add-on; terminalElement: the terminal,
  // a tap on which brings the field (and the keyboard) up; notice: shows a line; enter: gets
  // the line; refit: fits the terminal's rows to its size once it changes.
  constructor({ form, field, toggle, text, terminalElement, notice, enter, refit }) {
    Object.assign(this, { form, field, toggle, text, terminalElement, notice, enter, refit });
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
    toggle.append(' [', this.state, ']');
    this.showState();
    toggle.addEventListener('click', () => this.use(!this.on));
    terminalElement.addEventListener('click', () => {
      if (this.on) field.focus();
    });
    // A phone's keyboard coming up, or the phone turned, changes what the screen shows.
    window.visualViewport?.addEventListener('resize', () => this.fitToScreen());
    // A finger's tap focuses the terminal's own textarea first: the field takes it instead.
    terminalElement.addEventListener('focusin', () => {
      if (this.on) field.focus();
    });
  }

  // Once the game has ended the field takes nothing, and says so; a new game opens it again.
  gameEnded(ended) {
    this.field.disabled = ended;
    if (ended) {
      sayAttribute(this.field, 'placeholder', 'ゲームは終わりました', 'the game has ended');
    } else {
      unsayAttribute(this.field, 'placeholder');
    }
    this.form.querySelector('button[type="submit"]').disabled = ended;
  }

  use(on) {
    this.on = on;
    this.form.hidden = !on;
    this.showState();
    if (on) this.field.focus();
    this.fitToScreen();
  }

  // With the field on, the terminal is made no taller than what the screen shows (the visual
  // viewport: less a phone's keyboard, or a phone on its side) above the field pinned below
  // it and the question's hint, and the page is scrolled where its last row, where the game
  // asks, stands just above them.
  fitToScreen() {
    const terminal = this.terminalElement;
    const screen = window.visualViewport;
    const before = terminal.style.height;
    terminal.style.height = '';
    terminal.style.minHeight = '';
    const hint = document.getElementById('question-hint');
    hint?.classList.remove('squeezed');
    if (this.on && screen) {
      const below = () => [this.form, hint].filter((element) => element && !element.hidden)
        .reduce((sum, element) => sum + outerHeight(element), 0);
      // On a screen that little (a phone on its side with its keyboard up) the game's own
      // lines come first: the hint keeps its button alone.
      if (hint && !hint.hidden && screen.height - below() < 96) hint.classList.add('squeezed');
      const room = Math.floor(screen.height - below() - 4);
      if (room < terminal.getBoundingClientRect().height) {
        terminal.style.height = `${Math.max(room, 80)}px`;
        terminal.style.minHeight = '0';
      }
      // Its last row just above what stands below it, on the screen: the page scrolled to the
      // place that puts it there (wherever a focused field had it scrolled before).
      const bottom = terminal.getBoundingClientRect().bottom + window.scrollY;
      const wanted = bottom - screen.offsetTop - screen.height + below();
      if (wanted > window.scrollY || bottom - terminal.offsetHeight < window.scrollY) {
        window.scrollTo(0, Math.max(0, wanted));
      }
    }
    if (terminal.style.height !== before) this.refit();
  }

  showState() {
    this.toggle.setAttribute('aria-pressed', String(this.on));
    this.state.replaceChildren(...(this.on ? words('オン', 'on') : words('オフ', 'off')));
    if (this.on) {
      sayAttribute(this.toggle, 'title', '押すと端末に直接打ちます', 'a tap types into the terminal again');
    } else {
      sayAttribute(this.toggle, 'title', '押すと入力欄で答えます', 'a tap answers in a text field');
    }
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

// An element's height with its margins, as it stands in the page's flow.
function outerHeight(element) {
  const style = getComputedStyle(element);
  return element.getBoundingClientRect().height + parseFloat(style.marginTop) +
         parseFloat(style.marginBottom);
}
