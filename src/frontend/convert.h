// Conversion between the game's CP932 and the terminal's character set, piece by piece as the
// bytes arrive: a character split across two reads comes out whole, and how the bytes were
// split never changes the result. CP932 is read and written by the text rules' tables; a
// terminal that is not UTF-8 is reached from UTF-8 through the C library's iconv.
#pragma once

#include <iconv.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "text/dialogue_language.h"
#include "text/text_session.h"

struct converters {
    iconv_t utf8_to_terminal;   // none when the terminal speaks UTF-8
    iconv_t terminal_to_utf8;   // none when the terminal speaks UTF-8
    std::string typed_pending;  // the first bytes of a typed character not yet complete
    std::string utf8_pending;   // typed UTF-8 that waits: a character not yet whole, or one
                                // that a combining mark may still join
    sequence_state typed_sequence;  // what the typed text left open (an emoji's modifiers)
    dialogue_translation* dialogue = nullptr;  // the language the game's dialogue is shown in
    dialogue_language words = dialogue_language::both;  // the language of its notices and hints
};

// Opens the converters for a terminal set as usable_character_set names it ("UTF-8",
// "EUC-JP"...); false when the C library cannot convert between it and UTF-8.
bool open_converters(const char* terminal_set, converters& c);
void close_converters(converters& c);

// The game's CP932 for the terminal, shown by the session's rules (U+FFFD for a byte that
// begins no character, caret notation for control bytes other than LF and TAB); what the
// terminal's set lacks shows as '?'. With at_end, a lead byte left waiting is shown too.
void show_game_bytes(const converters& c, text_session& session, std::string_view bytes,
                     bool at_end, std::string& shown);

// The game's dialogue for the terminal as show_game_bytes shows it, in the language chosen
// (c.dialogue; Japanese without one). Only the game's own output: a name alone is shown by
// show_game_bytes.
void show_game_dialogue(const converters& c, text_session& session, std::string_view bytes, bool at_end,
                        std::string& shown);

// Text of the front end's own (UTF-8) for the terminal: as it is, or in the terminal's set,
// with '?' for what that set lacks.
void show_front_end_text(const converters& c, std::string_view utf8, std::string& out);

// Text of the front end's own written to a stream in the terminal's set: 0, or 1 when it
// could not be written whole.
int write_text(const converters& c, std::string_view utf8, std::FILE* stream);

// What the player typed on a terminal the front end does not edit on, for the game in CP932, by the text rules: combining marks composed,
// '?' for undecodable bytes and for characters that CP932 lacks, and for each of the latter
// one line naming it added to notices.
void send_typed_bytes(converters& c, std::string_view bytes, bool at_end, std::string& sent,
                      std::string& notices);
