// The page's own words (its controls, notices and questions) in the language the player chose
// for the game: Japanese, English, or both, as "日本語 (English)". The words of the page's
// elements stand in both languages, each in its own span, and the stylesheet shows the chosen
// one (so what is on the page changes with the choice); a text that is not an element's (a
// notice, a question, an attribute) is said in the language chosen when it is said.
let chosen = 'ja';

export function say(japanese, english) {
  if (chosen === 'en') return english;
  if (chosen === 'ja') return japanese;
  return `${japanese} (${english})`;
}

// The language chosen: 'ja', 'en' or 'both'.
export function chosenLanguage() {
  return chosen;
}

// The two spans of an element's words, each with its language.
export function words(japanese, english) {
  const inJapanese = document.createElement('span');
  inJapanese.className = 'ja';
  inJapanese.textContent = japanese;
  const inEnglish = document.createElement('span');
  inEnglish.className = 'en';
  inEnglish.lang = 'en';
  inEnglish.textContent = english;
  return [inJapanese, inEnglish];
}

// An attribute (aria-label, title or placeholder) said in the chosen language, and again
// whenever the choice changes: its two texts are kept on the element.
const kept = { 'aria-label': 'label', title: 'title', placeholder: 'placeholder' };
export function sayAttribute(element, name, japanese, english) {
  element.dataset[`${kept[name]}Ja`] = japanese;
  element.dataset[`${kept[name]}En`] = english;
  element.setAttribute(name, say(japanese, english));
}

export function unsayAttribute(element, name) {
  delete element.dataset[`${kept[name]}Ja`];
  delete element.dataset[`${kept[name]}En`];
  element.removeAttribute(name);
}

// The page in the language chosen: its elements' words by the stylesheet, the language the
// page says it is in for screen readers, and its elements' attributes.
export function showPageIn(language) {
  chosen = language;
  const root = document.documentElement;
  root.dataset.language = language;
  root.lang = language === 'en' ? 'en' : 'ja';
  for (const [name, key] of Object.entries(kept)) {
    for (const element of document.querySelectorAll(`[data-${key}-en]`)) {
      element.setAttribute(name, say(element.dataset[`${key}Ja`], element.dataset[`${key}En`]));
    }
  }
}
