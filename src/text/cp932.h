// CP932's structure and its characters: which bytes lead a pair, which may follow, and the
// character of each code and back, from the tables made from the C library's iconv. Every
// part of the project that looks at CP932 bytes asks here: the game, its file names, the
// terminal front end and the page.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/cp932_table.h"

constexpr std::uint16_t no_cp932_code = 0xFFFF;

constexpr bool is_cp932_lead_byte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

constexpr bool is_cp932_trail_byte(unsigned char byte) {
    return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

constexpr bool is_half_width_katakana(unsigned char byte) { return byte >= 0xA1 && byte <= 0xDF; }

// The character's CP932 code (one byte below 0x100), or no_cp932_code, while compiling: the
// game's literals are made with it.
constexpr std::uint16_t cp932_code_while_compiling(char32_t character) {
    if (character < 0x80) return static_cast<std::uint16_t>(character);
    std::size_t low = 0, high = sizeof cp932_codes / sizeof cp932_codes[0];
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (cp932_codes[middle].unicode < character) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    const bool found = low < sizeof cp932_codes / sizeof cp932_codes[0] &&
                       cp932_codes[low].unicode == character;
    return found ? cp932_codes[low].bytes : no_cp932_code;
}

// The same while running, from the smaller tables the page's module carries too.
std::uint16_t cp932_code_of(char32_t character);

// The character of a CP932 code beyond ASCII (a single byte, or lead << 8 | trail), or 0 when
// that code is no character. Inline: every character the game shows is looked up here.
inline char32_t cp932_character_of(std::uint16_t code) {
    if (code < 0x80) return code;
    if (code <= 0xFF) {
        return is_half_width_katakana(static_cast<unsigned char>(code)) ? 0xFF61 + code - 0xA1 : 0;
    }
    const auto lead = static_cast<unsigned char>(code >> 8);
    const auto trail = static_cast<unsigned char>(code & 0xFF);
    if (!is_cp932_lead_byte(lead) || !is_cp932_trail_byte(trail)) return 0;
    constexpr int trails_per_lead = 0xFC - 0x40;  // 40 to FC, less 7F
    const int lead_index = lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 0x1F;
    const int trail_index = trail < 0x7F ? trail - 0x40 : trail - 0x41;
    return cp932_pair_characters[lead_index * trails_per_lead + trail_index];
}
