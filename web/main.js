// The page: the game in a terminal widget, its dialogue in a transcript for screen readers
// and copying, a native answer field for phones, and the player's save files beside it. This
// file wires them together; each is a module of its own.
import { Terminal } from './xterm.mjs';
import { FitAddon } from './addon-fit.mjs';
import { TextAddon } from './text-addon.js';
import { Game, compileGame } from './game.js';
import { Transcript } from './transcript.js';
import { say, sayAttribute, showPageIn, words } from './page-words.js';

compileGame().catch(() => {});  // begun at once, beside the text module

const page = {
  terminal: document.getElementById('terminal'),
  notices: document.getElementById('notices'),
  ended: document.getElementById('ended'),
  newGame: document.getElementById('new-game'),
  playOn: document.getElementById('play-on'),
  report: document.getElementById('report'),
  update: document.getElementById('update'),
  help: document.getElementById('help'),
};

function notice(message) {
  const line = document.createElement('div');
  line.textContent = message;
  page.notices.append(line);
  while (page.notices.childElementCount > 4) page.notices.firstElementChild.remove();
}

// The site kept in the browser for visits without the network (service-worker.js). A new
// version found while the page is open is offered; the game in play goes on until the player
// takes it. Where service workers are unavailable (a file: page, a private window of some
// browsers) the page plays as it is.
// (A first visit, which no worker served, has nothing newer to take.)
const servedByWorker = Boolean(navigator.serviceWorker?.controller);
navigator.serviceWorker?.register('./service-worker.js').then((registration) => {
  registration.addEventListener('updatefound', () => {
    const worker = registration.installing;
    worker?.addEventListener('statechange', () => {
      if (worker.state === 'activated' && servedByWorker) page.update.hidden = false;
    });
  });
}).catch(() => {});
page.update.querySelector('button').addEventListener('click', () => window.location.reload());

const text = await TextAddon.load();

// The language the game's dialogue is shown in, kept in the browser: chosen on the page, or
// offered once to a visitor whose browser prefers a language other than Japanese. Lines
// already shown stay as they were; the next ones come in the language chosen.
const languageKey = 'marutebo-language';
const languageChoice = document.getElementById('language');
const languageOffer = document.getElementById('language-offer');
async function useLanguage(language) {
  try {
    await text.setLanguage(language);
  } catch (error) {
    notice(say(`英語を読み込めませんでした (${error.message})`, `could not load the English: ${error.message}`));
    language = 'ja';
  }
  showPageIn(language);
  for (const button of languageChoice.querySelectorAll('[data-language]')) {
    button.setAttribute('aria-pressed', String(button.dataset.language === language));
  }
  document.getElementById('log').lang = language === 'en' ? 'en' : 'ja';
}
function chooseLanguage(language) {
  localStorage.setItem(languageKey, language);
  languageOffer.hidden = true;
  return useLanguage(language);
}
languageChoice.addEventListener('click', (event) => {
  const language = event.target.closest('[data-language]')?.dataset.language;
  if (!language) return;
  chooseLanguage(language);
  focusAnswer();  // the keys go back to the game, or to the watch
});
// Until a visitor whose browser prefers another language chooses, the game speaks Japanese
// and the page's own words are in both languages.
const keptLanguage = localStorage.getItem(languageKey);
if (keptLanguage) {
  await useLanguage(keptLanguage);
} else if (!(navigator.languages?.[0] ?? navigator.language ?? 'ja').startsWith('ja')) {
  languageOffer.hidden = false;
  showPageIn('both');
}

// The game's lines are 64 columns wide: on a narrow screen the font is made smaller until
// they fit, so no word breaks in the middle (the page may be zoomed to read it).
const gameColumns = 66;
const largestFont = 15;
const smallestFont = 8;

const terminal = new Terminal({
  allowProposedApi: true,  // for the character widths of the text add-on
  convertEol: true,
  cursorBlink: true,
  // Japanese fonts whose Latin letters are half as wide as their kanji, as each major system
  // has one (Windows, macOS, Linux, Android), then what Apple's phones have; the widget
  // puts every character in its cells whatever the font.
  fontFamily: '"BIZ UDGothic", "MS Gothic", "Osaka-Mono", "Noto Sans Mono CJK JP", ' +
              '"Source Han Code JP", "IPAGothic", "Hiragino Sans", "Hiragino Kaku Gothic ProN", ' +
              'Menlo, Consolas, "DejaVu Sans Mono", monospace',
  fontSize: largestFont,
  scrollback: 5000,
});
terminal.loadAddon(text);
const fit = new FitAddon();
terminal.loadAddon(fit);
terminal.open(page.terminal);
// Tab means nothing to the game: it leaves the terminal, as everywhere on a page.
terminal.attachCustomKeyEventHandler((event) => event.key !== 'Tab');
sayAttribute(terminal.textarea, 'aria-label', 'marutebo への入力 (ゲーム画面)', "marutebo's input (the game's screen)");
// The game's question is the description of both places a player answers in (the terminal's
// input and the answer field), so that a screen reader names it whenever the keys come there;
// the lines themselves are read once, as the log takes them.
terminal.textarea.setAttribute('aria-describedby', 'question');
const question = document.getElementById('question');

