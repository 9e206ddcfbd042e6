#include "text/game_text.h"

#include <algorithm>
#include <vector>

#include "text/cell_width.h"
#include "text/character_sequences.h"
#include "text/cp932.h"
#include "text/nfc.h"
#include "text/text_rules.h"
#include "text/utf8.h"

namespace {

constexpr char32_t replacement = 0xFFFD;

// One character from the start of CP932 bytes: its code (0 when the first byte begins no
// character, which is then taken alone) and how many bytes it takes; 0 bytes when a lead
// byte's trail has not arrived.
struct cp932_step {
    char32_t character;
    std::size_t length;
};

cp932_step next_cp932(std::string_view bytes, bool at_end) {
    const auto byte = static_cast<unsigned char>(bytes[0]);
    if (byte < 0x80) return {byte, 1};
    if (!is_cp932_lead_byte(byte)) return {cp932_character_of(byte), 1};
    if (bytes.size() < 2) return {0, at_end ? 1u : 0u};
    const auto trail = static_cast<unsigned char>(bytes[1]);
    const char32_t pair = is_cp932_trail_byte(trail)
                              ? cp932_character_of(static_cast<std::uint16_t>(byte << 8 | trail))
                              : 0;
    return pair != 0 ? cp932_step{pair, 2} : cp932_step{0, 1};
}

bool is_control(char32_t character) { return is_control_code(character); }

}  // namespace

// A byte that shows as itself: printable ASCII, a line end or a tab.
constexpr bool shows_as_itself(char byte) {
    return (byte >= 0x20 && byte < 0x7F) || byte == '\n' || byte == '\t';
}

std::size_t show_cp932(std::string_view bytes, bool at_end, std::string& utf8) {
    utf8.reserve(utf8.size() + bytes.size() + bytes.size() / 2);  // a pair of bytes is 3 in UTF-8
    std::size_t at = 0;
    while (at < bytes.size()) {
        // The rules, the numbers and the line ends go as they are, a run at a time.
        const std::size_t run_start = at;
        while (at < bytes.size() && shows_as_itself(bytes[at])) ++at;
        utf8.append(bytes.data() + run_start, at - run_start);
        if (at == bytes.size()) break;
        const cp932_step step = next_cp932(bytes.substr(at), at_end);
        if (step.length == 0) break;
        const char32_t c = step.character;
        if (c == 0 && bytes[at] != '\0') {
            append_utf8(utf8, replacement);
        } else if (is_control(c) && c != '\n' && c != '\t') {
            utf8 += '^';
            utf8 += static_cast<char>(c ^ 0x40);  // ESC is ^[, CR ^M, DEL ^?, NUL ^@
        } else {
            append_utf8(utf8, c);
        }
        at += step.length;
    }
    return at;
}

bool cp932_to_utf8(std::string_view bytes, std::string& utf8) {
    utf8.clear();
    for (std::size_t at = 0; at < bytes.size();) {
        const cp932_step step = next_cp932(bytes.substr(at), true);
        if (step.character == 0 && bytes[at] != '\0') return false;
        append_utf8(utf8, step.character);
        at += step.length;
    }
    return true;
}

std::string cp932_name_for_message(std::string_view bytes) {
    std::string shown;
    for (std::size_t at = 0; at < bytes.size();) {
        const cp932_step step = next_cp932(bytes.substr(at), true);
        const bool shows = step.character != 0 && !is_control(step.character);
        if (shows) {
            append_utf8(shown, step.character);
        } else {
            shown += '?';
        }
        at += step.length;
    }
    return shown;
}

bool append_cp932(std::string& cp932, char32_t character) {
    const std::uint16_t code = cp932_code_of(character);
    if (code == no_cp932_code) return false;
    if (code > 0xFF) cp932 += static_cast<char>(code >> 8);
    cp932 += static_cast<char>(code & 0xFF);
    return true;
}

