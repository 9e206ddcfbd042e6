// The line editor: keys decoded byte by byte (control keys, escape sequences, characters of
// the host's set), edits on a line of glyphs, and the drawing of that line on a terminal whose
// lines wrap.
//
// The escape sequences it reads (CSI is ESC [, SS3 is ESC O):
//   CSI D, CSI C, SS3 D, SS3 C      Left, Right          (Ctrl-B, Ctrl-F)
//   CSI H, CSI F, SS3 H, SS3 F      Home, End            (Ctrl-A, Ctrl-E)
//   CSI 1 ~, CSI 7 ~, CSI 4 ~, CSI 8 ~   Home and End as other terminals send them
//   CSI A, CSI B, SS3 A, SS3 B      Up, Down: history    (Ctrl-P, Ctrl-N)
//   CSI 3 ~                         Delete               (Ctrl-D on a line that is not empty)
//   CSI 200 ~ ... CSI 201 ~         a bracketed paste: inside it, only its end is a key, and a
//                                   control string (OSC, DCS, SOS, PM, APC) is dropped whole
// Dropped whole, as no key here: any other CSI or SS3 sequence (with its parameters and a
// modifier, ESC O 2 P), the Linux console's F1 to F5 (ESC [ [ A to E), an X10 mouse report
// (ESC [ M and three bytes), Alt and a key (ESC and one byte). ESC ESC is Escape, then
// another key; an ESC that nothing follows within the host's wait is Escape. Escape itself
// does nothing.
// What it writes (the host turns bracketed paste on and off, CSI ? 2004 h / l):
//   CSI n A                         up n rows (to the line's first row, or the cursor's)
//   CR, then CSI n C                to column n of the row
//   CSI J                           clear from the cursor to the end of the screen
#include "text/line_editor.h"

#include <string>

#include "text/cp932.h"
#include "text/game_text.h"
#include "text/nfc.h"
#include "text/text_rules.h"

namespace {

// A paste beyond the longest line is cut, and the screen shows the cut.
constexpr std::size_t longest_line = longest_line_bytes;
constexpr std::size_t most_history = 200;
// The history's memory, bounded whatever is pasted: a long line costs what its glyphs hold.
// The oldest lines go first; a line too long for the whole bound is not kept.
constexpr std::size_t most_history_bytes = 1 << 20;
constexpr std::size_t longest_escape_sequence = 32;

constexpr char escape = 0x1B;
constexpr char32_t string_terminator = 0x9C;

// A glyph's bytes as the game gets them: one for ASCII and half-width katakana, two for the
// rest of CP932 (the '?' a missing character is sent as is one).
std::size_t game_bytes(const glyph& g) {
    const std::uint16_t code = cp932_code_of(g.code);
    return code != no_cp932_code && code > 0xFF ? 2 : 1;
}

std::size_t byte_count(const glyph_line& line) {
    std::size_t count = 0;
    for (const glyph& g : line) count += game_bytes(g);
    return count;
}

// ---- Edits ----

// The line's byte count is kept as it changes: a long paste costs the length of what it adds.
void set_line(line_editor& e, glyph_line line) {
    e.line = std::move(line);
    e.line_bytes = byte_count(e.line);
}

void insert_glyph(line_editor& e, glyph g) {
    if (e.line_bytes + game_bytes(g) > longest_line) return;
    e.line_bytes += game_bytes(g);
    e.line.insert(e.line.begin() + static_cast<std::ptrdiff_t>(e.cursor), std::move(g));
    ++e.cursor;
}

void erase_glyphs(line_editor& e, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) e.line_bytes -= game_bytes(e.line[i]);
    e.line.erase(e.line.begin() + static_cast<std::ptrdiff_t>(from),
                 e.line.begin() + static_cast<std::ptrdiff_t>(to));
    e.cursor = from;
}

// A glyph of the character in the host's set; false when the set cannot spell it or show it.
bool make_glyph(const line_editor& e, char32_t character, glyph& g) {
    g = glyph{};
    g.code = character;
    g.width = e.set.width(character);
    return g.width > 0 && e.set.encode(character, g.bytes);
}

