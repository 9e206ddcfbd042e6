// The game's dialogue as text, for screen readers (a role="log" region, read as it grows)
// and for copying: the game's lines, and between them the player's answers as they were
// sent, each marked as an answer.
import { say } from './page-words.js';

// As many lines as a long scrollback: a game of a thousand months would otherwise slow every
// line the page adds. The oldest are taken off a tenth at a time: each removal at the top
// lays the whole log out again, so it is not done for each line.
export const longestLog = 5000;

export class Transcript {
  constructor({ log, show, copy, notice }) {
    this.log = log;
    this.show = show;
    this.copyButton = copy;
    this.notice = notice;
    this.unlogged = '';  // the game's last line, until its line end
    // Shown, the log follows its newest line until the reader scrolls back. Its layout is
    // looked at only when the reader scrolls and once a frame: reading it for each line
    // would lay out thousands of lines each time.
    this.followNewest = true;
    this.scrollPending = false;
    log.addEventListener('scroll', () => {
      this.followNewest = log.scrollTop + log.clientHeight >= log.scrollHeight - 4;
    });
    // Hidden, the log is read by screen readers but is no Tab stop; shown, it can be
    // scrolled from the keyboard, and opens at its newest line.
    show.addEventListener('click', () => {
      const shown = log.classList.toggle('visually-hidden') === false;
      show.setAttribute('aria-expanded', String(shown));
      log.tabIndex = shown ? 0 : -1;
      if (shown) {
        this.followNewest = true;
        log.scrollTop = log.scrollHeight;
      }
    });
    copy.addEventListener('click', () => this.copy());
  }

  clear() {
    this.unlogged = '';
    this.log.replaceChildren();
  }

  // The game's text as the terminal showed it; atEnd logs a last line without its line end.
  addGameText(shown, atEnd = false) {
    const lines = (this.unlogged + shown).split('\n');
    this.unlogged = lines.pop();
    if (atEnd && this.unlogged !== '') lines.push(this.unlogged);
    this.append(lines.map((content) => {
      const line = document.createElement('div');
      line.textContent = content;
      return line;
    }));
  }

  // A line the player sent. A screen reader says "回答" (answer) before it; copied, it reads
  // "> " and the answer, as a terminal's transcript would show it.
  addAnswer(text) {
    const line = document.createElement('div');
    line.className = 'answer';
    const mark = document.createElement('span');
    mark.className = 'answer-mark';
    mark.textContent = '> ';
    mark.setAttribute('aria-hidden', 'true');
    const said = document.createElement('span');
    said.className = 'visually-hidden';
    said.textContent = `${say('回答', 'answer')}: `;
    line.append(mark, said, text);
    this.append([line]);
  }

  append(lines) {
    const log = this.log;
    // Only the newest longestLog lines would stay; and they go in a few calls, not one call
    // of as many arguments as lines (a long game watched at once has millions).
    const kept = lines.length > longestLog ? lines.slice(-longestLog) : lines;
    for (let at = 0; at < kept.length; at += 1000) log.append(...kept.slice(at, at + 1000));
    if (log.childElementCount > longestLog) {
      const oldest = document.createRange();
      oldest.setStartBefore(log.firstElementChild);
      oldest.setEndAfter(log.children[log.childElementCount - longestLog * 0.9 - 1]);
      oldest.deleteContents();
    }
    if (this.followNewest && !this.scrollPending && !log.classList.contains('visually-hidden')) {
      this.scrollPending = true;
      requestAnimationFrame(() => {
        this.scrollPending = false;
        if (this.followNewest) log.scrollTop = log.scrollHeight;
      });
    }
  }

  // The game's question now, in words: its lines since the player's last answer, from the
  // last blank line among them (a month's report stands before its menu), rules of dashes
  // left out.
  question() {
    const lines = [this.unlogged];
    for (let line = this.log.lastElementChild; line && !line.classList.contains('answer') && line.textContent !== '';
      line = line.previousElementSibling) {
      lines.unshift(line.textContent);
    }
    return lines.filter((line) => line !== '' && !/^-+$/.test(line)).join(' ');
  }

  // The whole transcript, answers marked "> ", one line each.
  text() {
    return [...this.log.children].map((line) => (line.classList.contains('answer')
      ? `> ${line.lastChild.textContent}` : line.textContent) + '\n').join('');
  }

  async copy() {
    try {
      await navigator.clipboard.writeText(this.text());
      this.notice(say('ゲームの文章をコピーしました。', 'Copied the transcript.'));
    } catch (error) {
      this.notice(say(`コピーできませんでした (${error.message})`, `could not copy: ${error.message}`));
    }
  }
}
