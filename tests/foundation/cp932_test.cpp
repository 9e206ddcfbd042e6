// The CP932 literals: the bytes they compile to (the table they come from is checked against
// the C library's iconv with the text rules).
#include <gtest/gtest.h>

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

}  // namespace
