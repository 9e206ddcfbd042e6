// The front end's conversion, both ways, on exact bytes. This file is UTF-8 like the
// front end itself; CP932 appears only as escaped bytes.
#include <gtest/gtest.h>

#include <string>

#include "frontend/convert.h"

namespace {

// Holds the converters and the session for one terminal set and closes the converters when the
// test leaves scope, so a test can feed several pieces through the same state.
struct open_set {
    converters c{};
    text_session session{};
    explicit open_set(const char* set) { EXPECT_TRUE(open_converters(set, c)) << set; }
    ~open_set() { close_converters(c); }
};

// Passes the bytes as the whole output, so a lead byte left at the end is shown and not held back.
std::string shown_in(const char* set, const std::string& game_bytes) {
    open_set terminal(set);
    std::string shown;
    show_game_bytes(terminal.c, terminal.session, game_bytes, true, shown);
    return shown;
}

// Tab and line feed pass unchanged, other controls become a caret and a letter or sign. A byte
// that cannot complete a pair is not swallowed: after 81 the line feed still ends the line, and
// after 85 the @ is still shown.
TEST(show_game_bytes, decodes_cp932_and_makes_every_control_byte_visible) {
    const std::pair<std::string, std::string> cases[] = {
        {"\x8a\xdb\x8b\x54\x89\xae\x93\x58\x95\xdc\n", "丸亀屋店舗\n"},
        {"\x81\x60\x87\x8a\x87\x40\xfb\xfc\x87\x56\x81\x8f\x5c\x7e", "～㈱①髙Ⅲ￥\\~"},
        {"\xb6\xc0\xb6\xc5", "ｶﾀｶﾅ"},                         // half-width katakana
        {"\x1b[2J\tA\r\n", "^[[2J\tA^M\n"},
        {std::string("\x00\x07\x7f", 3), "^@^G^?"},
        {"\x80\xa0\xfd\xfe\xff", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\x81\x0a", "\uFFFD\n"},                           // a lead byte without its trail
        {"\x85\x40", "\uFFFD@"},                            // a pair that means nothing
        {"A\x88", "A\uFFFD"},                               // the game ended mid-character
    };
    for (const auto& [game_bytes, screen] : cases) EXPECT_EQ(shown_in("UTF-8", game_bytes), screen);
}

// The session holds 8A until DB arrives and completes 丸. Output is appended, so the second check
// includes the A.
TEST(show_game_bytes, a_character_split_across_reads_comes_out_whole) {
    open_set terminal("UTF-8");
    std::string shown;
    show_game_bytes(terminal.c, terminal.session, "A\x8a", false, shown);
    EXPECT_EQ(shown, "A");
    show_game_bytes(terminal.c, terminal.session, "\xdb\n", false, shown);
    EXPECT_EQ(shown, "A丸\n");
}

// Latin-1 has neither 丸 nor the replacement character, so each becomes one question mark, not one
// per byte.
TEST(show_game_bytes, other_terminal_sets_get_their_own_codes_and_a_question_mark) {
    EXPECT_EQ(shown_in("EUC-JP", "\x8a\xdb\x1b"), "\xb4\xdd^[");
    EXPECT_EQ(shown_in("ISO-8859-1", "A\x8a\xdb\x80"), "A??");
}

// The emoji is a real character that CP932 lacks, so it gets a notice. FF and the cut-off C3 are
// no characters: each is sent as ? with no notice, and the bracket after C3 survives.
TEST(send_typed_bytes, encodes_cp932_exactly_and_names_what_it_lacks) {
    open_set terminal("UTF-8");
    std::string sent, notices;
    send_typed_bytes(terminal.c, "～㈱①髙Ⅲ￥\\~ 丸😀\xff\xc3[\n", true, sent, notices);
    EXPECT_EQ(sent, "\x81\x60\x87\x8a\x87\x40\xfb\xfc\x87\x56\x81\x8f\x5c\x7e \x8a\xdb???[\n");
    EXPECT_EQ(notices, "marutebo: 「😀」(U+1F600) は CP932 にないため ? として送りました "
                       "(not in CP932; sent as ?)\n");
}

// The first two bytes of 丸 send nothing until the third comes. At the end of input a lone E4
// becomes ?, without a notice because there is no character to name.
TEST(send_typed_bytes, a_character_split_across_reads_is_sent_whole) {
    open_set terminal("UTF-8");
    std::string sent, notices;
    send_typed_bytes(terminal.c, "\xe4\xb8", false, sent, notices);
    EXPECT_EQ(sent, "");
    send_typed_bytes(terminal.c, "\xb8\n", false, sent, notices);
    EXPECT_EQ(sent, "\x8a\xdb\n");
    send_typed_bytes(terminal.c, "\xe4", true, sent, notices);  // the input ended mid-character
    EXPECT_EQ(sent, "\x8a\xdb\n?");
    EXPECT_EQ(notices, "");
}

// No session is passed here, so the waiting B4 is kept in the converters between the two calls.
TEST(send_typed_bytes, typing_in_euc_jp_reaches_the_game_as_cp932) {
    open_set terminal("EUC-JP");
    std::string sent, notices;
    send_typed_bytes(terminal.c, "\xb4", false, sent, notices);
    send_typed_bytes(terminal.c, "\xdd\n", true, sent, notices);
    EXPECT_EQ(sent, "\x8a\xdb\n");
}

}  // namespace
