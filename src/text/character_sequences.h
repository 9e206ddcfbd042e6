// How characters that go together are taken, typed, pasted or piped alike: an emoji written as
// several characters (joined by ZWJ, with a variation selector, a skin tone, tags, a flag's
// two letters, a keycap) is one character to the player, and one '?' with one notice when
// CP932 lacks it; a presentation hint after a character CP932 has (☆ and U+FE0F) is dropped;
// a ZWJ beside a character CP932 has joins nothing and leaves that character be (😀, ZWJ, あ
// is ?あ). Fed one character at a time after marks are composed, so the line editor and the
// converter of piped text keep one rule.
#pragma once

#include <cstddef>
#include <string>

// Where the taking stands: inside an emoji that is missing, or after a character CP932 has.
enum class missing_join { none, after_character, after_joiner, after_flag_letter };

struct sequence_state {
    missing_join joining = missing_join::none;
    char32_t last_kept = 0;  // the character just kept (a keycap's digit, say), or 0
    bool hinted = false;     // a presentation hint came after it (a keycap may have one)
};

// What becomes of the next character.
enum class character_fate {
    kept,              // CP932 has it: it goes in as it is
    dropped,           // part of what came before, or a hint: it goes in as nothing
    missing,           // CP932 lacks it: one '?' (or a refusal when typed) and one notice
    makes_keycap_missing,  // turns the kept character before it into a keycap CP932 lacks
};

character_fate next_character_fate(sequence_state& state, char32_t character, bool cp932_has);

// How many of the last characters must wait for the next ones before their fate is known: a
// keycap's digit (and its one presentation hint), which a keycap mark may still follow. Every
// other sequence goes on in the state kept between pieces.
std::size_t characters_to_hold(const std::u32string& characters);
