// What the game's question wants, beside the terminal, where a player who reads no Japanese
// could not tell: at a pause for a key (after each month's settlement, and once the game is
// over), which takes any one character and Enter while Enter alone only goes on waiting, that,
// and a button that types one character, x, and Enter as the keyboard would, so that the line
// shown is still what is sent; at the store's name, that a blank ends the name. Which question
// is which is the text add-on's (the text core's) to say.
import { words } from './page-words.js';

export class QuestionHint {
  // before: the element it stands before; text: the text add-on; type: takes keys as the
  // keyboard gives them.
  constructor({ before, text, type }) {
    this.text = text;
    this.box = document.createElement('p');
    this.box.id = 'question-hint';
    this.box.hidden = true;
    this.said = document.createElement('span');
    this.button = document.createElement('button');
    this.button.type = 'button';
    this.button.id = 'continue';
    this.button.append(...words('続ける', 'continue'));
    this.button.addEventListener('click', () => type('x\r'));
    this.box.append(this.said, this.button);
    before.before(this.box);
  }

  // Shown while the game's question is one of these, and not once the game has ended. True
  // when that changed what stands below the terminal.
  follow(ended = false) {
    const pause = !ended && this.text.wantsOneCharacter();
    const name = !ended && this.text.wantsStoreName();
    const wasHidden = this.box.hidden;
    const buttonWasHidden = this.button.hidden;
    this.box.hidden = !pause && !name;
    this.button.hidden = !pause;
    if (pause) {
      this.said.replaceChildren(...words('文字をひとつ入れて Enter を押すと先へ進みます',
                                         'one character and Enter go on'), ' ');
    } else if (name) {
      this.said.replaceChildren(...words('名前は空白のところで終わります',
                                         "a blank ends the name: Bob's Shop would be Bob's"), ' ');
    }
    return this.box.hidden !== wasHidden || this.button.hidden !== buttonWasHidden;
  }
}

