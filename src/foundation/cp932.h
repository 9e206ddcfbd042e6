// The game's dialogue is CP932. It is written in the source as readable UTF-8 and turned into
// CP932 bytes while compiling, by any C++20 compiler: "何をしますか？"_cp932 is a plain array of
// const char holding the CP932 bytes and a terminating zero, just as a string literal is. The
// conversion uses the table that scripts/generate-text-tables makes from the C library's
// iconv. A character that CP932 lacks, or a literal that is not valid UTF-8, stops the compile
// with an error that names it: a literal never turns into other bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/cp932.h"
#include "text/utf8.h"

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

constexpr std::size_t no_problem = 0;

// What stops the literal: the first character CP932 lacks, or where its UTF-8 breaks.
struct problem {
    char32_t missing_character = 0;
    std::size_t broken_at = no_problem;  // the byte's number, counted from 1
};

template <std::size_t size>
constexpr problem find_problem(const utf8_literal<size>& text) {
    for (std::size_t at = 0; at + 1 < size;) {
        const utf8_character next = decode_utf8(std::string_view(text.bytes + at, size - 1 - at));
        if (next.length == 0) return {0, at + 1};
        if (cp932_code_while_compiling(next.code) == no_cp932_code) return {next.code, no_problem};
        at += next.length;
    }
    return {};
}

template <std::size_t size>
constexpr std::size_t cp932_size(const utf8_literal<size>& text) {
    std::size_t bytes = 1;  // the terminating zero
    for (std::size_t at = 0; at + 1 < size;) {
        const utf8_character next = decode_utf8(std::string_view(text.bytes + at, size - 1 - at));
        if (next.length == 0) return bytes;
        bytes += cp932_code_while_compiling(next.code) > 0xFF ? 2 : 1;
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
        const utf8_character next = decode_utf8(std::string_view(text.bytes + at, size - 1 - at));
        if (next.length == 0) break;  // reported by find_problem
        const std::uint16_t code = cp932_code_while_compiling(next.code);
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