// A terminal that showed its last row (where the game asks) shows it still once resized:
// Firefox may scroll the widget's own scroll area as its height changes, which left the
// terminal showing its first rows while the game asked below them.
function fitTerminal() {
  const buffer = terminal.buffer.active;
  const atLastRow = buffer.viewportY === buffer.baseY;
  terminal.options.fontSize = largestFont;
  const columns = fit.proposeDimensions()?.cols ?? gameColumns;
  if (columns < gameColumns) {
    terminal.options.fontSize = Math.max(smallestFont, Math.floor(largestFont * columns / gameColumns));
  }
  fit.fit();
  if (atLastRow) terminal.scrollToBottom();
}
fitTerminal();
window.addEventListener('resize', () => text.writeAboveLine('', fitTerminal));

// A finger drawn down the terminal scrolls it back through its lines, as a wheel does (the
// widget itself takes no touch scrolling); the page does not move meanwhile.
let touchedAt = null;
page.terminal.addEventListener('touchstart', (event) => {
  touchedAt = event.touches.length === 1 ? event.touches[0].clientY : null;
}, { passive: true });
page.terminal.addEventListener('touchmove', (event) => {
  if (touchedAt === null || event.touches.length !== 1) return;
  const rowHeight = page.terminal.querySelector('.xterm-screen').clientHeight / terminal.rows;
  const rows = Math.trunc((touchedAt - event.touches[0].clientY) / rowHeight);
  if (rows !== 0) {
    terminal.scrollLines(rows);
    touchedAt -= rows * rowHeight;
  }
  event.preventDefault();
}, { passive: false });

// The terminal widget, for the browser's console and the page's tests, which type into it as
// the keyboard does.
window.marutebo = { terminal };

const transcript = new Transcript({
  log: document.getElementById('log'),
  show: document.getElementById('show-log'),
  copy: document.getElementById('copy-log'),
  notice,
});
let game = null;

// The saves panel and the answer field come once the first question is on the screen: nothing
// of them is needed before it (a game cannot save before it is answered), and a first visit
// on a slow network shows the question sooner.
let savesPanel = null;
function loadSavesPanel() {
  savesPanel ??= Promise.all([import('./saves.js'), import('./saves-panel.js')])
    .then(([{ Saves }, { SavesPanel }]) => new SavesPanel({
      saves: new Saves(),
      text,
      notice,
      list: document.getElementById('save-list'),
      upload: document.getElementById('upload'),
      panel: document.getElementById('saves'),
      answer: answerWith,
    }));
  return savesPanel;
}
const files = {
  write: async (...request) => (await loadSavesPanel()).write(...request),
  read: async (...request) => (await loadSavesPanel()).read(...request),
};

// The games' journals are needed before a game begins (a game cut off goes on where it was).
let journalsModule = null;
function keptJournals() {
  journalsModule ??= import('./journals.js');
  return journalsModule;
}
let journalStore = null;
async function journals() {
  const { Journals } = await keptJournals();
  journalStore ??= new Journals(text);
  return journalStore;
}
// A tab opened beside one that plays an unfinished game says so, and plays a new one.
async function nextJournal(daily = null) {
  const journal = await (await journals()).forNextGame(daily);
  if (journal?.playedElsewhere) {
    notice(say('途中のゲームはほかのタブで遊ばれているので、このタブでは新しいゲームを始めます',
               'the unfinished game is being played in another tab, so this tab starts a new one'));
  }
  return journal;
}

// The keyboard back where the player answers: the field when it is on, else the terminal.
function focusAnswer() {
  (answerField?.on ? answerField.field : terminal).focus();
}

