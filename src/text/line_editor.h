// The line the player is typing, edited by the host itself (the terminal front end, the page),
// in the host's character set: keys in, the bytes that draw the line out, and whole lines for
// the game. Nothing here reads or writes a file, and nothing depends on the process's locale:
// the host says how its characters are spelled and how wide they are. The screen always shows
// exactly what Enter will send, and every character on it is one the game can be given: a
// typed character CP932 lacks does not enter the line (a notice says why), a pasted one enters
// as '?', and a combining mark joins the character before it where CP932 has the result.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/character_sequences.h"
#include "text/text_rules.h"
#include "text/languages.h"

// How the host spells characters and how many columns each takes.
struct character_set {
    // The character at the start of bytes: its code and length. length 0 when more bytes are
    // needed; -1 (as std::size_t) when the bytes start no character (one byte is dropped).
    std::size_t (*decode)(std::string_view bytes, char32_t& character);
    // Appends the character's bytes; false when the set cannot spell it.
    bool (*encode)(char32_t character, std::string& bytes);
    // Columns on the screen; less than 1 when it cannot be shown on its own.
    int (*width)(char32_t character);
};

// One character as the host's set spells it, and the columns it takes.
struct glyph {
    std::string bytes;
    int width = 0;
    char32_t code = 0;
};
using glyph_line = std::vector<glyph>;


// A line sent, with the question it answered (the game's last line before it, CP932): Up and
// Down recall the answers to the question now asked, so that at the month's end the menu's
// "10" is never one Enter away.
struct history_line {
    glyph_line line;
    std::string question;
};

struct line_editor {
    character_set set{};               // the host's, given before the first key
    // The language of the notices and hints, given with the set (both until the player chooses).
    dialogue_language words = dialogue_language::both;
    glyph_line line;                   // what Enter will send
    std::size_t line_bytes = 0;        // its length in the game's bytes, kept as it changes
    std::size_t cursor = 0;            // the glyph the cursor stands on (line.size(): at the end)
    std::vector<history_line> history; // the lines sent, oldest first
    std::size_t history_bytes = 0;     // the memory they hold (history_bytes of each)
    std::string question;              // what the game asks now: the line's history is its
    std::size_t history_at = 0;        // the line of history shown (history.size(): the draft)
    glyph_line draft;                  // the line being typed before Up was pressed
    std::string pending;               // a key or character whose bytes are still arriving
    bool pasting = false;              // inside a bracketed paste
    bool after_cr = false;             // the last key was CR: an LF now is its pair (CR LF)
    bool dropping_sequence = false;    // inside an escape sequence too long to be a key
    bool dropping_string = false;      // inside a pasted control string (OSC, DCS...)
    sequence_state sequence;           // characters that go together (an emoji, a keycap)
    bool input_ended = false;          // Ctrl-D on an empty line
    // Where the line is on the screen.
    bool shown = false;                // drawn, with the terminal's cursor on it
    int columns = default_columns;     // the terminal's width
    int start_column = 0;              // the column of its first character on its first row
    int cursor_row = 0;                // the row of the terminal's cursor, from the line's first
};

// Takes typed bytes: edits the line and, for each Enter, gives the line (without its line end)
// in entered. screen gets what redraws the line as it now is, each entered line left on the
// screen above; notices gets a line (UTF-8) for each character CP932 lacks. Escape sequences
// of keys that do nothing here are dropped whole; a paste ends at its end marker wherever it
// stands.
void take_keys(line_editor& editor, std::string_view bytes, std::string& screen,
               std::vector<std::string>& entered, std::string& notices);

// True while the bytes of an escape sequence have begun to arrive; when no more come soon, the
// player pressed Escape alone, and drop_pending_key forgets it.
bool key_pending(const line_editor& editor);
void drop_pending_key(line_editor& editor);

// The terminal's width changed: the line shown is taken to be wrapped anew for it, as
// terminals do, and the next drawing follows the new width.
void resize_line(line_editor& editor, int columns);

// Erases the line from the screen, leaving the cursor where its first character stood.
std::string hide_line(line_editor& editor);

// Draws the line from start_column, the cursor on its place.
std::string show_line(line_editor& editor, int start_column);

// The column where the cursor stands after text is written from column, on a terminal of
// that many columns (wide characters that do not fit wrap whole, a tab goes to the next
// multiple of 8, a line feed goes back to 0).
int column_after(const character_set& set, int column, std::string_view text, int columns);

// The memory a line of history holds: its glyphs, the bytes each keeps outside itself, and
// its question.
std::size_t history_bytes(const history_line& kept);

// The line's bytes in the terminal's set.
std::string line_text(const glyph_line& line);
