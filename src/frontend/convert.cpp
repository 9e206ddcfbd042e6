// The two directions of conversion: the text rules between CP932 and UTF-8, and iconv between
// UTF-8 and a terminal of another set.
#include "frontend/convert.h"

#include "platform/posix/iconv_text.h"
#include "text/game_text.h"

namespace {

const iconv_t none = reinterpret_cast<iconv_t>(-1);

}  // namespace

void show_front_end_text(const converters& c, std::string_view utf8, std::string& out) {
    if (c.utf8_to_terminal == none) {
        out += utf8;
    } else {
        convert_or_question_mark(c.utf8_to_terminal, utf8, true, true, out);
    }
}

bool open_converters(const char* terminal_set, converters& c) {
    const bool terminal_is_utf8 = std::string_view(terminal_set) == "UTF-8";
    c.utf8_to_terminal = terminal_is_utf8 ? none : iconv_open(terminal_set, "UTF-8");
    c.terminal_to_utf8 = terminal_is_utf8 ? none : iconv_open("UTF-8", terminal_set);
    const bool opened =
        terminal_is_utf8 || (c.utf8_to_terminal != none && c.terminal_to_utf8 != none);
    if (!opened) close_converters(c);
    return opened;
}

void close_converters(converters& c) {
    for (iconv_t* converter : {&c.utf8_to_terminal, &c.terminal_to_utf8}) {
        if (*converter != none) iconv_close(*converter);
        *converter = none;
    }
}

void show_game_bytes(const converters& c, text_session& session, std::string_view bytes,
                     bool at_end, std::string& shown) {
    if (c.utf8_to_terminal == none) {
        show_game_bytes(session, bytes, at_end, shown);
        return;
    }
    std::string utf8;
    show_game_bytes(session, bytes, at_end, utf8);
    show_front_end_text(c, utf8, shown);
}

void show_game_dialogue(const converters& c, text_session& session, std::string_view bytes, bool at_end,
                        std::string& shown) {
    if (c.dialogue == nullptr || c.dialogue->language == dialogue_language::japanese) {
        show_game_bytes(c, session, bytes, at_end, shown);
        return;
    }
    std::string utf8;
    show_game_dialogue(session, *c.dialogue, bytes, at_end, utf8);
    show_front_end_text(c, utf8, shown);
}

void send_typed_bytes(converters& c, std::string_view bytes, bool at_end, std::string& sent,
                      std::string& notices) {
    // A character of another set comes out of its converter as whole UTF-8; in UTF-8, the
    // start of a character waits for its rest, and a character waits while a combining mark
    // may still join it.
    std::string utf8 = std::move(c.utf8_pending);
    c.utf8_pending.clear();
    if (c.terminal_to_utf8 == none) {
        utf8 += bytes;
    } else {
        const std::string typed = std::move(c.typed_pending) + std::string(bytes);
        c.typed_pending = typed.substr(
            convert_or_question_mark(c.terminal_to_utf8, typed, false, at_end, utf8));
    }
    std::string notes;
    c.utf8_pending = utf8.substr(typed_text_to_cp932(utf8, at_end, sent, notes, c.typed_sequence, c.words));
    show_front_end_text(c, notes, notices);
}

int write_text(const converters& c, std::string_view utf8, std::FILE* stream) {
    std::string text;
    show_front_end_text(c, utf8, text);
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() ? 0 : 1;
}