// A name put where the player answers, and the keyboard there: in the field when it is on
// (in place of what it held), else typed into the terminal's line, as if typed there; either
// way Enter sends it. A name tapped in the saves list, which may lie below the game, brings
// the game's question back into sight (the terminal draws nothing while it is off the screen).
function answerWith(name) {
  if (name && answerField?.on) {
    answerField.field.value = name;
  } else if (name) {
    game?.takeKeys(name);
  }
  if (name) page.terminal.scrollIntoView({ block: 'nearest' });
  focusAnswer();
}

let answerField = null;
async function loadAnswerField() {
  if (answerField) return;
  const { AnswerField } = await import('./answer-field.js');
  answerField ??= new AnswerField({
    form: document.getElementById('answer-form'),
    field: document.getElementById('answer'),
    toggle: document.getElementById('use-field'),
    text,
    terminalElement: page.terminal,
    notice,
    // As a key typed into the terminal does, an answer sent brings its last row back.
    enter: (line) => {
      terminal.scrollToBottom();
      game?.enterLine(line);
    },
    refit: () => text.writeAboveLine('', fitTerminal),
  });
  // On a touch screen the field is the way to type; the player may turn it off.
  if (window.matchMedia('(pointer: coarse)').matches) answerField.use(true);
  answerField.gameEnded(Boolean(game?.over));
}

// Once the game's first question is drawn: when the line being typed is back below what the
// game wrote before it waited (all of it in the terminal then), and after the frame that
// draws it.
function afterTheFirstQuestion() {
  text.whenLineShown(() => requestAnimationFrame(() => setTimeout(loadTheRest)));
}

let questionHint = null;
async function loadQuestionHint() {
  if (questionHint) return;
  const { QuestionHint } = await import('./question-hint.js');
  questionHint ??= new QuestionHint({
    before: document.getElementById('answer-form'),
    text,
    type: (keys) => {
      game?.takeKeys(keys);
      focusAnswer();
    },
  });
  if (questionHint.follow(game?.over)) answerField?.fitToScreen();
}

// The journal shown now: the one watched, or the game's own. A watched one's months are those
// its replay showed (a shared link's journal holds none).
async function shownJournal() {
  if (watched) return { bytes: watched, started: Date.now(), months: watchedMonths };
  const id = game?.journal?.id;
  if (!id) return null;
  const kept = await journals();
  return { bytes: await kept.bytesOf(id), started: await kept.started(id) };
}

let journalTools = null;
async function loadJournalTools() {
  if (journalTools) return;
  const { JournalTools } = await import('./journal-tools.js');
  journalTools ??= new JournalTools({
    text,
    share: document.getElementById('share'),
    link: document.getElementById('share-link'),
    linkField: document.getElementById('share-url'),
    download: document.getElementById('download-journal'),
    open: document.getElementById('open-journal'),
    journal: shownJournal,
    watch: watchJournal,
    notice,
  });
}

// The hall of fame and the report come once the first question is on the screen.
let historyPanel = null;
function loadHistoryPanel() {
  historyPanel ??= import('./history-panel.js').then(({ HistoryPanel }) => HistoryPanel.load({
    report: document.getElementById('report'),
    hall: document.getElementById('hall-list'),
    notice,
  }));
  return historyPanel;
}

// The board of the day, where the site names one (build-site marks the page): loaded with the
// rest; a page without one asks no server for anything.
let board = null;
function loadBoard() {
  if (!('board' in document.documentElement.dataset)) return Promise.resolve(null);
  board ??= import('./board.js').then(({ Board }) => Board.load({
    panel: document.getElementById('board'),
    list: document.getElementById('board-list'),
    send: document.getElementById('send-to-board'),
    notice,
    watch: watchJournal,
  }));
  return board;
}

function loadTheRest() {
  const failed = (japanese, english) => (error) => notice(say(`${japanese}を読み込めませんでした (${error.message})`,
                                                               `could not load ${english}: ${error.message}`));
  loadHistoryPanel().catch(failed('殿堂', 'the hall of fame'));
  loadJournalTools().catch(failed('記録の道具', "the journal's tools"));
  loadSavesPanel().catch(failed('セーブファイルの欄', 'the save files'));
  loadAnswerField().catch(failed('入力欄', 'the answer field'));
  loadQuestionHint().catch(failed('問いの説明', "the question's hint"));
  loadBoard().catch(failed('今日のボード', "today's board"));
}

// While a journal is watched the keys are the replay's.
let watching = null;
let watched = null;  // the journal watched last, until a game is played
let watchedMonths = null;  // its status reports as the replay showed them
let watchedPlayOn = null;  // the journal to play it on from, where that is not the journal itself
terminal.onData((data) => (watching ? watching.key(data) : game?.takeKeys(data)));

