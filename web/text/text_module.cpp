// The page's text module: the text session of the terminal front end (text/text_session.h),
// compiled to WebAssembly, so the page shows and types the game's CP932 exactly as the front
// end does. This file only exports it: one session lives as long as the page (its history
// outlasts a game); the page calls these functions and reads each answer as a packet of
// records.
//
// A packet: records one after another, each a kind byte, a length (4 bytes, little-endian)
// and that many bytes. Kinds: 'S' text for the terminal (UTF-8), 'L' a line for the game
// (CP932, with its line end), 'N' a notice line (UTF-8), 'E' the input has ended, 'T' text
// (UTF-8, or CP932 where said) that answers the call, 'F' the call failed.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "journal/journal_format.h"
#include "packet.h"
#include "savegame/save_lines.h"
#include "text/cell_width.h"
#include "text/game_text.h"
#include "text/question_hints.h"
#include "text/line_editor.h"
#include "text/replay_pace.h"
#include "text/text_rules.h"
#include "text/text_session.h"
#include "text/utf8_characters.h"

namespace {

text_session session = [] {
    text_session made;
    made.editor.set = utf8_characters();
    return made;
}();
line_editor& editor = session.editor;
std::string packet;

// A recorded game being watched: its dialogue, how much of it is shown, and the pace.
std::string watched;
std::size_t watched_at = 0;
replay_pace pace;

void add(char kind, std::string_view bytes) { add_record(packet, kind, bytes); }

// Each notice line a record of its own, without its line end.
void add_notices(std::string_view notices) {
    for (std::size_t at = 0; at < notices.size();) {
        const std::size_t end = notices.find('\n', at);
        add('N', notices.substr(at, end - at));
        at = end + 1;
    }
}

const char* finish() { return packet.data(); }

// What typing gave, as records: the screen, the lines for the game, the notices, the end.
using typing = void (*)(text_session&, std::string_view, std::string&, std::vector<std::string>&,
                        std::string&);

const char* typed(typing type, std::string_view keys) {
    packet.clear();
    std::string screen, notices;
    std::vector<std::string> lines;
    type(session, keys, screen, lines, notices);
    add('S', screen);
    for (const std::string& line : lines) add('L', line);
    add_notices(notices);
    if (editor.input_ended) add('E', "");
    return finish();
}

}  // namespace

