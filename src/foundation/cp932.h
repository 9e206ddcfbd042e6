// The game's dialogue is CP932. It is written in the source as readable UTF-8 and turned into
// CP932 bytes while compiling, by any C++20 compiler: "何をしますか？"_cp932 is a plain array of
// const char holding the CP932 bytes and a terminating zero, just as a string literal is. The
// conversion uses the table that scripts/generate-cp932-table makes from the C library's
// iconv. A character that CP932 lacks, or a literal that is not valid UTF-8, stops the compile
// with an error that names it: a literal never turns into other bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/cp932_table.h"

// The UTF-8 text of a literal, as a template argument.
template <std::size_t size>
struct utf8_literal {
    char bytes[size]{};
    consteval utf8_literal(const char (&text)[size]) {
        for (std::size_t i = 0; i < size; ++i) bytes[i] = text[i];
    }
};

// The errors: the compiler shows the template argument, the character's code point (or, for
// invalid UTF-8, the number of the first byte that is no character).
template <char32_t character>
struct character_not_in_cp932 {
    static_assert(character == 0, "a character of this literal has no CP932 form: see its code");
    static constexpr bool ok = true;
};

template <std::size_t byte_number>  // counted from 1
struct literal_not_valid_utf8_at_byte {
    static_assert(byte_number == 0, "this literal is not valid UTF-8 from the byte numbered");
    static constexpr bool ok = true;
};

namespace cp932_conversion {

constexpr std::uint16_t missing = 0xFFFF;
constexpr std::size_t no_problem = 0;

// One character of the text: its code point and length; length 0 when the bytes at `at` are
// no UTF-8 character (a stray or overlong byte, a surrogate, one cut off by the end).
struct decoded {
    char32_t character;
    std::size_t length;
};

constexpr decoded decode_at(const char* text, std::size_t at, std::size_t end) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1};
    const std::size_t length = lead >= 0xF5 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3
                             : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || at + length > end) return {0, 0};
    char32_t character = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return {0, 0};
        character = (character << 6) | (next & 0x3F);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (character < smallest[length] || character > 0x10FFFF ||
        (character >= 0xD800 && character <= 0xDFFF)) {
        return {0, 0};
    }
    return {character, length};
}

// The character's CP932 bytes (one byte below 0x100), or missing.
constexpr std::uint16_t cp932_of(char32_t character) {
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
    return found ? cp932_codes[low].bytes : missing;
}

// What stops the literal: the first character CP932 lacks, or where its UTF-8 breaks.
struct problem {
    char32_t missing_character = 0;
    std::size_t broken_at = no_problem;  // the byte's number, counted from 1
};

template <std::size_t size>
constexpr problem find_problem(const utf8_literal<size>& text) {
    for (std::size_t at = 0; at + 1 < size;) {
        const decoded next = decode_at(text.bytes, at, size - 1);
        if (next.length == 0) return {0, at + 1};
        if (cp932_of(next.character) == missing) return {next.character, no_problem};
        at += next.length;
    }
    return {};
}

template <std::size_t size>
constexpr std::size_t cp932_size(const utf8_literal<size>& text) {
    std::size_t bytes = 1;  // the terminating zero
    for (std::size_t at = 0; at + 1 < size;) {
        const decoded next = decode_at(text.bytes, at, size - 1);
        if (next.length == 0) return bytes;
        bytes += cp932_of(next.character) > 0xFF ? 2 : 1;
        at += next.length;
    }
    return bytes;
}

template <std::size_t size>
struct cp932_bytes {
    char bytes[size]{};
};

template <std::size_t cp932_length, std::size_t size>
constexpr cp932_bytes<cp932_length> convert(const utf8_literal<size>& text) {
    cp932_bytes<cp932_length> converted{};
    std::size_t out = 0;
    for (std::size_t at = 0; at + 1 < size;) {
        const decoded next = decode_at(text.bytes, at, size - 1);
        if (next.length == 0) break;  // reported by find_problem
        const std::uint16_t code = cp932_of(next.character);
        if (code > 0xFF) converted.bytes[out++] = static_cast<char>(code >> 8);
        converted.bytes[out++] = static_cast<char>(code & 0xFF);
        at += next.length;
    }
    return converted;
}

template <utf8_literal text>
inline constexpr auto converted = convert<cp932_size(text)>(text);

}  // namespace cp932_conversion

// The bytes are a constant, converted while compiling; the operator that hands them out is not
// constexpr itself: Clang 14 crashes printing a note about a failed constant evaluation that
// passed through one (a const std::string initialized from a list of literals, say).
template <utf8_literal text>
const auto& operator""_cp932() {
    constexpr cp932_conversion::problem problem = cp932_conversion::find_problem(text);
    static_assert(character_not_in_cp932<problem.missing_character>::ok);
    static_assert(literal_not_valid_utf8_at_byte<problem.broken_at>::ok);
    return cp932_conversion::converted<text>.bytes;
}