// The end of what the terminal shows, marked on a line of its own in reverse video, with no
// cursor after it.
function markTheEnd(words) {
  terminal.write(`\x1b[?25l\r\n\x1b[7m ${words} \x1b[0m\r\n`);
}

function clearScreen() {
  question.textContent = '';
  terminal.reset();
  text.pastesAsText();
  transcript.clear();
  page.notices.replaceChildren();
}

// The game in play (or the journal watched) left as it is, unfinished, and the screen
// cleared for another.
function leaveTheGame() {
  watching?.key('q');
  watching = null;
  game?.setAside();
  clearScreen();
}

function startGame(journal = nextJournal()) {
  watched = null;
  board?.then((shown) => shown?.offer(null, false)).catch(() => {});
  page.playOn.hidden = true;
  page.report.hidden = true;
  game = new Game({ text, transcript, files, journal, notice, onAsking: afterTheFirstQuestion,
                    onWaiting: () => {
                      question.textContent = transcript.question();
                      if (questionHint?.follow()) answerField?.fitToScreen();
                    },
                    onEnd: endOfGame });
  page.ended.hidden = true;
  answerField?.gameEnded(false);
  if (answerField?.on) {
    answerField.field.focus();
  } else {
    terminal.focus();
  }
  game.play();
}

// A game cut off before that the game refuses to go on with (a journal the page can no
// longer play: too long, damaged, or from a page whose dialogue has changed) is set aside,
// kept for download, with one notice saying why; a new game begins at once.
async function setAsideRefused(refused) {
  const kept = await journals();
  const bytes = await kept.bytesOf(refused.journal.id);
  await kept.setAside(refused.journal.id, refused.problem);
  const { downloadBytes } = await import('./download.js');
  const line = document.createElement('div');
  // The game's reason is its own words, said once whatever the language.
  line.textContent = `marutebo: ${say('途中のゲームを続けられないため、別にしておきました',
                                      'the unfinished game cannot be continued, and is set aside')}: ` +
                     `${refused.problem || say('再生できません', 'it does not play again')} `;
  const download = document.createElement('button');
  download.type = 'button';
  download.append(...words('記録を保存', 'download the journal'));
  download.addEventListener('click', () => downloadBytes(bytes, `marutebo-set-aside-${refused.journal.id}.journal`));
  line.append(download);
  clearScreen();
  startGame();
  page.notices.append(line);
}

// The terminal says that the game has ended, without a cursor; keys typed on go nowhere, and
// Tab leads to the button, so no key typed ahead starts a game.
function endOfGame() {
  if (game.status === 2 && game.journal?.request === 2) {
    setAsideRefused(game).catch((error) => notice(`marutebo: ${error.message}`));
    return;
  }
  loadTheRest();  // (a game that could not start never asked)
  questionHint?.follow(true);
  answerField?.gameEnded(true);
  markTheEnd(say('ゲームは終わりました', 'the game has ended'));
  page.ended.hidden = false;
  notice(say('ゲームは終わりました。', 'The game has ended.'));
  reportTheGame(game).catch((error) => notice(say(`成績を出せませんでした (${error.message})`,
                                                  `could not show the report: ${error.message}`)));
}

// A finished game goes into the hall of fame, and its report is shown; a game of the day is
// offered to the board.
async function reportTheGame(ended) {
  const id = ended.journal?.id;
  if (!id) return;
  const kept = await journals();
  const bytes = await kept.bytesOf(id);
  (await loadHistoryPanel()).finished(bytes, id);
  (await loadBoard())?.offer(bytes, text.journalIsDaily(bytes) && text.journalFinished(bytes));
}

document.getElementById('show-chart').addEventListener('click', async () => {
  const shown = await shownJournal();
  if (!shown) {
    notice(say('このゲームには記録がありません', 'this game has no journal'));
    return;
  }
  if ((await loadHistoryPanel()).show(shown.months ?? shown.bytes)) page.report.scrollIntoView({ block: 'nearest' });
});

// Today's game: its clock from today's date (UTC), the same for everyone today. The game in
// play is left unfinished, to be taken up again by a new game.
// A game being played (resumed, or answered) is not left for it without asking: it stays
// unfinished either way, and a new game takes it up again.
document.getElementById('daily').addEventListener('click', () => {
  const inPlay = game && !game.over && !watching && (game.answered || game.journal?.request === 2);
  if (inPlay && !window.confirm(say('いまのゲームを途中のままにして、今日のゲームを始めますか?',
                                    "Leave the game in play unfinished, and start today's game?"))) {
    focusAnswer();
    return;
  }
  leaveTheGame();
  startGame(nextJournal(Math.floor(Date.now() / 86400000) * 86400));
});