namespace {

// Bytes that are no UTF-8 stand as this until they are sent as '?', without a notice: they
// name no character. (No character has this code: Unicode ends at U+10FFFF.)
constexpr char32_t undecodable = 0x110000;

// A piece of typed UTF-8 as characters, decoded first so that marks can be composed.
struct decoded_piece {
    std::u32string characters;
    std::vector<std::size_t> starts;  // where each character's bytes begin
    std::size_t end = 0;              // the bytes decoded: a character not yet whole waits
    bool has_marks = false;
};

decoded_piece decode_piece(std::string_view utf8, bool at_end) {
    decoded_piece piece;
    while (piece.end < utf8.size()) {
        const utf8_character next = decode_utf8(utf8.substr(piece.end));
        if (next.incomplete && !at_end) break;
        piece.characters += next.length == 0 ? undecodable : next.code;
        piece.has_marks = piece.has_marks || (next.code >= 0x300 && combining_class(next.code) != 0);
        piece.starts.push_back(piece.end);
        piece.end += next.length == 0 ? 1 : next.length;
    }
    return piece;
}

// How many of the characters are final: what a later piece could still change waits for it.
// That is the last starter, when a mark may join it, with the marks after it, which more
// marks would be sorted with (up to the longest run of marks taken together).
std::size_t final_characters(const std::u32string& characters) {
    std::size_t marks_from = characters.size();
    while (marks_from > 0 && combining_class(characters[marks_from - 1]) != 0) --marks_from;
    const std::size_t trailing_marks = characters.size() - marks_from;
    if (trailing_marks >= longest_mark_run) {
        return characters.size() - trailing_marks % longest_mark_run;
    }
    if (marks_from == 0) return 0;  // marks alone, their character not come yet
    if (trailing_marks > 0 || may_take_a_mark(characters[marks_from - 1])) return marks_from - 1;
    return characters.size();
}

// The characters in CP932, taken by the rule of characters that go together; '?' for what
// it lacks, with a notice naming each character.
void append_characters(const std::u32string& characters, std::string& cp932,
                       std::string& notices, sequence_state& state, dialogue_language words) {
    for (char32_t character : characters) {
        if (character == undecodable) {
            cp932 += '?';
            state = {};
            continue;
        }
        const bool cp932_has = cp932_code_of(character) != no_cp932_code;
        switch (next_character_fate(state, character, cp932_has)) {
            case character_fate::kept: append_cp932(cp932, character); break;
            case character_fate::dropped: break;
            case character_fate::makes_keycap_missing:
                cp932.back() = '?';  // the keycap's digit, #, or * (held till now): one byte
                notices += missing_character_notice(character,
                                                    missing_character::sent_as_question_mark, words);
                break;
            case character_fate::missing:
                cp932 += '?';
                notices += missing_character_notice(character,
                                                    missing_character::sent_as_question_mark, words);
                break;
        }
    }
}

// One piece of typed text for the game; gives the bytes used (see typed_text_to_cp932).
std::size_t piece_to_cp932(std::string_view utf8, bool at_end, std::string& cp932,
                           std::string& notices, sequence_state& sequence, dialogue_language words) {
    decoded_piece piece = decode_piece(utf8, at_end);
    const std::size_t ready =
        at_end ? piece.characters.size()
               : std::min(final_characters(piece.characters),
                          piece.characters.size() - characters_to_hold(piece.characters));
    if (ready < piece.characters.size()) {
        piece.characters.resize(ready);
        piece.end = piece.starts[ready];
    }
    if (piece.has_marks) compose_marks(piece.characters);
    append_characters(piece.characters, cp932, notices, sequence, words);
    return piece.end;
}

}  // namespace

std::size_t typed_text_to_cp932(std::string_view utf8, bool at_end, std::string& cp932,
                                std::string& notices) {
    sequence_state sequence;
    return typed_text_to_cp932(utf8, at_end, cp932, notices, sequence);
}

std::size_t typed_text_to_cp932(std::string_view utf8, bool at_end, std::string& cp932,
                                std::string& notices, sequence_state& sequence, dialogue_language words) {
    // Line by line: no mark joins a line end, so each line is whole once its end has come,
    // whatever follows, and a long input needs no more memory than its longest line.
    std::size_t used = 0;
    for (std::size_t line_end; (line_end = utf8.find('\n', used)) != std::string_view::npos;) {
        piece_to_cp932(utf8.substr(used, line_end + 1 - used), true, cp932, notices, sequence, words);
        used = line_end + 1;
    }
    used += piece_to_cp932(utf8.substr(used), at_end, cp932, notices, sequence, words);
    if (at_end) sequence = {};
    return used;
}

bool name_as_one_word(std::string_view utf8, std::string& cp932) {
    std::string notices;
    cp932.clear();
    typed_text_to_cp932(utf8, true, cp932, notices);
    for (char& byte : cp932) {
        // A control byte could never be typed to load the file again. (No CP932 pair holds
        // one.)
        const auto b = static_cast<unsigned char>(byte);
        if (ends_a_word(b) || is_control(b)) byte = '_';
    }
    return notices.empty();
}

std::string missing_character_notice(char32_t character, missing_character what, dialogue_language words) {
    std::string number = "U+";
    int shift = 12;  // four digits at least, as U+00E9 and U+1F600 are written
    while (shift < 20 && character >> (shift + 4) != 0) shift += 4;
    for (; shift >= 0; shift -= 4) {
        number += "0123456789ABCDEF"[character >> shift & 0xF];
    }
    const bool in_english = words == dialogue_language::english;
    std::string notice = "marutebo: ";
    if (!draws_nothing(character)) {
        notice += in_english ? "\"" : "「";
        append_utf8(notice, character);
        notice += in_english ? "\" " : "」";
    }
    notice += "(" + number + ")";
    notice += in_english ? ": " : " ";
    switch (what) {
        case missing_character::sent_as_question_mark:
            notice += said(words, "は CP932 にないため ? として送りました", "not in CP932; sent as ?");
            break;
        case missing_character::not_typed:
            notice += said(words, "は CP932 にないため入力できません", "not in CP932; not typed");
            break;
        case missing_character::pasted_as_question_mark:
            notice += said(words, "は CP932 にないため ? として貼り付けました", "not in CP932; pasted as ?");
            break;
    }
    return notice + "\n";
}
