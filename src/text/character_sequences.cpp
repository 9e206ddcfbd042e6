#include "text/character_sequences.h"

namespace {

constexpr char32_t zero_width_joiner = 0x200D;
constexpr char32_t combining_keycap = 0x20E3;

bool is_variation_selector(char32_t c) { return c >= 0xFE00 && c <= 0xFE0F; }

// What continues an emoji written as several characters: ZWJ, variation selectors, skin
// tones, and the tags of a subdivision's flag.
bool joins_emoji(char32_t c) {
    return c == zero_width_joiner || is_variation_selector(c) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           (c >= 0xE0020 && c <= 0xE007F) || c == combining_keycap;
}

// A flag is two of these letters.
bool is_regional_indicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

bool is_keycap_base(char32_t c) { return (c >= U'0' && c <= U'9') || c == U'#' || c == U'*'; }

}  // namespace

character_fate next_character_fate(sequence_state& state, char32_t character, bool cp932_has) {
    const missing_join joining = state.joining;
    state.joining = missing_join::none;
    // Inside a missing emoji, what continues it goes with it; after its ZWJ, a character CP932
    // has is not joined to it.
    if (joining == missing_join::after_joiner && !cp932_has) {
        state.joining = missing_join::after_character;
        return character_fate::dropped;
    }
    if (joining != missing_join::none && joins_emoji(character)) {
        state.joining = character == zero_width_joiner ? missing_join::after_joiner
                                                       : missing_join::after_character;
        return character_fate::dropped;
    }
    if (joining == missing_join::after_flag_letter && is_regional_indicator(character)) {
        state.joining = missing_join::after_character;
        return character_fate::dropped;
    }
    if (character == combining_keycap && is_keycap_base(state.last_kept)) {
        state.last_kept = 0;
        state.joining = missing_join::after_character;
        return character_fate::makes_keycap_missing;
    }
    // A hint of how to draw the character before (a keycap's digit keeps one), or a joiner
    // beside a character CP932 has.
    if (is_variation_selector(character) || character == zero_width_joiner) {
        if (character == zero_width_joiner || state.hinted) state.last_kept = 0;
        state.hinted = true;
        return character_fate::dropped;
    }
    state.hinted = false;
    if (cp932_has) {
        state.last_kept = character;
        return character_fate::kept;
    }
    state.last_kept = 0;
    state.joining = is_regional_indicator(character) ? missing_join::after_flag_letter
                                                     : missing_join::after_character;
    return character_fate::missing;
}

std::size_t characters_to_hold(const std::u32string& characters) {
    const std::size_t count = characters.size();
    if (count >= 1 && is_keycap_base(characters[count - 1])) return 1;
    if (count >= 2 && is_variation_selector(characters[count - 1]) &&
        is_keycap_base(characters[count - 2])) {
        return 2;
    }
    return 0;
}