page.newGame.addEventListener('click', () => {
  clearScreen();
  startGame();
});

// A journal from a link or a file, watched: the game plays it (and refuses one that is not
// a journal it played, saying why), then the page shows its dialogue at the replay's pace.
// A game left unfinished may then be played on as this tab's own; the player's own
// unfinished game stays as it was, and is offered again by a new game.
// A watch begun while another is shown ends that one: the first, once stopped, does no more.
let watchesBegun = 0;
async function watchJournal(bytes, name) {
  const thisWatch = ++watchesBegun;
  leaveTheGame();
  page.ended.hidden = true;
  answerField?.gameEnded(true);
  questionHint?.follow(true);
  const [{ toWatch }, { Watching }] = await Promise.all([keptJournals(), import('./watch.js')]);
  const replay = new Game({ text, transcript, files, journal: Promise.resolve(toWatch(bytes)), notice,
                            onEnd: () => {} });
  game = replay;
  await replay.play();
  if (thisWatch !== watchesBegun) return;
  loadTheRest();
  if (replay.status !== 0) {
    notice(`marutebo: ${name}: ${replay.problem || say('ゲームが再生できませんでした', 'the game could not play it')}`);
    startGame();
    return;
  }
  watched = bytes;
  watchedMonths = replay.journal?.reports ?? null;
  watchedPlayOn = replay.journal?.playOnFrom ?? null;
  watching = new Watching({ text, terminal, transcript, controls: document.getElementById('watch-controls'),
                            marks: replay.watchMarks,
                            name: watchedMonths ? text.storeNameOfReports(watchedMonths) : '' });
  const { stopped, input } = await watching.show(replay.watched);
  if (thisWatch !== watchesBegun) return;
  watching = null;
  markTheEnd(stopped ? say('再生を止めました', 'the replay was stopped') : say('記録はここまでです', 'the end of the journal'));
  // Stopped, it is played on from the question the watcher had come to: the record up to its
  // answer, the rest the watcher's own.
  if (stopped) watchedPlayOn = text.journalCutAtInput(bytes, input);
  page.playOn.hidden = !stopped && text.journalFinished(bytes);
  page.ended.hidden = false;
  (page.playOn.hidden ? page.newGame : page.playOn).focus();
}

// Played on from where its player was last asked: a journal cut after its player typed a
// file's name is played on from that question (the game gives the journal to play on from), so
// that nothing the author typed saves over, or loads, a file of this browser's.
page.playOn.addEventListener('click', async () => {
  const bytes = watchedPlayOn ?? watched;
  history.replaceState(null, '', window.location.pathname + window.location.search);
  clearScreen();
  startGame((await journals()).adopt(bytes));
});

// How to play is its own page (help.html), read into the dialog when first opened.
document.getElementById('show-help').addEventListener('click', async () => {
  if (!page.help.firstElementChild) {
    try {
      const help = new DOMParser().parseFromString(await (await fetch('help.html')).text(), 'text/html');
      page.help.append(...help.getElementById('help-content').childNodes);
    } catch (error) {
      notice(say(`遊び方を読み込めませんでした (${error.message})`, `could not load the help: ${error.message}`));
      return;
    }
  }
  page.help.showModal();
});

// A link that holds a journal is watched; one whose journal is damaged says so, and the
// page plays.
async function watchLink(hash) {
  const { isJournalLink, journalOfLink } = await import('./journal-tools.js');
  if (!isJournalLink(hash)) {
    startGame();
    return;
  }
  const name = say('共有のリンク', 'the shared link');
  try {
    const bytes = await journalOfLink(text, hash);
    await watchJournal(bytes, name);
  } catch (error) {
    notice(`marutebo: ${name}: ${error.message}`);
    startGame();
  }
}

if (window.location.hash) {
  watchLink(window.location.hash);
} else {
  startGame();
}

// A link opened in this tab while it shows the page (only its fragment changes) is watched
// as if opened anew; the game in play stays unfinished, offered again by a new game.
window.addEventListener('hashchange', async () => {
  const { isJournalLink } = await import('./journal-tools.js');
  if (isJournalLink(window.location.hash)) watchLink(window.location.hash);
});