extern "C" {

// The packet of the last call, and its size.
EMSCRIPTEN_KEEPALIVE int packet_size() { return static_cast<int>(packet.size()); }

// A new game: an empty line at column 0 of a terminal so wide; the history stays.
EMSCRIPTEN_KEEPALIVE void start_game(int columns) { start_new_game(session, columns); }

// The language of the notices and hints, as the player chose: 0 Japanese, 1 English, 2 both.
EMSCRIPTEN_KEEPALIVE void choose_words(int language) {
    editor.words = language == 0 ? dialogue_language::japanese
                 : language == 1 ? dialogue_language::english : dialogue_language::both;
}

// Keys as the terminal widget sends them (UTF-8).
EMSCRIPTEN_KEEPALIVE const char* take_keys(const char* keys, int size) {
    return typed(take_keys, bytes_at(keys, size));
}

EMSCRIPTEN_KEEPALIVE int key_pending() { return key_pending(editor) ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE void drop_pending_key() { drop_pending_key(editor); }

// A line from a native text field, as if typed and then Enter: the same records as take_keys.
EMSCRIPTEN_KEEPALIVE const char* enter_field_line(const char* text, int size) {
    return typed(enter_field_line, bytes_at(text, size));
}

// Whether the game's question now is a pause for one character, which the page offers a way on
// from.
EMSCRIPTEN_KEEPALIVE int question_wants_one_character() {
    return wants_one_character(session.editor.question) ? 1 : 0;
}

// Whether the game's question now asks for the store's name.
EMSCRIPTEN_KEEPALIVE int question_wants_store_name() {
    return wants_store_name(session.editor.question) ? 1 : 0;
}

// Whether the game's question now asks for a file's name, to save or to load.
EMSCRIPTEN_KEEPALIVE int question_wants_file_name() {
    return wants_file_name(session.editor.question) ? 1 : 0;
}

// Whether a journal's last record says its game is finished (the page resumes only a game
// that is not).
EMSCRIPTEN_KEEPALIVE int journal_finished(const char* bytes, int size) {
    return journal_is_finished(bytes_at(bytes, size)) ? 1 : 0;
}

// Whether a journal is a game of the day's (the page offers to send one to a board).
EMSCRIPTEN_KEEPALIVE int journal_daily(const char* bytes, int size) {
    return journal_is_daily(bytes_at(bytes, size)) ? 1 : 0;
}

// The largest journal a game plays again.
EMSCRIPTEN_KEEPALIVE int longest_journal() { return static_cast<int>(longest_journal_bytes); }
EMSCRIPTEN_KEEPALIVE int longest_link_journal() { return static_cast<int>(longest_link_journal_bytes); }

// The journal as small as it goes into a link ('T').
EMSCRIPTEN_KEEPALIVE const char* journal_for_link(const char* bytes, int size) {
    packet.clear();
    add('T', journal_without_months(bytes_at(bytes, size)));
    return finish();
}

// Whose game a journal of status reports is (the reports a watched replay showed): the store's
// name in its last one, as the game shows a name ('T'); none without a report.
EMSCRIPTEN_KEEPALIVE const char* store_name_of_reports(const char* bytes, int size) {
    packet.clear();
    std::vector<month_numbers> reports;
    if (read_months(bytes_at(bytes, size), reports) && !reports.empty()) {
        add('T', cp932_name_for_message(reports.back().store_name));
    }
    return finish();
}

// The lines its player typed, of a journal's input, as typed_line_at reads them: for each, how
// much of the input the game has taken once it has taken the line, in decimal ('O'), and the
// line as the game shows text ('T'). A resumed game shows them between its questions again.
EMSCRIPTEN_KEEPALIVE const char* journal_input_lines(const char* bytes, int size) {
    packet.clear();
    journal_contents journal;
    std::string problem;
    if (read_journal(bytes_at(bytes, size), journal, problem)) {
        for (std::size_t at = 0; at < journal.input.size();) {
            const typed_line typed = typed_line_at(journal.input, at);
            add('O', std::to_string(typed.taken));
            add('T', cp932_name_for_message(typed.line));
            at = typed.next;
        }
    }
    return finish();
}

// The journal played on from where a watch was stopped: its records up to the first input_bytes
// of its input ('T'); the game goes on from there asking the player.
EMSCRIPTEN_KEEPALIVE const char* journal_cut_at_input(const char* bytes, int size, double input_bytes) {
    packet.clear();
    add('T', journal_with_input_cut(bytes_at(bytes, size), static_cast<std::size_t>(input_bytes)));
    return finish();
}

// A recorded game's dialogue, as the page shows it (UTF-8), watched at the replay's pace:
// the page starts it, passes the player's keys, and takes it a piece at a time.
EMSCRIPTEN_KEEPALIVE const char* start_watching(const char* text, int size) {
    watched.assign(text, static_cast<std::size_t>(size));
    watched_at = 0;
    pace = {};
    packet.clear();
    return finish();
}

EMSCRIPTEN_KEEPALIVE void watching_key(int key) { take_replay_key(pace, static_cast<char>(key)); }

// Milliseconds until the next piece: -1 while paused, 0 when the rest is shown at once (or
// the player stopped it).
EMSCRIPTEN_KEEPALIVE int watching_wait() {
    return pace.stopped || pace.at_once ? 0 : pace.paused ? -1 : pace.step_ms;
}

// Whether the player stopped the watch before all of it was shown.
EMSCRIPTEN_KEEPALIVE int watching_stopped() { return pace.stopped && watched_at < watched.size() ? 1 : 0; }

// The next piece ('T'); none once it is all shown or the player stopped it.
EMSCRIPTEN_KEEPALIVE const char* next_watched_piece() {
    packet.clear();
    if (!pace.stopped && watched_at < watched.size()) {
        const std::size_t size = next_replay_piece(std::string_view(watched).substr(watched_at), pace);
        add('T', std::string_view(watched).substr(watched_at, size));
        watched_at += size;
    }
    return finish();
}

// How long to wait for the rest of an escape sequence before dropping it.
EMSCRIPTEN_KEEPALIVE int escape_wait() { return escape_wait_ms; }

// Takes the line off the screen (its text for the terminal).
EMSCRIPTEN_KEEPALIVE const char* hide_line() {
    packet.clear();
    add('S', hide_line(editor));
    return finish();
}

// Draws the line from the column where the terminal's cursor stands, on a terminal so wide.
EMSCRIPTEN_KEEPALIVE const char* show_line(int start_column, int columns) {
    packet.clear();
    editor.columns = columns > 0 ? columns : default_columns;
    add('S', show_line(editor, start_column));
    return finish();
}

// The game's bytes as text for the terminal; at_end shows a lead byte left waiting too.
EMSCRIPTEN_KEEPALIVE const char* show_game_bytes(const char* bytes, int size, int at_end) {
    packet.clear();
    std::string shown;
    show_game_bytes(session, bytes_at(bytes, size), at_end != 0, shown);
    add('T', shown);
    return finish();
}

// A CP932 name as text, whole ('F' when a byte of it is no CP932 character).
EMSCRIPTEN_KEEPALIVE const char* name_as_text(const char* bytes, int size) {
    packet.clear();
    std::string text;
    if (cp932_to_utf8(bytes_at(bytes, size), text)) {
        add('T', text);
    } else {
        add('F', "");
    }
    return finish();
}

// A CP932 name for a message: what is no character, and controls, as '?'.
EMSCRIPTEN_KEEPALIVE const char* name_for_message(const char* bytes, int size) {
    packet.clear();
    add('T', cp932_name_for_message(bytes_at(bytes, size)));
    return finish();
}

// An uploaded file's name (UTF-8) as the game will read it back as one word: 'T' with its
// CP932 bytes, or 'F' when CP932 lacks a character of it.
EMSCRIPTEN_KEEPALIVE const char* name_as_one_word(const char* text, int size) {
    packet.clear();
    std::string cp932;
    if (name_as_one_word(bytes_at(text, size), cp932)) {
        add('T', cp932);
    } else {
        add('F', "");
    }
    return finish();
}

// Whether an uploaded file holds a save's ten lines: 'T' with why not, empty when it does.
EMSCRIPTEN_KEEPALIVE const char* save_problem(const char* bytes, int size) {
    packet.clear();
    std::string reason;
    holds_save_lines(bytes_at(bytes, size), reason);
    add('T', reason);
    return finish();
}

// What a native text field (a phone's, where an input method composes) may hold: what the
// line editor lets in when the same text is typed ('T'), and a notice ('N') for each character
// left out.
EMSCRIPTEN_KEEPALIVE const char* field_text(const char* text, int size) {
    packet.clear();
    std::string notices;
    add('T', typed_field_text(bytes_at(text, size), notices, editor.words));
    add_notices(notices);
    return finish();
}

// Cells a character takes on the page's terminal.
EMSCRIPTEN_KEEPALIVE int cell_width(int character) {
    return cp932_cell_width(static_cast<char32_t>(character));
}

}  // extern "C"