// A character for the line. One CP932 has goes in as it is; a combining mark joins the
// character before the cursor where CP932 has what they make together. Anything else is
// refused when typed, with a notice, and goes in as '?' when pasted, so the screen shows
// what the game will get.
void insert_character(line_editor& e, char32_t character, std::string& notices) {
    if (e.line_bytes >= longest_line) return;  // the rest of a long paste, cut as it comes
    glyph g;
    const bool cp932_has = cp932_code_of(character) != no_cp932_code && make_glyph(e, character, g);
    if (!cp932_has && e.cursor > 0 && e.sequence.joining == missing_join::none) {
        glyph& before = e.line[e.cursor - 1];
        const char32_t joined = compose(before.code, character);
        if (joined != 0 && cp932_code_of(joined) != no_cp932_code && make_glyph(e, joined, g)) {
            e.line_bytes += game_bytes(g);
            e.line_bytes -= game_bytes(before);
            before = std::move(g);
            e.sequence.last_kept = joined;
            return;
        }
    }
    const missing_character what =
        e.pasting ? missing_character::pasted_as_question_mark : missing_character::not_typed;
    switch (next_character_fate(e.sequence, character, cp932_has)) {
        case character_fate::kept: insert_glyph(e, std::move(g)); return;
        case character_fate::dropped: return;
        case character_fate::makes_keycap_missing:
            // The keycap's digit, just put in, goes: the keycap is what was typed.
            if (e.cursor > 0) erase_glyphs(e, e.cursor - 1, e.cursor);
            break;
        case character_fate::missing: break;
    }
    notices += missing_character_notice(character, what, e.words);
    if (e.pasting && make_glyph(e, U'?', g)) insert_glyph(e, std::move(g));
}

bool is_blank(const glyph& g) { return g.bytes == " " || g.bytes == "\t"; }

// Ctrl-W: the blanks before the cursor, then the word before them. A word ends at a
// half-width blank only, as the game reads words.
void erase_word_before(line_editor& e) {
    std::size_t from = e.cursor;
    while (from > 0 && is_blank(e.line[from - 1])) --from;
    while (from > 0 && !is_blank(e.line[from - 1])) --from;
    erase_glyphs(e, from, e.cursor);
}

void recall(line_editor& e, std::size_t at) {
    if (e.history_at == e.history.size()) e.draft = e.line;
    e.history_at = at;
    set_line(e, at == e.history.size() ? e.draft : e.history[at].line);
    e.cursor = e.line.size();
}

// The answer to the question now asked before (or after) the one shown; the draft past the
// newest.
void recall_older(line_editor& e) {
    for (std::size_t at = e.history_at; at > 0; --at) {
        if (e.history[at - 1].question == e.question) return recall(e, at - 1);
    }
}

void recall_newer(line_editor& e) {
    for (std::size_t at = e.history_at + 1; at < e.history.size(); ++at) {
        if (e.history[at].question == e.question) return recall(e, at);
    }
    if (e.history_at < e.history.size()) recall(e, e.history.size());
}

// The newest answer to the question now asked, if any.
const history_line* last_answer(const line_editor& e) {
    for (auto kept = e.history.rbegin(); kept != e.history.rend(); ++kept) {
        if (kept->question == e.question) return &*kept;
    }
    return nullptr;
}

// ---- Drawing ----

struct place {
    int row = 0;
    int column = 0;
};

// Where the cursor stands after the first count glyphs, drawn from the start column. A wide
// character that does not fit on a row goes whole to the next, as terminals draw it; a row
// filled to its last column moves the cursor to the start of the next.
place place_after(const line_editor& e, std::size_t count) {
    place at{0, e.start_column};
    for (std::size_t i = 0; i < count; ++i) {
        const int width = e.line[i].width;
        if (at.column + width > e.columns) at = {at.row + 1, 0};
        at.column += width;
    }
    if (at.column >= e.columns) at = {at.row + 1, 0};
    return at;
}

void move_up(std::string& screen, int rows) {
    if (rows > 0) screen += "\x1b[" + std::to_string(rows) + "A";
}

void move_to_column(std::string& screen, int column) {
    screen += '\r';
    if (column > 0) screen += "\x1b[" + std::to_string(column) + "C";
}

std::string redraw(line_editor& e) {
    const int start = e.start_column;
    std::string screen = hide_line(e);  // first: drawing it again starts where it stood
    screen += show_line(e, start);
    return screen;
}

// Enter: the line stays on the screen as it was sent, and the next is drawn below it.
void keep_in_history(line_editor& e, history_line kept) {
    const std::size_t cost = history_bytes(kept);
    if (cost > most_history_bytes) return;
    while (!e.history.empty() &&
           (e.history.size() == most_history || e.history_bytes + cost > most_history_bytes)) {
        e.history_bytes -= history_bytes(e.history.front());
        e.history.erase(e.history.begin());
    }
    e.history.push_back(std::move(kept));
    e.history_bytes += cost;
}

