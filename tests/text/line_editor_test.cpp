// The line editor on its own, in UTF-8 with the page's cell widths: keys in, the line and the
// exact bytes that draw it out. The table of editing keys is the page's too.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>

#include "text/game_text.h"
#include "text/line_editor.h"
#include "text/utf8_characters.h"

namespace {

line_editor fresh_editor() {
    line_editor editor;
    editor.set = utf8_characters();
    return editor;
}

class line_editing : public ::testing::Test {
protected:
    // Types the keys in one piece and gives the lines entered.
    std::vector<std::string> type(std::string_view keys) {
        std::string screen;
        std::vector<std::string> entered;
        take_keys(editor, keys, screen, entered, notices);
        drawn += screen;
        return entered;
    }

    line_editor editor = fresh_editor();
    std::string drawn;
    std::string notices;
};

// The table's text: \xNN, \r, \n, \t and \\ stand for their bytes.
std::string unescape(std::string_view text) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\' || at + 1 == text.size()) {
            bytes += text[at];
            continue;
        }
        const char kind = text[++at];
        if (kind == 'x') {
            bytes += static_cast<char>(std::stoi(std::string(text.substr(at + 1, 2)), nullptr, 16));
            at += 2;
        } else {
            bytes += kind == 'r' ? '\r' : kind == 'n' ? '\n' : kind == 't' ? '\t' : kind;
        }
    }
    return bytes;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// Each row of the table typed in one piece and byte by byte: the same line, cursor, lines
