// The session both hosts keep: typed lines reach the game as CP932, a native field keeps what
// the editor would let in, and an uploaded name is one word as the game reads it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "text/game_text.h"
#include "text/question_hints.h"
#include "text/text_session.h"
#include "text/utf8_characters.h"

namespace {

text_session utf8_session() {
    text_session session;
    session.editor.set = utf8_characters();
    return session;
}

TEST(text_session, typed_lines_reach_the_game_as_cp932_with_their_line_end) {
    text_session session = utf8_session();
    std::string screen, notices;
    std::vector<std::string> lines;
    take_keys(session, "丸亀屋\r1\r", screen, lines, notices);
    EXPECT_EQ(lines, (std::vector<std::string>{"\x8a\xdb\x8b\x54\x89\xae\n", "1\n"}));
    EXPECT_EQ(notices, "");
}

TEST(text_session, the_game_s_character_split_between_pieces_is_shown_whole) {
    text_session session = utf8_session();
    std::string shown;
    show_game_bytes(session, "A\x8a", false, shown);
    show_game_bytes(session, "\xdb\n", false, shown);
    EXPECT_EQ(shown, "A丸\n");
    start_new_game(session, 80);  // a new game forgets a lead byte left waiting
    show_game_bytes(session, "\x8a", false, shown);
    start_new_game(session, 80);
    show_game_bytes(session, "B", true, shown);
    EXPECT_EQ(shown, "A丸\nB");
}

// A line holds as many bytes as the game takes for a store name (65,536), counted as the game
// gets them: 店 is two bytes there, three in UTF-8.
TEST(text_session, the_line_limit_counts_the_bytes_the_game_gets) {
    text_session session = utf8_session();
    std::string screen, notices;
    std::vector<std::string> lines;
    take_keys(session, "\x1b[200~" + std::string(65534, 'a') + "店店\x1b[201~\r", screen, lines,
              notices);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(65534, 'a') + "\x93\x58\n");
}

// Up recalls what was answered to the question now asked, the game's last line: at the
// month's end the earlier month's-end answers, never the menu's 10, and at the menu the 10.
TEST(text_session, history_recalls_the_answers_to_the_question_asked) {
    text_session session = utf8_session();
    const auto cp932 = [](const std::string& utf8) {
        std::string bytes, notices;
        typed_text_to_cp932(utf8, true, bytes, notices);
        return bytes;
    };
    const std::string menu = cp932("(ロード→9 何もしない→10)\r\n");
    const std::string month_end = cp932("何か1文字を入力し、エンターキーを押してください。\n");
    std::string shown, screen, notices;
    std::vector<std::string> lines;
    const auto at = [&](const std::string& question, const std::string& keys) {
        show_game_bytes(session, "status\n" + question, false, shown);
        take_keys(session, keys, screen, lines, notices);
        return line_text(session.editor.line);
    };
    EXPECT_EQ(at(menu, "10\r"), "");
    EXPECT_EQ(at(month_end, "\x1b[A"), "");  // no month's end answered yet: not the 10
    EXPECT_EQ(at(month_end, "x\r"), "");
    EXPECT_EQ(at(menu, "\x1b[A"), "10");
    EXPECT_EQ(at(menu, "\x15" "10\r"), "");
    EXPECT_EQ(at(month_end, "\x1b[A"), "x");
    EXPECT_EQ(at(month_end, "\x1b[A"), "x");  // nothing older at this question
    EXPECT_EQ(at(month_end, "\x1b[B"), "");   // back to the line being typed
    EXPECT_EQ(lines, (std::vector<std::string>{"10\n", "x\n", "10\n"}));
}

// Enter alone at a pause for a key only goes on waiting: the first time in a game, the player
// is told what it wants. The pauses are the game's own lines, as its transcripts show them.
std::vector<std::string> pauses_in_the_transcripts() {
    std::vector<std::string> pauses;
    for (const char* name : {"first_months", "game_over"}) {
        std::ifstream transcript(std::string(TRANSCRIPT_CASES) + "/" + name + "/expected.txt");
        for (std::string line; std::getline(transcript, line);) {
            if (line.find("1文字を入力し") != std::string::npos) pauses.push_back(line);
        }
    }
    return pauses;
}