void enter_line(line_editor& e, std::string& screen, std::vector<std::string>& entered) {
    e.cursor = e.line.size();
    screen += redraw(e);
    const place end = place_after(e, e.line.size());
    const bool filled_to_the_edge = end.column == 0 && end.row > 0;
    if (!filled_to_the_edge) screen += "\r\n";
    entered.push_back(line_text(e.line));
    const history_line* before = last_answer(e);
    if (!e.line.empty() && (before == nullptr || line_text(before->line) != entered.back())) {
        keep_in_history(e, {e.line, e.question});
    }
    set_line(e, {});
    e.draft.clear();
    e.cursor = 0;
    e.history_at = e.history.size();
    e.shown = false;
    e.start_column = 0;
}

// ---- Keys ----

// The keys of escape sequences: CSI (ESC [ parameters final) and SS3 (ESC O final).
void do_sequence_key(line_editor& e, std::string_view parameters, char final) {
    if (final == '~') {
        if (parameters == "200") e.pasting = true;
        if (parameters == "201") e.pasting = false;
        if (parameters == "3" && e.cursor < e.line.size()) erase_glyphs(e, e.cursor, e.cursor + 1);
        if (parameters == "1" || parameters == "7") e.cursor = 0;
        if (parameters == "4" || parameters == "8") e.cursor = e.line.size();
        return;
    }
    if (final == 'D' && e.cursor > 0) --e.cursor;
    if (final == 'C' && e.cursor < e.line.size()) ++e.cursor;
    if (final == 'H') e.cursor = 0;
    if (final == 'F') e.cursor = e.line.size();
    if (final == 'A') recall_older(e);
    if (final == 'B') recall_newer(e);
}

// A control byte outside a paste.
void do_control_key(line_editor& e, char key, std::string& screen,
                    std::vector<std::string>& entered) {
    switch (key) {
        case '\r':
        case '\n':
            enter_line(e, screen, entered);
            break;
        case 0x7F:  // Backspace
        case 0x08:  // Ctrl-H
            if (e.cursor > 0) erase_glyphs(e, e.cursor - 1, e.cursor);
            break;
        case 0x04:  // Ctrl-D: the end of input on an empty line
            if (e.line.empty()) {
                e.input_ended = true;
            } else if (e.cursor < e.line.size()) {
                erase_glyphs(e, e.cursor, e.cursor + 1);
            }
            break;
        case 0x15: erase_glyphs(e, 0, e.cursor); break;                    // Ctrl-U
        case 0x0B: erase_glyphs(e, e.cursor, e.line.size()); break;        // Ctrl-K
        case 0x17: erase_word_before(e); break;                            // Ctrl-W
        case 0x01: e.cursor = 0; break;                                    // Ctrl-A
        case 0x05: e.cursor = e.line.size(); break;                        // Ctrl-E
        case 0x02: do_sequence_key(e, "", 'D'); break;                     // Ctrl-B
        case 0x06: do_sequence_key(e, "", 'C'); break;                     // Ctrl-F
        case 0x10: do_sequence_key(e, "", 'A'); break;                     // Ctrl-P
        case 0x0E: do_sequence_key(e, "", 'B'); break;                     // Ctrl-N
        default: break;  // any other control key does nothing
    }
}

bool is_final(char byte) { return byte >= 0x40 && byte <= 0x7E; }

// An X10 mouse report: ESC [ M and three bytes of button, column and row, each 32 or more.
// Its length, 0 while it is not yet whole; a control byte among the three ends it early.
std::size_t mouse_report_length(std::string_view bytes) {
    for (std::size_t at = 3; at < 6; ++at) {
        if (at == bytes.size()) return 0;
        if (static_cast<unsigned char>(bytes[at]) < 0x20) return at;
    }
    return 6;
}

