// The game's CP932 as text for a screen, and text typed for the game as CP932: the rules the
// terminal front end, the page and the game's messages about file names all show and type by.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/character_sequences.h"
#include "text/languages.h"

// The game's bytes as UTF-8 for the screen. A byte that begins no character shows as U+FFFD
// (after a lead byte whose trail is no character, the next byte is looked at on its own);
// control bytes other than LF and TAB show in caret notation (^[, ^M, ^?), so no store name
// can move the cursor. Gives how many bytes were used: all but a lead byte whose trail has
// not arrived yet, unless at_end.
std::size_t show_cp932(std::string_view bytes, bool at_end, std::string& utf8);

// A CP932 name, whole, as UTF-8; false when a byte of it is no CP932 character.
bool cp932_to_utf8(std::string_view bytes, std::string& utf8);

// A CP932 name for a message line: what is no character, and control bytes, as '?'.
std::string cp932_name_for_message(std::string_view bytes);

// Typed UTF-8 for the game. Combining marks are composed onto their character first (か and
// U+3099 are が); a character CP932 lacks even then is sent as '?', and a notice saying so is
// added to notices; bytes that are no UTF-8 are sent as '?'. Gives how many bytes were used:
// the last character waits while more may still join it, unless at_end.
std::size_t typed_text_to_cp932(std::string_view utf8, bool at_end, std::string& cp932,
                                 std::string& notices);

// The same for text that comes in pieces: sequence carries what a piece left open (an emoji
// whose modifiers may come in the next), so that how the text is split changes nothing. The
// notices are in the words' language.
std::size_t typed_text_to_cp932(std::string_view utf8, bool at_end, std::string& cp932,
                                 std::string& notices, sequence_state& sequence,
                                 dialogue_language words = dialogue_language::both);

// The bytes that end a word the game reads (a store name, a file name): ASCII blanks and line
// ends. No CP932 pair holds one, so bytes can be looked at one by one.
constexpr bool ends_a_word(unsigned char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' ||
           byte == '\r';
}

// A name given whole (an uploaded file's), in CP932 as the game will read it back as one
// word and a player can type: marks composed, each byte that would end the word and each
// control byte made '_' (a full-width space, which ends none, stays). False when CP932 lacks
// a character of it.
bool name_as_one_word(std::string_view utf8, std::string& cp932);

// The character's CP932 bytes appended; false, with nothing added, when CP932 lacks it.
bool append_cp932(std::string& cp932, char32_t character);

// How a character that CP932 lacks was dealt with, for its notice.
enum class missing_character { sent_as_question_mark, not_typed, pasted_as_question_mark };

// The line that tells the player of it (UTF-8, with its line end), in the words' language.
// The character itself is shown only when it draws something: a control or an invisible one
// is named by code alone.
std::string missing_character_notice(char32_t character, missing_character what,
                                     dialogue_language words = dialogue_language::both);
