// UTF-8, strictly: the length of each character and its code, nothing overlong, no surrogate,
// nothing past U+10FFFF. The page's text and most terminals are UTF-8; the game's literals are
// written in it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One character from the start of bytes: its code and length. length 0: the bytes start no
// character (the first byte is then taken alone); incomplete: they may, once more arrive.
struct utf8_character {
    char32_t code = 0;
    std::size_t length = 0;
    bool incomplete = false;
};

constexpr utf8_character decode_utf8(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {lead, 1, false};
    const std::size_t length = lead >= 0xF5 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3
                             : lead >= 0xC2 ? 2 : 0;
    if (length == 0) return {};
    // The second byte's range rules out overlong forms, surrogates and codes past U+10FFFF.
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) return {0, 0, true};
        const auto next = static_cast<unsigned char>(bytes[i]);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return {};
        code = (code << 6) | (next & 0x3F);
    }
    return {code, length, false};
}

// Appends the character's UTF-8 bytes, put together and then appended at once. Inline: every
// character the game shows goes through here.
inline void append_utf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
        return;
    }
    const int length = code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    const unsigned char leads[] = {0, 0, 0xC0, 0xE0, 0xF0};
    char bytes[4];
    bytes[0] = static_cast<char>(leads[length] | (code >> (6 * (length - 1))));
    for (int i = 1; i < length; ++i) {
        bytes[i] = static_cast<char>(0x80 | ((code >> (6 * (length - 1 - i))) & 0x3F));
    }
    text.append(bytes, static_cast<std::size_t>(length));
}
