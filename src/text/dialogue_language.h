// The game's dialogue in another language, line for line: each piece of a line that is one of
// the game's own literals is given as a gettext catalog (a compiled .mo file, made from po/)
// translates it, and the rest (the numbers, the store's name, the file names) is kept as the
// game wrote it. The terminal front end and the page show the game's lines by this one rule.
#pragma once

#include <unordered_map>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/languages.h"
#include "text/text_session.h"

struct dialogue_catalog {
    std::vector<std::pair<std::string, std::string>> pieces;  // the game's literal, its translation
    // The pieces by their first character (its code), longest first: a Japanese line shares
    // its first byte with most pieces, but few begin with the same character.
    std::unordered_map<char32_t, std::vector<std::size_t>> by_first_character;
};

// Reads a GNU .mo file; false when it is not one.
bool read_catalog(std::string_view mo, dialogue_catalog& catalog);

// One line of the dialogue (UTF-8, without its line end) in the catalog's language: at each
// place the longest piece that starts there is translated; anything else is kept, and so is
// the store's name at the start of the lines that begin with it.
std::string translated_line(std::string_view line, const dialogue_catalog& catalog);

// The game's dialogue as the screen shows it in a language: Japanese as the game wrote it;
// English, each line translated; both, each line as the game wrote it followed by its
// translation where that differs. A line is shown once it is whole (the game writes each line
// whole), the rest at the end; the session takes the game's bytes as in Japanese.
struct dialogue_translation {
    dialogue_language language = dialogue_language::japanese;
    const dialogue_catalog* catalog = nullptr;
    std::string pending;  // the game's line not yet ended, as shown (UTF-8)
    std::unordered_map<std::string, std::string> translated;  // lines translated lately
};

void show_game_dialogue(text_session& session, dialogue_translation& translation, std::string_view bytes,
                        bool at_end, std::string& utf8);

// The same for the game's text already shown (UTF-8, as show_game_bytes gives it): the page's
// text module shows it, and its English module, fetched only when English is chosen, takes it
// on from there.
void translate_shown_text(dialogue_translation& translation, std::string_view shown, bool at_end,
                          std::string& utf8);
