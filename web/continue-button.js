// At a pause for a key (after each month's settlement, and once the game is over), which takes
// any one character and Enter while Enter alone only goes on waiting: what the pause wants,
// and a button that types one character, x, and Enter, as the keyboard would, so that the line
// shown is still what is sent.
export class ContinueButton {
  // before: the element it stands before; text: the text add-on (which knows the question);
  // type: takes keys as the keyboard gives them.
  constructor({ before, text, type }) {
    this.text = text;
    this.box = document.createElement('p');
    this.box.id = 'continue';
    this.box.hidden = true;
    const said = document.createElement('span');
    said.append('文字をひとつ入れて Enter を押すと先へ進みます ');
    const english = document.createElement('span');
    english.lang = 'en';
    english.textContent = '(one character and Enter go on) ';
    this.button = document.createElement('button');
    this.button.type = 'button';
    const translated = document.createElement('span');
    translated.lang = 'en';
    translated.textContent = '(continue)';
    this.button.append('続ける ', translated);
    this.button.addEventListener('click', () => type('x\r'));
    this.box.append(said, english, this.button);
    before.before(this.box);
  }

  // Shown while the game's question is such a pause, and not once the game has ended.
  follow(ended = false) {
    this.box.hidden = ended || !this.text.wantsOneCharacter();
  }
}
