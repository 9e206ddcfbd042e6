// The page's text module: the text rules and the line editor, compiled to WebAssembly, so the
// page shows and types the game's CP932 exactly as the terminal front end does. One editor
// lives as long as the page (its history outlasts a game); the page calls these functions and
// reads each answer as a packet of records.
//
// A packet: records one after another, each a kind byte, a length (4 bytes, little-endian)
// and that many bytes. Kinds: 'S' text for the terminal (UTF-8), 'L' a line for the game
// (CP932, with its line end), 'N' a notice line (UTF-8), 'E' the input has ended, 'T' text
// (UTF-8) that answers the call, 'F' the call failed.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/cell_width.h"
#include "text/game_text.h"
#include "text/line_editor.h"
#include "text/utf8_characters.h"

namespace {

line_editor editor;
std::string game_pending;  // a lead byte of the game's whose trail has not come
std::string packet;

void add(char kind, std::string_view bytes) {
    packet += kind;
    const auto size = static_cast<std::uint32_t>(bytes.size());
    for (int shift = 0; shift < 32; shift += 8) packet += static_cast<char>(size >> shift & 0xFF);
    packet += bytes;
}

const char* finish() { return packet.data(); }

std::string_view bytes_at(const char* at, int size) {
    return std::string_view(at, static_cast<std::size_t>(size));
}

}  // namespace

extern "C" {

// The packet of the last call, and its size.
EMSCRIPTEN_KEEPALIVE int packet_size() { return static_cast<int>(packet.size()); }

// A new game: an empty line at column 0 of a terminal so wide; the history stays.
EMSCRIPTEN_KEEPALIVE void start_game(int columns) {
    std::vector<glyph_line> history = std::move(editor.history);
    editor = line_editor{};
    editor.set = utf8_characters();
    editor.history = std::move(history);
    editor.history_at = editor.history.size();
    editor.columns = columns > 0 ? columns : 80;
    game_pending.clear();
}

// Keys as the terminal widget sends them (UTF-8).
EMSCRIPTEN_KEEPALIVE const char* take_keys(const char* keys, int size) {
    packet.clear();
    std::string screen, notices;
    std::vector<std::string> entered;
    take_keys(editor, bytes_at(keys, size), screen, entered, notices);
    add('S', screen);
    for (const std::string& line : entered) {
        std::string cp932, more_notices;
        typed_text_to_cp932(line, true, cp932, more_notices);
        notices += more_notices;
        add('L', cp932 + '\n');
    }
    for (std::size_t at = 0; at < notices.size();) {
        const std::size_t end = notices.find('\n', at);
        add('N', std::string_view(notices).substr(at, end - at));
        at = end + 1;
    }
    if (editor.input_ended) add('E', "");
    return finish();
}

EMSCRIPTEN_KEEPALIVE int key_pending() { return key_pending(editor) ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE void drop_pending_key() { drop_pending_key(editor); }

// Takes the line off the screen (its text for the terminal).
EMSCRIPTEN_KEEPALIVE const char* hide_line() {
    packet.clear();
    add('S', hide_line(editor));
    return finish();
}

// Draws the line from the column where the terminal's cursor stands, on a terminal so wide.
EMSCRIPTEN_KEEPALIVE const char* show_line(int start_column, int columns) {
    packet.clear();
    editor.columns = columns > 0 ? columns : 80;
    add('S', show_line(editor, start_column));
    return finish();
}

// The game's bytes as text for the terminal; at_end shows a lead byte left waiting too.
EMSCRIPTEN_KEEPALIVE const char* show_game_bytes(const char* bytes, int size, int at_end) {
    packet.clear();
    const std::string waiting = std::move(game_pending) + std::string(bytes_at(bytes, size));
    std::string shown;
    game_pending = waiting.substr(show_cp932(waiting, at_end != 0, shown));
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

// Text (UTF-8) as CP932: 'T' with the bytes, or 'F' when CP932 lacks a character of it.
EMSCRIPTEN_KEEPALIVE const char* text_as_cp932(const char* text, int size) {
    packet.clear();
    std::string cp932, notices;
    typed_text_to_cp932(bytes_at(text, size), true, cp932, notices);
    if (notices.empty()) {
        add('T', cp932);
    } else {
        add('F', "");
    }
    return finish();
}

// Cells a character takes on the page's terminal.
EMSCRIPTEN_KEEPALIVE int cell_width(int character) {
    return cp932_cell_width(static_cast<char32_t>(character));
}

}  // extern "C"