TEST(text_session, enter_alone_at_a_pause_for_a_key_is_told_once_what_it_wants) {
    const std::vector<std::string> pauses = pauses_in_the_transcripts();
    ASSERT_GE(pauses.size(), 2u);
    for (const std::string& pause : pauses) {
        SCOPED_TRACE(pause);
        text_session session = utf8_session();
        std::string cp932, shown, screen, notices;
        typed_text_to_cp932(pause + "\n", true, cp932, notices);
        std::vector<std::string> lines;
        show_game_bytes(session, "menu?\n", false, shown);
        take_keys(session, "\r", screen, lines, notices);
        EXPECT_EQ(notices, "");  // at another question Enter alone is an answer like any
        show_game_bytes(session, cp932, false, shown);
        take_keys(session, "\r\r", screen, lines, notices);
        const std::string hint =
            "marutebo: 文字をひとつ (x など) 入れてから Enter を押してください (type one character, x say, then Enter)\n";
        EXPECT_EQ(notices, hint);
        EXPECT_EQ(lines, (std::vector<std::string>{"\n", "\n", "\n"}));
        start_new_game(session, 80);
        show_game_bytes(session, cp932, false, shown);
        take_keys(session, "\r", screen, lines, notices);
        EXPECT_EQ(notices, hint + hint);  // a new game, once again
    }
}

// The questions the text core knows are the game's own lines: every line of every transcript
// is looked at, and each kind of question is met at least once.
TEST(question_hints, know_the_game_s_questions_as_its_transcripts_show_them) {
    int pauses = 0, names = 0, files = 0;
    for (const char* name : {"every_action", "first_months", "game_over", "hostile_input"}) {
        std::ifstream transcript(std::string(TRANSCRIPT_CASES) + "/" + name + "/expected.txt");
        for (std::string line; std::getline(transcript, line);) {
            std::string cp932, notices;
            typed_text_to_cp932(line, true, cp932, notices);
            const bool pause = line.find("1文字を入力し") != std::string::npos;
            const bool store = line == "はじめる店の名前を入力してください";
            const bool file = line.find("ファイル名を入れてください。") != std::string::npos;
            EXPECT_EQ(wants_one_character(cp932), pause) << line;
            EXPECT_EQ(wants_store_name(cp932), store) << line;
            EXPECT_EQ(wants_file_name(cp932), file) << line;
            pauses += pause;
            names += store;
            files += file;
        }
    }
    EXPECT_GT(pauses, 0);
    EXPECT_GT(names, 0);
    EXPECT_GT(files, 0);
}

// The store's name is one word: a name with a blank in it is told what the game takes of it
// (the rest of the line is read by the next question).
TEST(text_session, a_store_name_with_a_blank_is_told_what_the_game_takes) {
    const struct {
        std::string typed, taken;  // taken: "" when nothing is said
    } cases[] = {
        {"Bob's Shop", "Bob's"}, {"丸亀 屋", "丸亀"}, {"  ABC def", "ABC"},
        {"丸亀屋", ""}, {"ABC  ", ""}, {"丸　亀", ""},  // a full-width space ends no word
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        text_session session = utf8_session();
        std::string cp932, shown, screen, notices;
        typed_text_to_cp932("はじめる店の名前を入力してください\n", true, cp932, notices);
        show_game_bytes(session, cp932, false, shown);
        std::vector<std::string> lines;
        take_keys(session, "\x1b[200~" + c.typed + "\x1b[201~\r", screen, lines, notices);
        EXPECT_EQ(notices, c.taken.empty() ? "" : "marutebo: 名前は空白のところで終わります。店の名前は " + c.taken +
                                                  " になります (a blank ends the name: the store is named " +
                                                  c.taken + ")\n");
        take_keys(session, "\x1b[200~" + c.typed + "\x1b[201~\r", screen, lines, notices);
        show_game_bytes(session, "(menu)\n", false, shown);
        notices.clear();
        take_keys(session, "a b\r", screen, lines, notices);
        EXPECT_EQ(notices, "");  // at another question a blank is nothing to say
    }
}