// sent and count of notices.
TEST_F(line_editing, the_table_of_editing_keys) {
    std::ifstream table(EDITING_KEYS);
    ASSERT_TRUE(table.good()) << EDITING_KEYS;
    int rows = 0;
    for (std::string row; std::getline(table, row);) {
        if (row.empty() || row[0] == '#') continue;
        const std::vector<std::string> columns = split(row, '\t');
        ASSERT_EQ(columns.size(), 5u) << row;
        const std::string keys = unescape(columns[0]);
        std::vector<std::string> sent;
        if (columns[3] != "-") {
            for (const std::string& line : split(columns[3], '|')) sent.push_back(unescape(line));
        }
        for (const bool byte_by_byte : {false, true}) {
            editor = fresh_editor();
            notices.clear();
            std::vector<std::string> entered;
            if (byte_by_byte) {
                for (char key : keys) {
                    for (std::string& line : type(std::string(1, key))) entered.push_back(line);
                }
            } else {
                entered = type(keys);
            }
            EXPECT_EQ(line_text(editor.line), unescape(columns[1])) << columns[0];
            EXPECT_EQ(editor.cursor, std::stoul(columns[2])) << columns[0];
            EXPECT_EQ(entered, sent) << columns[0];
            EXPECT_EQ(std::count(notices.begin(), notices.end(), '\n'), std::stol(columns[4]))
                << columns[0] << ": " << notices;
        }
        ++rows;
    }
    EXPECT_GT(rows, 0);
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

// 200 pasted lines of 64 KiB would keep hundreds of megabytes as history: the history keeps
// what fits in its bound, the newest lines first, and Up recalls them.
std::size_t memory_held(const line_editor& editor) {
    std::size_t held = 0;
    for (const history_line& kept : editor.history) held += history_bytes(kept);
    return held;
}

TEST_F(line_editing, history_memory_stays_bounded_whatever_is_pasted) {
    for (const std::size_t length : {std::size_t{65536}, std::size_t{2000}}) {
        SCOPED_TRACE(length);
        std::string paste = "\x1b[200~";
        for (char i = 0; i < 100; ++i) paste += std::string(length, 'a') + char('0' + i % 10) + "\r";
        paste += "10\r\x1b[201~";
        ASSERT_EQ(type(paste).size(), 101u);
        EXPECT_EQ(memory_held(editor), editor.history_bytes);
        EXPECT_LE(editor.history_bytes, std::size_t{1} << 20);
        type("\x1b[A");
        EXPECT_EQ(line_text(editor.line), "10");
        type("\x1b[A");
        EXPECT_EQ(line_text(editor.line), length == 2000 ? std::string(2000, 'a') + "9" : "10");
        type("\x1b[B\r");
    }
    EXPECT_GT(editor.history.size(), 2u);  // the short lines' newest
}

TEST_F(line_editing, a_paste_is_text_and_its_lines_are_sent_one_by_one) {
    EXPECT_EQ(type("\x1b[200~丸亀\r\n8\nsave.sav\x1b[D\x7f\x1b[201~"),
              (std::vector<std::string>{"丸亀", "8"}));
    EXPECT_EQ(line_text(editor.line), "save.sav");  // keys inside a paste are not keys
    EXPECT_FALSE(editor.pasting);
}

TEST_F(line_editing, a_paste_ends_at_its_marker_even_after_a_cut_sequence) {
    EXPECT_EQ(type("\x1b[200~abc\x1bO\x1b[201~"), std::vector<std::string>{});
    EXPECT_FALSE(editor.pasting);
    EXPECT_EQ(line_text(editor.line), "abc");
    type("\x7f\x01\x04");  // keys again: Backspace, Ctrl-A, Ctrl-D
    EXPECT_EQ(line_text(editor.line), "b");
}

// Control strings pasted (a title, a colour query, a terminal's answers, as copied from a
// log) are dropped whole, payload and all, however they end; the paste's end still ends them.
TEST_F(line_editing, a_pasted_control_string_is_dropped_whole) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\x1b]0;title\x07" "b", "ab"},                   // OSC ended by BEL
        {"a\x1b]11;?\x1b\\b", "ab"},                       // OSC ended by ST
        {"a\x1bP1$r0m\x1b\\b", "ab"},                      // DCS
        {"a\x1b_apc\x18" "b", "ab"},                        // APC cancelled by CAN
        {"a\x1b]0;t\u009cVISIBLE", "aVISIBLE"},              // OSC ended by the 8-bit ST
        {"a\x1bPq\u009c" "b", "ab"},                          // and DCS
        {"a\x1b]0;never ended", "a"},                        // the paste's end ends it
    };
    for (const auto& [pasted, line] : cases) {
        editor = fresh_editor();
        EXPECT_EQ(type("\x1b[200~" + pasted + "\x1b[201~"), std::vector<std::string>{});
        EXPECT_EQ(line_text(editor.line), line) << pasted;
        EXPECT_FALSE(editor.pasting) << pasted;
        EXPECT_FALSE(editor.dropping_string) << pasted;
    }
    editor = fresh_editor();
    type("\x1b]1\r");  // typed, ESC ] is Alt and ], and what follows is typed as ever
    EXPECT_EQ(line_text(editor.line), "");
    EXPECT_EQ(type("1\r"), std::vector<std::string>{"1"});
}

// An emoji of several characters is one character to the player: one ? and one notice.
TEST_F(line_editing, an_emoji_of_several_characters_pastes_as_one_question_mark) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\U0001F468\u200D\U0001F469\u200D\U0001F467b", "a?b"},  // a family, joined by ZWJ
        {"a\U0001F44D\U0001F3FDb", "a?b"},                          // a skin tone
        {"a\u2764\uFE0Fb", "a?b"},                                   // a variation selector
        {"a\U0001F1EF\U0001F1F5\U0001F1EF\U0001F1F5b", "a??b"},    // two flags
        {"\U0001F600\U0001F600", "??"},                             // two emoji side by side
    };
    for (const auto& [pasted, line] : cases) {
        editor = fresh_editor();
        notices.clear();
        type("\x1b[200~" + pasted + "\x1b[201~");
        EXPECT_EQ(line_text(editor.line), line) << pasted;
        std::size_t notice_lines = 0;
        for (char c : notices) notice_lines += c == '\n' ? 1 : 0;
        EXPECT_EQ(notice_lines, static_cast<std::size_t>(std::count(line.begin(), line.end(), '?'))) << pasted;
    }
}

