/*
 * Hands the line editor three functions over the C library's locale calls; each conversion starts
 * from a fresh shift state, so none depends on an earlier one.
 */
#include "frontend/locale_characters.h"

#include <climits>
#include <cstdlib>
#include <cwchar>
#include <string_view>

namespace {

// Gives the bytes used, 0 when the character is still incomplete, or size_t's -1 when invalid.
std::size_t decode(std::string_view bytes, char32_t& character) {
    std::mbstate_t state{};
    wchar_t wide = 0;
    const std::size_t length = std::mbrtowc(&wide, bytes.data(), bytes.size(), &state);
    if (length == static_cast<std::size_t>(-2)) return 0;
    if (length == static_cast<std::size_t>(-1)) return static_cast<std::size_t>(-1);
    character = static_cast<char32_t>(wide);  // the C library's wide characters are Unicode
    // mbrtowc gives 0 for a NUL, which here would mean incomplete; it counts as one byte.
    return length == 0 ? 1 : length;
}

bool encode(char32_t character, std::string& bytes) {
    std::mbstate_t state{};
    char spelled[MB_LEN_MAX];
    const std::size_t length = std::wcrtomb(spelled, static_cast<wchar_t>(character), &state);
    if (length == static_cast<std::size_t>(-1)) return false;
    bytes.append(spelled, length);
    return true;
}

// -1 for a character that cannot be printed.
int width(char32_t character) { return ::wcwidth(static_cast<wchar_t>(character)); }

}  // namespace

character_set locale_characters() { return {decode, encode, width}; }