// How many bytes the escape sequence at the start of bytes takes: 0 when more are needed.
// The parameters and final byte of a whole CSI or SS3 sequence are given back; final stays 0
// for one that means no key here (Alt and a key, a malformed one): it is dropped whole. A
// byte that cannot continue a sequence (an ESC, a control) ends it there and is read anew,
// so the end of a paste is seen wherever it stands.
std::size_t escape_sequence_length(std::string_view bytes, std::string_view& parameters,
                                   char& final, bool& too_long) {
    if (bytes.size() < 2) return 0;
    if (bytes[1] == escape) return 1;            // Escape alone, then another key
    if (bytes[1] != '[' && bytes[1] != 'O') return 2;  // Alt and a key: nothing here
    if (bytes.size() < 3) return 0;
    // The Linux console's F1 to F5 (ESC [ [ A to E) and an X10 mouse report, which another
    // program may have left on: no keys here, dropped whole.
    if (bytes[1] == '[' && bytes[2] == '[') {
        if (bytes.size() < 4) return 0;
        return is_final(bytes[3]) ? 4 : 3;
    }
    if (bytes[1] == '[' && bytes[2] == 'M') return mouse_report_length(bytes);
    // SS3 may carry a modifier before its final byte (ESC O 2 P, Shift-F1 on some terminals).
    for (std::size_t at = 2; at < bytes.size(); ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (is_final(bytes[at])) {
            parameters = bytes.substr(2, at - 2);
            final = static_cast<char>(byte);
            return at + 1;
        }
        if (byte < 0x20 || byte > 0x3F) return at;  // malformed: dropped up to here
        if (at + 1 >= longest_escape_sequence) {
            too_long = true;  // the rest is dropped as it comes, never kept
            return at + 1;
        }
    }
    return 0;
}

// The character at the start of bytes in the host's set: its length, 0 when more bytes are
// needed; bytes that start no character are dropped.
std::size_t take_character(line_editor& e, std::string_view bytes, std::string& notices) {
    char32_t character = 0;
    const std::size_t length = e.set.decode(bytes, character);
    if (length == 0) return 0;
    if (length == static_cast<std::size_t>(-1)) return 1;
    insert_character(e, character, notices);
    return length;
}

bool is_control(char byte) { return is_control_code(static_cast<unsigned char>(byte)); }

// A pasted control string (OSC, DCS, SOS, PM, APC: ESC ], P, X, ^, _) is dropped whole: none
// of it is text the player meant. It ends at BEL or ST (ESC \); CAN and SUB cancel it; any
// other ESC ends it and is read anew, so the end of the paste is seen wherever it stands.
bool starts_control_string(char byte) {
    return byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_';
}

std::size_t take_one_key(line_editor& e, std::string_view bytes, std::string& screen,
                         std::vector<std::string>& entered, std::string& notices);

std::size_t take_string_byte(line_editor& e, std::string_view bytes, std::string& screen,
                             std::vector<std::string>& entered, std::string& notices) {
    if (bytes[0] == escape) {
        if (bytes.size() < 2) return 0;
        e.dropping_string = false;
        return bytes[1] == '\\' ? 2 : take_one_key(e, bytes, screen, entered, notices);
    }
    if (bytes[0] == 0x07 || bytes[0] == 0x18 || bytes[0] == 0x1A) e.dropping_string = false;
    // The string terminator as one character of the host's set (U+009C) ends it too.
    char32_t character = 0;
    const std::size_t length = e.set.decode(bytes, character);
    if (length == 0) return 0;
    if (length == static_cast<std::size_t>(-1)) return 1;
    if (character == string_terminator) e.dropping_string = false;
    return length;
}

// One key or character from the start of bytes; gives the bytes used, 0 when it is not yet
// whole.
std::size_t take_one_key(line_editor& e, std::string_view bytes, std::string& screen,
                         std::vector<std::string>& entered, std::string& notices) {
    if (e.dropping_string) return take_string_byte(e, bytes, screen, entered, notices);
    if (e.dropping_sequence) {
        // The rest of an overlong sequence: its parameters, then its final byte.
        const auto byte = static_cast<unsigned char>(bytes[0]);
        if (byte >= 0x20 && byte <= 0x3F) return 1;
        e.dropping_sequence = false;
        return byte >= 0x40 && byte <= 0x7E ? 1 : take_one_key(e, bytes, screen, entered, notices);
    }
    if (bytes[0] != '\r' && bytes[0] != '\n') e.after_cr = false;
    if (bytes[0] == escape || is_control(bytes[0])) e.sequence = {};
    if (bytes[0] == escape && e.pasting && bytes.size() >= 2 && starts_control_string(bytes[1])) {
        e.dropping_string = true;
        return 2;
    }
    if (bytes[0] == escape) {
        std::string_view parameters;
        char final = 0;
        const std::size_t length =
            escape_sequence_length(bytes, parameters, final, e.dropping_sequence);
        // Inside a paste only its end counts: the rest of a pasted sequence is dropped.
        const bool paste_end = final == '~' && parameters == "201";
        if (final != 0 && (!e.pasting || paste_end)) do_sequence_key(e, parameters, final);
        return length;
    }
    if (!is_control(bytes[0])) return take_character(e, bytes, notices);
    // CR LF, as pasted from some files, is one line end, even when the two come apart.
    const bool second_half_of_cr_lf = e.after_cr && bytes[0] == '\n';
    e.after_cr = bytes[0] == '\r';
    if (second_half_of_cr_lf) return 1;
    // Pasted text is text: its line ends send its lines, other control bytes are dropped.
    if (!e.pasting || bytes[0] == '\r' || bytes[0] == '\n') {
        do_control_key(e, bytes[0], screen, entered);
    }
    return 1;
}

}  // namespace

