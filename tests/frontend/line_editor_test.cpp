// The line editor on its own: keys in, the line and the exact bytes that draw it out.
#include <gtest/gtest.h>

#include <clocale>

#include "frontend/line_editor.h"

namespace {

class line_editing : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }

    // Types the keys in one piece and gives the lines entered.
    std::vector<std::string> type(std::string_view keys) {
        std::string screen;
        std::vector<std::string> entered;
        take_keys(editor, keys, screen, entered);
        drawn += screen;
        return entered;
    }

    line_editor editor;
    std::string drawn;
};

TEST_F(line_editing, each_key_edits_by_whole_characters) {
    const struct {
        const char* keys;
        const char* line;
        std::size_t cursor;
    } cases[] = {
        {"丸亀屋本店\x7f\x7f支店", "丸亀屋支店", 5},
        {"あいう\x08え", "あいえ", 3},
        {"丸亀屋本店\x15" "ABC", "ABC", 3},                      // Ctrl-U
        {"XYZ  丸亀屋\x17", "XYZ  ", 5},                          // Ctrl-W
        {"XYZ  丸亀屋\x17\x17", "", 0},
        {"丸屋\x1b[D亀", "丸亀屋", 2},                            // Left
        {"1\x1b[H" "2\x1b[F", "21", 2},                           // Home, End
        {"1\x1bOH" "2\x1bOF", "21", 2},                           // Home, End (SS3)
        {"1\x1b[1~" "2\x1b[4~", "21", 2},
        {"丸亀屋\x1b[D\x1b[D\x1b[3~", "丸屋", 1},                 // Delete
        {"丸亀屋\x01\x04", "亀屋", 0},                            // Ctrl-A, Ctrl-D
        {"丸亀屋\x1b[D\x1b[D\x0b", "丸", 1},                      // Ctrl-K
        {"A\x1b[1;5DB", "BA", 1},                                 // Ctrl-Left moves too
        {"AB\x1b[15~\x1b[5~\x1bxC", "ABC", 3},                    // F5, PageUp, Alt-x dropped
        {"A\x1b[20000000000000000000000000000000000000000~B", "AB", 2},  // too long: dropped
        {"A\x1b[2\x01" "B", "BA", 1},                             // malformed, then Ctrl-A
        {"A\x80\xff\tB", "AB", 2},                                // invalid bytes, a tab
        {"e\xcc\x81\x7f", "e", 1},                                // a combining mark alone
    };
    for (const auto& c : cases) {
        line_editor fresh;
        editor = fresh;
        EXPECT_TRUE(type(c.keys).empty()) << c.keys;
        EXPECT_EQ(line_text(editor.line), c.line) << c.keys;
        EXPECT_EQ(editor.cursor, c.cursor) << c.keys;
    }
}

TEST_F(line_editing, enter_sends_the_line_and_history_recalls_it) {
    EXPECT_EQ(type("10\r"), std::vector<std::string>{"10"});
    EXPECT_EQ(type("x\n"), std::vector<std::string>{"x"});
    EXPECT_EQ(type("\r"), std::vector<std::string>{""});  // an empty line is sent, not kept
    EXPECT_EQ(type("dra\x1b[A"), std::vector<std::string>{});
    EXPECT_EQ(line_text(editor.line), "x");
    type("\x1b[A");
    EXPECT_EQ(line_text(editor.line), "10");
    type("\x1b[A");  // nothing older
    EXPECT_EQ(line_text(editor.line), "10");
    type("\x1b[B\x1b[B");
    EXPECT_EQ(line_text(editor.line), "dra");  // the draft comes back
    EXPECT_EQ(type("\x10\r"), std::vector<std::string>{"x"});  // Ctrl-P
}

TEST_F(line_editing, a_paste_is_text_and_its_lines_are_sent_one_by_one) {
    EXPECT_EQ(type("\x1b[200~丸亀\r\n8\nsave.sav\x1b[D\x7f\x1b[201~"),
              (std::vector<std::string>{"丸亀", "8"}));
    EXPECT_EQ(line_text(editor.line), "save.sav");  // keys inside a paste are not keys
    EXPECT_FALSE(editor.pasting);
}

TEST_F(line_editing, keys_split_across_reads_come_out_whole) {
    const std::string keys = "丸亀\x1b[D屋\x1b[3~\r";
    for (std::size_t split = 0; split <= keys.size(); ++split) {
        line_editor fresh;
        editor = fresh;
        std::vector<std::string> entered = type(keys.substr(0, split));
        for (std::string& line : type(keys.substr(split))) entered.push_back(line);
        EXPECT_EQ(entered, std::vector<std::string>{"丸屋"}) << split;
    }
}

TEST_F(line_editing, escape_alone_waits_and_is_then_forgotten) {
    type("A\x1b");
    EXPECT_TRUE(key_pending(editor));
    drop_pending_key(editor);
    type("[DB");  // typed afterwards: text, not a key
    EXPECT_EQ(line_text(editor.line), "A[DB");
}

TEST_F(line_editing, ctrl_d_on_an_empty_line_ends_the_input) {
    type("\x04");
    EXPECT_TRUE(editor.input_ended);
}

TEST_F(line_editing, the_line_is_drawn_and_redrawn_exactly) {
    editor.columns = 10;
    drawn = show_line(editor, 4);
    type("丸亀屋本");  // 8 columns from column 4: 亀 does not fit on the first row whole
    EXPECT_EQ(drawn, "\r\x1b[4C\x1b[J丸亀屋本");
    EXPECT_EQ(editor.cursor_row, 1);
    drawn.clear();
    type("\x1b[H");  // back to the first row, column 4
    EXPECT_EQ(drawn, "\x1b[1A\r\x1b[4C\x1b[J丸亀屋本\x1b[1A\r\x1b[4C");
    drawn.clear();
    EXPECT_EQ(type("\r"), std::vector<std::string>{"丸亀屋本"});
    EXPECT_EQ(drawn, "\r\x1b[4C\x1b[J丸亀屋本\r\n");
    EXPECT_FALSE(editor.shown);
}

TEST_F(line_editing, a_row_filled_to_the_edge_takes_the_cursor_to_the_next) {
    editor.columns = 4;
    drawn = show_line(editor, 0);
    type("ABCD");
    EXPECT_EQ(drawn, "\r\x1b[JABCD\r\n");
    EXPECT_EQ(editor.cursor_row, 1);
    drawn.clear();
    type("\r");
    EXPECT_EQ(drawn, "\x1b[1A\r\x1b[JABCD\r\n");  // no second line end
}

TEST_F(line_editing, output_columns_follow_wide_characters_tabs_and_wrapping) {
    EXPECT_EQ(column_after(0, "何個購入しますか？", 80), 18);
    EXPECT_EQ(column_after(0, "abc\nde", 80), 2);
    EXPECT_EQ(column_after(3, "\tx", 80), 9);
    EXPECT_EQ(column_after(0, "あいうえお", 9), 2);  // お wraps whole
    EXPECT_EQ(column_after(0, "abcd", 4), 0);
}

}  // namespace
