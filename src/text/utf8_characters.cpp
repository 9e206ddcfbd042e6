/*
 * Fits the strict UTF-8 decoder and encoder, with CP932 cell widths, to the set of functions the
 * line editor calls.
 */
#include "text/utf8_characters.h"

#include "text/cell_width.h"
#include "text/utf8.h"

namespace {

std::size_t decode(std::string_view bytes, char32_t& character) {
    const utf8_character next = decode_utf8(bytes);
    // 0 means more bytes are needed, -1 a byte that starts no character.
    if (next.incomplete) return 0;
    if (next.length == 0) return static_cast<std::size_t>(-1);
    character = next.code;
    return next.length;
}

bool encode(char32_t character, std::string& bytes) {
    append_utf8(bytes, character);
    return true;
}

}  // namespace

character_set utf8_characters() { return {decode, encode, cp932_cell_width}; }
