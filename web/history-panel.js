// How the business went, beside the game: a game's chart (SVG) and its months as a table,
// the report when it ends, and the hall of fame kept in this browser. What is shown is made
// by the history module (web/history/history_module.cpp, the C++ the terminal's report comes
// from); this file puts it on the page and keeps the hall's text.
import createHistoryModule from './marutebo-history.js';
import { callModule } from './text-addon.js';
import { downloadBytes } from './download.js';
import { chosenLanguage, say, sayAttribute, words } from './page-words.js';

const hallKey = 'marutebo-scores';
const decoder = new TextDecoder();
const encoder = new TextEncoder();

const texts = (records, kind) => records.filter((r) => r.kind === kind).map((r) => decoder.decode(r.bytes));

function element(name, properties = {}, ...children) {
  const made = Object.assign(document.createElement(name), properties);
  made.append(...children);
  return made;
}

// The months as a table for screen readers (ARIA's table roles, on a grid), in groups of
// rows that the browser lays out only when they are scrolled to. A game of ten thousand months
// has eighty thousand cells: the first group is written at once, the rest a few groups a task
// after it, so that the report shows without waiting for them all. Rows are written as HTML;
// the cells are numbers and months, escaped all the same.
const rowsAGroup = 250;
const groupsATask = 8;

const escaped = (cell) => cell.replace(/[&<>]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;' })[c]);
const rowOf = (cells, role) => `<div role="row">${cells.map((cell) => `<span role="${role}">${cell}</span>`).join('')}</div>`;

function rowGroups(months, from, to) {
  let groups = '';
  for (let at = from; at < Math.min(to, months.length); at += rowsAGroup) {
    const rows = months.slice(at, at + rowsAGroup).map((cells) => rowOf(cells.map(escaped), 'cell')).join('');
    groups += `<div role="rowgroup" class="rows" style="contain-intrinsic-size: auto ${Math.min(rowsAGroup, months.length - at) * 1.4}em">${rows}</div>`;
  }
  return groups;
}

function monthTable(japanese, english, months) {
  const headings = rowOf(japanese.map((cell, i) => `<span class="ja">${escaped(cell)}</span><span class="en" lang="en">${escaped(english[i])}</span>`), 'columnheader');
  const table = element('div', { className: 'months', tabIndex: 0 });
  table.setAttribute('role', 'table');
  sayAttribute(table, 'aria-label', '月ごとの数字', 'the months, as each status report showed them');
  table.setAttribute('aria-rowcount', String(months.length + 1));
  table.innerHTML = `<div role="rowgroup" class="headings">${headings}</div>${rowGroups(months, 0, rowsAGroup)}`;
  const more = (from) => {
    if (from >= months.length || !table.isConnected) return;
    table.insertAdjacentHTML('beforeend', rowGroups(months, from, from + rowsAGroup * groupsATask));
    setTimeout(() => more(from + rowsAGroup * groupsATask));
  };
  setTimeout(() => more(rowsAGroup));
  return table;
}

export class HistoryPanel {
  static async load(options) {
    return new HistoryPanel(await createHistoryModule(), options);
  }

  // report: the section the report, chart and table go in; hall: the hall of fame's list;
  // notice: shows a line to the player.
  constructor(module, { report, hall, notice }) {
    Object.assign(this, { module, report, hall, notice });
    this.showHall();
    // Another tab's game that ended is in the hall at once.
    window.addEventListener('storage', (event) => {
      if (event.key === hallKey) this.showHall();
    });
  }

  keptHall() {
    return encoder.encode(localStorage.getItem(hallKey) ?? '');
  }

  showHall() {
    const found = callModule(this.module, '_hall_listing_of', this.keptHall());
    for (const line of texts(found, 'N')) this.notice(line);
    const japanese = texts(found, 'L'), english = texts(found, 'M');
    this.hall.replaceChildren(...japanese.map((line, i) => element('li', {},
      element('span', { className: 'ja', textContent: line }), ' ',
      element('span', { lang: 'en', className: 'en sentence hint', textContent: english[i] ?? '' }))));
  }

  // A game's months: the chart and the table, with the report's lines above them when given.
  // The chart and the table's months are in the language chosen; with both, a chart in each
  // (the table's headings are in both, as the page's own words are).
  show(journal, reportLines = []) {
    const languages = { ja: [0], en: [1], both: [0, 1] }[chosenLanguage()];
    const charts = languages.map((english) => callModule(this.module, '_months_of', journal, english));
    const svgs = charts.map((found) => texts(found, 'G')[0]);
    if (!svgs[0]) {
      this.notice(say('まだグラフにする月がありません', 'no month to chart yet'));
      return false;
    }
    const rows = texts(charts[0], 'C').map((row) => row.split('\t'));
    const [japanese, english, ...months] = rows;
    const pictures = svgs.map((svg, i) => {
      const picture = document.importNode(new DOMParser().parseFromString(svg, 'image/svg+xml').documentElement, true);
      picture.setAttribute('lang', languages[i] === 1 ? 'en' : 'ja');
      return picture;
    });
    const table = monthTable(japanese, english, months);
    const keep = element('button', { type: 'button' }, ...words('グラフを画像で保存', 'save the chart as a picture'));
    keep.addEventListener('click', () => downloadBytes(encoder.encode(svgs[0]), 'marutebo-chart.svg'));
    const close = element('button', { type: 'button' }, ...words('閉じる', 'close'));
    close.addEventListener('click', () => { this.report.hidden = true; });
    const lines = reportLines.map(([line, lang]) => element('p', { textContent: line, lang,
                                                                    className: lang === 'en' ? 'en sentence' : 'ja' }));
    this.report.replaceChildren(element('h2', { id: 'report-title' }, ...words('成績', 'how the business went')),
    ...lines, element('figure', {}, ...pictures), table,
    element('p', { className: 'tools' }, keep, close));
    this.report.hidden = false;
    return true;
  }

  // A game that has ended: into the hall of fame (a finished game, once: its journal's id),
  // then its report.
  finished(journal, id) {
    const today = new Date(Date.now()).toISOString().slice(0, 10);
    const found = callModule(this.module, '_finish_game', this.keptHall(), journal, encoder.encode(id), encoder.encode(today));
    for (const line of texts(found, 'N')) this.notice(line);
    const [hall] = texts(found, 'H');
    if (hall === undefined) return;
    try {
      localStorage.setItem(hallKey, hall);
    } catch (error) {
      this.notice(say(`殿堂を保存できませんでした (${error.message})`, `the hall of fame could not be kept: ${error.message}`));
    }
    this.showHall();
    const report = [...texts(found, 'R').map((line) => [line, 'ja']), ...texts(found, 'E').map((line) => [line, 'en'])];
    this.show(journal, report);
  }
}
