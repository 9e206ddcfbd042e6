#include "text/text_session.h"

#include <algorithm>
#include <utility>

#include "text/game_text.h"
#include "text/question_hints.h"
#include "text/utf8.h"
#include "text/utf8_characters.h"

namespace {

// A line of the editor's for the game. The editor lets in only characters CP932 has (and '?'
// for those it lacks), so each character is found; the set's bytes are read back by the set.
std::string line_for_game(const character_set& set, std::string_view line) {
    std::string cp932;
    while (!line.empty()) {
        char32_t character = U'?';
        std::size_t length = set.decode(line, character);
        if (length == 0 || length > line.size()) {
            length = 1;
            character = U'?';
        }
        if (!append_cp932(cp932, character)) cp932 += '?';
        line.remove_prefix(length);
    }
    cp932 += '\n';
    return cp932;
}

// Enough of a line to tell the game's questions apart.
constexpr std::size_t longest_question = 256;

void note_question(text_session& session, std::string_view bytes) {
    for (std::size_t end; (end = bytes.find('\n')) != std::string_view::npos; bytes.remove_prefix(end + 1)) {
        session.game_line += bytes.substr(0, std::min(end, longest_question - std::min(session.game_line.size(), longest_question)));
        if (!session.game_line.empty() && session.game_line.back() == '\r') session.game_line.pop_back();
        if (!session.game_line.empty()) session.editor.question = session.game_line;
        session.game_line.clear();
    }
    session.game_line += bytes.substr(0, longest_question - std::min(session.game_line.size(), longest_question));
}

}  // namespace

void show_game_bytes(text_session& session, std::string_view bytes, bool at_end,
                     std::string& utf8) {
    note_question(session, bytes);
    std::string_view waiting = bytes;
    std::string joined;
    if (!session.game_pending.empty()) {
        joined = std::move(session.game_pending) + std::string(bytes);
        waiting = joined;
    }
    session.game_pending = std::string(waiting.substr(show_cp932(waiting, at_end, utf8)));
}

void take_keys(text_session& session, std::string_view keys, std::string& screen,
               std::vector<std::string>& lines, std::string& notices) {
    std::vector<std::string> entered;
    take_keys(session.editor, keys, screen, entered, notices);
    for (const std::string& line : entered) {
        if (line.empty() && !session.hinted && wants_one_character(session.editor.question)) {
            notices += one_character_hint(session.editor.words);
            session.hinted = true;
        }
        lines.push_back(line_for_game(session.editor.set, line));
        if (wants_store_name(session.editor.question)) {
            notices += store_name_hint(lines.back(), session.editor.words);
        }
    }
}

std::string typed_field_text(std::string_view utf8, std::string& notices, dialogue_language words) {
    // Typed into an editor of its own, controls left out first: no byte of the text is a key
    // that edits.
    std::string typed;
    while (!utf8.empty()) {
        const utf8_character next = decode_utf8(utf8);
        const std::size_t length = next.length == 0 ? 1 : next.length;
        const bool control = next.length == 0 || is_control_code(next.code);
        if (!control) typed += utf8.substr(0, length);
        utf8.remove_prefix(length);
    }
    line_editor field;
    field.set = utf8_characters();
    field.words = words;
    std::string screen;
    std::vector<std::string> entered;
    take_keys(field, typed, screen, entered, notices);
    return line_text(field.line);
}

void enter_field_line(text_session& session, std::string_view utf8, std::string& screen,
                      std::vector<std::string>& lines, std::string& notices) {
    std::string unused;
    const std::string line = typed_field_text(utf8, unused, session.editor.words);
    // Bracketed as a paste, so that no character of it is taken as a key.
    take_keys(session, "\x1b[200~" + line + "\x1b[201~\r", screen, lines, notices);
}

void start_new_game(text_session& session, int columns) {
    line_editor& editor = session.editor;
    std::vector<history_line> history = std::move(editor.history);
    const character_set set = editor.set;
    const dialogue_language words = editor.words;
    editor = line_editor{};
    editor.set = set;
    editor.words = words;
    editor.history = std::move(history);
    editor.history_at = editor.history.size();
    editor.columns = columns > 0 ? columns : default_columns;
    session.game_pending.clear();
    session.game_line.clear();
    session.hinted = false;
}
