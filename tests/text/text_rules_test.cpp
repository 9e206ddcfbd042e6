// The text rules on exact bytes: CP932 both ways against the C library's iconv, showing the
// game's bytes, names in messages, typed text with its marks composed, the notices, the
// locale's character set and cell widths.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <string>

#include "text/cell_width.h"
#include "text/character_sets.h"
#include "text/cp932.h"
#include "text/game_text.h"
#include "text/nfc.h"
#include "text/utf8.h"

namespace {

// The bytes through iconv, whole, or nothing.
std::string through_iconv(iconv_t converter, std::string_view bytes) {
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char out_buffer[16];
    char* out = out_buffer;
    std::size_t out_left = sizeof out_buffer;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) return "";
    return std::string(out_buffer, out);
}

// Every Unicode character, and every CP932 code, through iconv and through the tables (the
// literals' and the running rules'): the same result, or neither has it. So a character
// written in the source, typed and shown agree with what the C library makes of it.
TEST(cp932_tables, hold_exactly_what_iconv_converts_both_ways) {
    const iconv_t to_cp932 = iconv_open("CP932", "UTF-8");
    const iconv_t from_cp932 = iconv_open("UTF-8", "CP932");
    ASSERT_NE(to_cp932, reinterpret_cast<iconv_t>(-1));
    int differences = 0;
    for (char32_t character = 0x80; character <= 0x10FFFF; ++character) {
        if (character >= 0xD800 && character <= 0xDFFF) continue;
        std::string utf8, from_table;
        append_utf8(utf8, character);
        append_cp932(from_table, character);
        const bool literal_agrees = cp932_code_while_compiling(character) == cp932_code_of(character);
        if ((through_iconv(to_cp932, utf8) != from_table || !literal_agrees) && ++differences <= 10) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(character);
        }
    }
    for (unsigned code = 0x80; code <= 0xFFFF; ++code) {
        std::string bytes;
        if (code > 0xFF) bytes += static_cast<char>(code >> 8);
        bytes += static_cast<char>(code & 0xFF);
        const bool is_pair = code > 0xFF && is_cp932_lead_byte(code >> 8) &&
                             is_cp932_trail_byte(code & 0xFF);
        if (code > 0xFF && !is_pair) continue;
        std::string from_table;
        if (const char32_t character = cp932_character_of(static_cast<std::uint16_t>(code))) {
            append_utf8(from_table, character);
        }
        if (through_iconv(from_cp932, bytes) != from_table && ++differences <= 10) {
            ADD_FAILURE() << "CP932 " << std::hex << code;
        }
    }
    iconv_close(to_cp932);
    iconv_close(from_cp932);
    EXPECT_EQ(differences, 0);
}

