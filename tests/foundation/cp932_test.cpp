// The CP932 literals: the bytes they compile to, and the table they come from against the C
// library's iconv, character by character.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "foundation/cp932.h"

namespace {

std::string hex(std::string_view bytes) {
    std::string text;
    for (unsigned char byte : bytes) {
        constexpr char digits[] = "0123456789ABCDEF";
        if (!text.empty()) text += ' ';
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

TEST(cp932_literals, compile_to_the_bytes_of_cp932) {
    const struct {
        std::string_view converted, expected;
    } cases[] = {
        {"save.sav ~\\ 0-9"_cp932, "73 61 76 65 2E 73 61 76 20 7E 5C 20 30 2D 39"},
        {"マルテボ"_cp932, "83 7D 83 8B 83 65 83 7B"},
        {"何をしますか？"_cp932, "89 BD 82 F0 82 B5 82 DC 82 B7 82 A9 81 48"},
        {"１つあたり1万円"_cp932, "82 50 82 C2 82 A0 82 BD 82 E8 31 96 9C 89 7E"},
        {"ｱｲｳ"_cp932, "B1 B2 B3"},  // half-width katakana: one byte each
        {"～㈱①髙Ⅲ￥\\~"_cp932, "81 60 87 8A 87 40 FB FC 87 56 81 8F 5C 7E"},
        {"→・　"_cp932, "81 A8 81 45 81 40"},
        {""_cp932, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(hex(c.converted), c.expected) << c.expected;
    static_assert(sizeof "マ"_cp932 == 3);  // a plain array of the bytes and a zero
    EXPECT_EQ("マ"_cp932[2], '\0');
}

// Every Unicode character, through iconv and through the table: the same bytes, or neither has
// it. So a character typed through the front end and one written in the source agree.
TEST(cp932_table, holds_exactly_what_iconv_converts) {
    const iconv_t to_cp932 = iconv_open("CP932", "UTF-8");
    ASSERT_NE(to_cp932, reinterpret_cast<iconv_t>(-1));
    int differences = 0;
    for (char32_t character = 0x80; character <= 0x10FFFF; ++character) {
        if (character >= 0xD800 && character <= 0xDFFF) continue;
        char utf8[4];
        std::size_t length = 0;
        if (character < 0x800) {
            utf8[length++] = static_cast<char>(0xC0 | (character >> 6));
        } else if (character < 0x10000) {
            utf8[length++] = static_cast<char>(0xE0 | (character >> 12));
            utf8[length++] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        } else {
            utf8[length++] = static_cast<char>(0xF0 | (character >> 18));
            utf8[length++] = static_cast<char>(0x80 | ((character >> 12) & 0x3F));
            utf8[length++] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        }
        utf8[length++] = static_cast<char>(0x80 | (character & 0x3F));
        char converted[8];
        char* in = utf8;
        char* out = converted;
        std::size_t in_left = length, out_left = sizeof converted;
        iconv(to_cp932, nullptr, nullptr, nullptr, nullptr);
        const bool has_it = iconv(to_cp932, &in, &in_left, &out, &out_left) !=
                                static_cast<std::size_t>(-1) && out != converted;
        std::uint16_t expected = cp932_conversion::missing;
        if (has_it) {
            expected = out - converted == 1 ? static_cast<unsigned char>(converted[0])
                                            : static_cast<std::uint16_t>(
                                                  static_cast<unsigned char>(converted[0]) << 8 |
                                                  static_cast<unsigned char>(converted[1]));
        }
        const std::uint16_t from_table = cp932_conversion::cp932_of(character);
        if (from_table != expected && ++differences <= 10) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(character) << ": table "
                          << from_table << ", iconv " << expected;
        }
    }
    iconv_close(to_cp932);
    EXPECT_EQ(differences, 0);
}

}  // namespace
