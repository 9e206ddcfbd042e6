// What a host keeps between the game and its player, the same for the terminal front end and
// the page: the game's CP932 shown as it arrives (a character split between two pieces comes
// out whole), and the player's keys edited into lines for the game, each line in the game's
// CP932 with its notices. The host moves the bytes and draws; the rules are all here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/line_editor.h"

struct text_session {
    line_editor editor;        // the line being typed, in the host's character set
    std::string game_pending;  // a lead byte of the game's whose trail has not come
    std::string game_line;     // the line the game is writing, to its end (its first bytes)
    bool hinted = false;       // Enter alone at a pause for a key was told what it wants
};

// How long the rest of an escape sequence may take before Escape counts as pressed alone
// (key_pending, then drop_pending_key once this has passed with no more bytes).
constexpr int escape_wait_ms = 50;

// The game's bytes as UTF-8 for the screen, by show_cp932; with at_end, a lead byte left
// waiting is shown too. The last line the game ends is the question the next line answers
// (the editor's question, which its history is kept by).
void show_game_bytes(text_session& session, std::string_view bytes, bool at_end,
                     std::string& utf8);

// Keys from the host: screen gets what redraws the line, lines a line for the game for each
// Enter (CP932, ending in LF), notices a line (UTF-8) for each character CP932 lacks, and,
// once a game, what a pause for a key wants when Enter alone was pressed there; a store's
// name with a blank in it is told what the game takes of it.
void take_keys(text_session& session, std::string_view keys, std::string& screen,
               std::vector<std::string>& lines, std::string& notices);

// Text typed into a native text field (a phone's, where the system's input method composes
// it), kept to what the line editor lets in when the same characters are typed, so that the
// field shows what Enter sends: controls left out, marks composed, a character CP932 lacks
// left out with a notice (UTF-8, in the words' language), no more than a line holds.
std::string typed_field_text(std::string_view utf8, std::string& notices, dialogue_language words);

// The field's text entered as the line: drawn and sent as take_keys does for a typed line.
void enter_field_line(text_session& session, std::string_view utf8, std::string& screen,
                      std::vector<std::string>& lines, std::string& notices);

// A new game on a terminal so wide: an empty line at column 0, the game's bytes forgotten;
// the lines sent before stay in the history.
void start_new_game(text_session& session, int columns);