TEST(show_cp932, decodes_and_makes_every_control_byte_visible) {
    const std::pair<std::string, std::string> cases[] = {
        {"\x8a\xdb\x8b\x54\x89\xae\x93\x58\x95\xdc\n", "丸亀屋店舗\n"},
        {"\x81\x60\x87\x8a\x87\x40\xfb\xfc\x87\x56\x81\x8f\x5c\x7e", "～㈱①髙Ⅲ￥\\~"},
        {"\xb6\xc0\xb6\xc5", "ｶﾀｶﾅ"},
        {"\x1b[2J\tA\r\n", "^[[2J\tA^M\n"},
        {std::string("\x00\x07\x7f", 3), "^@^G^?"},
        {"\x80\xa0\xfd\xfe\xff", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xfd\x41", "\uFFFDA"},                            // FD leads nothing: A stays
        {"\x81\x0a", "\uFFFD\n"},
        {"\x85\x40", "\uFFFD@"},
    };
    for (const auto& [bytes, shown] : cases) {
        std::string utf8;
        EXPECT_EQ(show_cp932(bytes, true, utf8), bytes.size());
        EXPECT_EQ(utf8, shown);
    }
    std::string utf8;
    EXPECT_EQ(show_cp932("A\x8a", false, utf8), 1u);  // the lead byte waits for its trail
    EXPECT_EQ(utf8, "A");
}

// The reason line's name: every byte that is no character, and every control, one '?'.
TEST(cp932_name_for_message, marks_what_is_no_character_and_keeps_the_rest) {
    const std::pair<std::string, std::string> cases[] = {
        {"\xfd\x41.sav", "?A.sav"}, {"\xfe\x41.sav", "?A.sav"}, {"\xff\x41.sav", "?A.sav"},
        {"\xa0\x41.sav", "?A.sav"}, {"\x80\x41.sav", "?A.sav"}, {"\x81\x41.sav", "、.sav"},
        {"\x93\xfa\x96\x7b.sav", "日本.sav"}, {"a\x1b[2J.sav", "a?[2J.sav"}, {"\x88", "?"},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(cp932_name_for_message(name), shown) << shown;
}

TEST(typed_text_to_cp932, composes_marks_and_names_what_cp932_lacks) {
    const struct {
        std::string typed, sent;
        int notices;
    } cases[] = {
        {"か\u3099", "\x82\xaa", 0},                     // が
        {"ハ\u309a", "\x83\x70", 0},                     // パ
        {"\u304b\u0323\u3099", "\x82\xaa?", 1},          // が, then a dot below CP932 lacks
        {"e\u0301", "?", 1},                              // é: one character, one ?
        {"\u212b", "\x81\xf0", 0},                        // CP932's Å (U+212B) keeps its code
        {"😀\xff", "??", 1},
        {std::string("A\0B", 3), std::string("A\0B", 3), 0},
    };
    for (const auto& c : cases) {
        std::string sent, notices;
        EXPECT_EQ(typed_text_to_cp932(c.typed, true, sent, notices), c.typed.size());
        EXPECT_EQ(sent, c.sent) << c.typed;
        EXPECT_EQ(std::count(notices.begin(), notices.end(), '\n'), c.notices) << notices;
    }
    // A character that a later mark may join waits for the next piece.
    std::string sent, notices;
    EXPECT_EQ(typed_text_to_cp932("1か", false, sent, notices), 1u);
    EXPECT_EQ(typed_text_to_cp932("か\u3099\n", false, sent, notices), 7u);
    EXPECT_EQ(sent, "1\x82\xaa\n");
}

// Marks of several classes after a character, split anywhere: sorted and joined alike (the
// fuzzer found notices in another order when a piece ended among the marks).
// (The fuzzer found a run of marks cut apart where a long run of digits began before them.)
TEST(typed_text_to_cp932, gives_the_same_bytes_and_notices_however_the_text_is_split) {
    for (const std::string& typed :
         {std::string("f\xff\u0362\u0319\u0309か\u3099x"),
          "\a" + std::string(3, '1') + "\u06DC\u06DC\u06E3\u06DC" + std::string(40, '0') + "?",
          "\U0001F468\u200D\U0001F469\u200D\U0001F467" + std::string(35, '7') + "\uFE0F\u20E3"}) {
        std::string whole_sent, whole_notices;
        typed_text_to_cp932(typed, true, whole_sent, whole_notices);
        for (std::size_t split = 0; split <= typed.size(); ++split) {
            std::string sent, notices;
            sequence_state open;
            const std::size_t used =
                typed_text_to_cp932(typed.substr(0, split), false, sent, notices, open);
            typed_text_to_cp932(typed.substr(used), true, sent, notices, open);
            EXPECT_EQ(sent, whole_sent) << split;
            EXPECT_EQ(notices, whole_notices) << split;
        }
    }
}

TEST(missing_character_notice, names_an_invisible_character_by_its_code_only) {
    EXPECT_EQ(missing_character_notice(0x1F600, missing_character::sent_as_question_mark),
              "marutebo: 「😀」(U+1F600) は CP932 にないため ? として送りました "
              "(not in CP932; sent as ?)\n");
    for (char32_t invisible : {0x9D, 0x200B, 0x202E, 0x0301}) {
        const std::string notice = missing_character_notice(invisible, missing_character::not_typed);
        EXPECT_EQ(notice.find("「"), std::string::npos) << notice;
        std::string raw;
        append_utf8(raw, invisible);
        EXPECT_EQ(notice.find(raw), std::string::npos) << notice;
    }
}

TEST(usable_character_set, takes_ascii_as_utf8_every_cp932_name_as_cp932_and_euc_jp_as_ms) {
    EXPECT_EQ(usable_character_set("ANSI_X3.4-1968"), "UTF-8");
    EXPECT_EQ(usable_character_set(""), "UTF-8");
    EXPECT_EQ(usable_character_set("utf8"), "UTF-8");
    for (const char* name : {"CP932", "SHIFT_JIS", "Shift-JIS", "sjis", "WINDOWS-31J"}) {
        EXPECT_EQ(usable_character_set(name), "CP932") << name;
    }
    EXPECT_EQ(usable_character_set("EUC-JP"), "EUC-JP-MS");
    EXPECT_EQ(usable_character_set("eucJP"), "EUC-JP-MS");
    EXPECT_EQ(usable_character_set("ISO-8859-1"), "ISO-8859-1");
}

TEST(cp932_cell_width, gives_cp932_characters_their_bytes_as_cells) {
    EXPECT_EQ(cp932_cell_width(U'A'), 1);
    EXPECT_EQ(cp932_cell_width(U'丸'), 2);
    EXPECT_EQ(cp932_cell_width(U'ｱ'), 1);
    EXPECT_EQ(cp932_cell_width(U'○'), 2);  // ambiguous elsewhere; two bytes in CP932
    EXPECT_EQ(cp932_cell_width(0x1F600), 2);
    EXPECT_EQ(cp932_cell_width(0x0301), 0);
    EXPECT_EQ(cp932_cell_width(0x200B), 0);
    EXPECT_EQ(cp932_cell_width(0x9D), 0);
}

}  // namespace