// One rule for characters that go together, pasted into the editor and piped to the game
// alike: a keycap is one ?, a presentation hint after a character CP932 has is dropped, and a
// ZWJ beside a character CP932 has leaves that character be.
TEST_F(line_editing, characters_that_go_together_take_one_rule_pasted_and_piped) {
    const struct {
        std::string text, line;
        int notices;
    } cases[] = {
        {"1\uFE0F\u20E3", "?", 1},                          // a keycap
        {"#\u20E3x", "?x", 1},                              // a keycap without its selector
        {"12\u20E3", "1?", 1},                              // only the digit before it
        {"\u2606\uFE0F", "\u2606", 0},                       // ☆ drawn as an emoji: still ☆
        {"\U0001F600\u200D\u3042", "?\u3042", 1},            // 😀, ZWJ, あ
        {"\u3042\u200D\U0001F600", "\u3042?", 1},            // あ, ZWJ, 😀
        {"a\U0001F468\u200D\U0001F469\u200D\U0001F467b", "a?b", 1},  // a family
        {"a\U0001F1EF\U0001F1F5b", "a?b", 1},              // a flag
        {"\u20E3", "?", 1},                                 // a keycap mark alone
        {"1\uFE0F\uFE0F\u20E3", "1?", 1},                   // one hint keeps a keycap, not two
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        editor = fresh_editor();
        notices.clear();
        type("\x1b[200~" + c.text + "\x1b[201~");
        EXPECT_EQ(line_text(editor.line), c.line);
        EXPECT_EQ(std::count(notices.begin(), notices.end(), '\n'), c.notices) << notices;
        // Piped, in any two pieces, what the first left open carried to the second.
        std::string line_cp932, no_notices;
        typed_text_to_cp932(c.line, true, line_cp932, no_notices);
        for (std::size_t split = 0; split <= c.text.size(); ++split) {
            std::string sent, piped_notices;
            sequence_state open;
            const std::size_t used =
                typed_text_to_cp932(c.text.substr(0, split), false, sent, piped_notices, open);
            typed_text_to_cp932(c.text.substr(used), true, sent, piped_notices, open);
            EXPECT_EQ(sent, line_cp932) << split;
            EXPECT_EQ(std::count(piped_notices.begin(), piped_notices.end(), '\n'), c.notices)
                << split;
        }
    }
}

// A megabyte pasted in pieces as a terminal delivers them: the line keeps its first 64 KiB and
// costs time in proportion to what was pasted (it took half a minute when each character
// counted the whole line again).
TEST_F(line_editing, a_megabyte_paste_is_cut_at_the_line_limit_in_linear_time) {
    const std::string megabyte(1 << 20, 'x');
    const auto started = std::chrono::steady_clock::now();
    type("\x1b[200~");
    for (std::size_t at = 0; at < megabyte.size(); at += 1 << 16) {
        type(std::string_view(megabyte).substr(at, 1 << 16));
    }
    type("\x1b[201~");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(editor.line.size(), 65536u);
    EXPECT_EQ(editor.line_bytes, 65536u);
    EXPECT_LT(took.count(), 2.0) << took.count() << " s";  // far below, even under sanitizers
    std::cout << "a 1 MiB paste took " << took.count() << " s\n";
}

TEST_F(line_editing, keys_split_across_reads_come_out_whole) {
    const std::string keys = "丸亀\x1b[D屋\x1b[3~\x1b[[A\x1bO2P\x1b[M !!\r";
    for (std::size_t split = 0; split <= keys.size(); ++split) {
        editor = fresh_editor();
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
    const character_set set = utf8_characters();
    EXPECT_EQ(column_after(set, 0, "何個購入しますか？", 80), 18);
    EXPECT_EQ(column_after(set, 0, "abc\nde", 80), 2);
    EXPECT_EQ(column_after(set, 3, "\tx", 80), 9);
    EXPECT_EQ(column_after(set, 0, "あいうえお", 9), 2);  // お wraps whole
    EXPECT_EQ(column_after(set, 0, "abcd", 4), 0);
}

}  // namespace