// The hints and notices in the language the player chose; in both until a choice is made.
TEST(text_session, says_its_hints_and_notices_in_the_chosen_language) {
    const struct {
        dialogue_language words;
        std::string pause, name, missing, sent_as_question_mark;
    } cases[] = {
        {dialogue_language::both,
         "marutebo: 文字をひとつ (x など) 入れてから Enter を押してください (type one character, x say, then Enter)\n",
         "marutebo: 名前は空白のところで終わります。店の名前は Bob's になります (a blank ends the name: the store is named Bob's)\n",
         "marutebo: 「€」(U+20AC) は CP932 にないため入力できません (not in CP932; not typed)\n",
         "marutebo: 「€」(U+20AC) は CP932 にないため ? として送りました (not in CP932; sent as ?)\n"},
        {dialogue_language::japanese, "marutebo: 文字をひとつ (x など) 入れてから Enter を押してください\n",
         "marutebo: 名前は空白のところで終わります。店の名前は Bob's になります\n",
         "marutebo: 「€」(U+20AC) は CP932 にないため入力できません\n",
         "marutebo: 「€」(U+20AC) は CP932 にないため ? として送りました\n"},
        {dialogue_language::english, "marutebo: type one character, x say, then Enter\n",
         "marutebo: a blank ends the name: the store is named Bob's\n",
         "marutebo: \"€\" (U+20AC): not in CP932; not typed\n",
         "marutebo: \"€\" (U+20AC): not in CP932; sent as ?\n"},
    };
    for (const auto& c : cases) {
        text_session session = utf8_session();
        session.editor.words = c.words;
        std::string cp932, shown, screen, notices;
        std::vector<std::string> lines;
        typed_text_to_cp932("はじめる店の名前を入力してください\n", true, cp932, notices);
        show_game_bytes(session, cp932, false, shown);
        take_keys(session, "Bob's Shop\r", screen, lines, notices);
        EXPECT_EQ(notices, c.name);
        notices.clear();
        cp932.clear();
        typed_text_to_cp932("何か1文字を入力し、エンターキーを押してください。\n", true, cp932, notices);
        show_game_bytes(session, cp932, false, shown);
        take_keys(session, "€\r", screen, lines, notices);
        EXPECT_EQ(notices, c.missing + c.pause);  // the € as it is typed, then Enter alone
        notices.clear();
        std::string sent;
        sequence_state open;
        typed_text_to_cp932("€", true, sent, notices, open, c.words);
        EXPECT_EQ(sent, "?");
        EXPECT_EQ(notices, c.sent_as_question_mark);
    }
}

TEST(typed_field_text, keeps_what_the_editor_lets_in) {
    const struct {
        std::string typed, kept;
        bool noticed;
    } cases[] = {
        {"丸亀屋", "丸亀屋", false},
        {"か\u3099きく", "がきく", false},       // a mark composed, as an input method may send it
        {"a\x1b[Db\tc\x7f", "a[Dbc", false},      // controls are text here, never keys
        {"店😀名", "店名", true},                  // not in CP932: left out, and said
        {"～㈱①髙Ⅲ￥\\~", "～㈱①髙Ⅲ￥\\~", false},
    };
    for (const auto& c : cases) {
        std::string notices;
        EXPECT_EQ(typed_field_text(c.typed, notices, dialogue_language::both), c.kept) << c.typed;
        EXPECT_EQ(!notices.empty(), c.noticed) << c.typed;
    }
}

TEST(enter_field_line, sends_the_field_s_line_as_a_typed_line) {
    text_session session = utf8_session();
    std::string screen, notices;
    std::vector<std::string> lines;
    enter_field_line(session, "丸亀\x1b[A屋", screen, lines, notices);
    EXPECT_EQ(lines, std::vector<std::string>{"\x8a\xdb\x8b\x54[A\x89\xae\n"});
    EXPECT_EQ(session.editor.history.size(), 1u);  // Up recalls it in the terminal too
}

TEST(name_as_one_word, makes_each_byte_that_ends_a_word_or_controls_an_underscore) {
    const struct {
        std::string name;
        std::string cp932;  // empty: refused
    } cases[] = {
        {"my save.sav", "my_save.sav"},
        {"a\tb\nc\rd\ve\ff", "a_b_c_d_e_f"},
        {"a\x01" "b\x1b[2J\x7f.sav", "a_b_[2J_.sav"},  // control bytes could never be typed
        {"丸\u3000亀.sav", "\x8a\xdb\x81\x40\x8b\x54.sav"},  // the full-width space stays
        {"セーブ😀.sav", ""},
    };
    for (const auto& c : cases) {
        std::string cp932;
        EXPECT_EQ(name_as_one_word(c.name, cp932), !c.cp932.empty()) << c.name;
        if (!c.cp932.empty()) {
            EXPECT_EQ(cp932, c.cp932) << c.name;
        }
    }
}

}  // namespace