void take_keys(line_editor& e, std::string_view bytes, std::string& screen,
               std::vector<std::string>& entered, std::string& notices) {
    const std::string waiting = std::move(e.pending) + std::string(bytes);
    e.pending.clear();
    std::string_view left = waiting;
    // The line as last drawn: it is drawn again only when a key changed it.
    std::string drawn = line_text(e.line);
    std::size_t drawn_cursor = e.cursor;
    while (!left.empty() && !e.input_ended) {
        const std::size_t entered_before = entered.size();
        const std::size_t used = take_one_key(e, left, screen, entered, notices);
        if (used == 0) {
            e.pending = std::string(left);
            break;
        }
        if (entered.size() != entered_before) {
            drawn.clear();  // Enter left the new, empty line where the cursor is
            drawn_cursor = 0;
        }
        left.remove_prefix(used);
    }
    if (!e.input_ended && (e.cursor != drawn_cursor || line_text(e.line) != drawn)) {
        screen += redraw(e);
    }
}

bool key_pending(const line_editor& editor) { return !editor.pending.empty(); }

void drop_pending_key(line_editor& editor) {
    // Escape alone, or the start of a sequence that never ended: nothing to do.
    editor.pending.clear();
}

void resize_line(line_editor& e, int columns) {
    e.columns = columns > 0 ? columns : default_columns;
    e.start_column %= e.columns;
    // Terminals wrap a line that was already shown anew for the new width.
    if (e.shown) e.cursor_row = place_after(e, e.cursor).row;
}

std::string hide_line(line_editor& e) {
    std::string screen;
    if (!e.shown) return screen;
    move_up(screen, e.cursor_row);
    move_to_column(screen, e.start_column);
    screen += "\x1b[J";  // clears from there to the end of the screen
    e.shown = false;
    e.cursor_row = 0;
    return screen;
}

std::string show_line(line_editor& e, int start_column) {
    std::string screen;
    e.start_column = e.columns > 0 ? start_column % e.columns : 0;
    e.shown = true;
    e.cursor_row = 0;
    if (e.line.empty()) return screen;
    screen += line_text(e.line);
    place end = place_after(e, e.line.size());
    // A row filled to its last column leaves the terminal's cursor there, waiting to wrap:
    // a line end takes it to the next row, where the count has it.
    if (end.column == 0 && end.row > 0) screen += "\r\n";
    const place cursor = place_after(e, e.cursor);
    if (cursor.row != end.row || cursor.column != end.column) {
        move_up(screen, end.row - cursor.row);
        move_to_column(screen, cursor.column);
    }
    e.cursor_row = cursor.row;
    return screen;
}

int column_after(const character_set& set, int column, std::string_view text, int columns) {
    while (!text.empty()) {
        char32_t character = 0;
        std::size_t length = set.decode(text, character);
        if (length == static_cast<std::size_t>(-1) || length == 0) {
            length = 1;
            character = U'?';
        }
        text.remove_prefix(length);
        if (character == U'\n') {
            column = 0;
            continue;
        }
        const int width = character == U'\t' ? 8 - column % 8 : set.width(character);
        if (width <= 0) continue;
        if (column + width > columns && column > 0) column = 0;
        column += width;
        if (column >= columns) column = 0;
    }
    return column;
}

std::string line_text(const glyph_line& line) {
    std::string text;
    for (const glyph& g : line) text += g.bytes;
    return text;
}

std::size_t history_bytes(const history_line& kept) {
    std::size_t bytes = kept.question.size();
    for (const glyph& g : kept.line) bytes += sizeof g + g.bytes.size();
    return bytes;
}
