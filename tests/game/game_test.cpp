// Whole games played in-process under a frozen clock. With the clock at second 1 every month
// starts from generator state 1: the share price is 58 and a settlement without debt sells
// 9 of 50 pieces and books a chance expense of 196.
#include <gtest/gtest.h>

#include "support/transcript.h"

namespace {

const std::string menu_recovery =
    lines({"正しい入力では、ありません!!"_cp932, "もう一度入力してください!!"_cp932, ""}) + menu();

const std::string opening_retry =
    lines({"正しい入力では、ありません!!"_cp932, "もう一度入力してください!!(y→1/n→2)"_cp932});

std::string first_month(const std::string& name = "ABC") {
    return game_start(name) + status_report(new_game(name, 58)) + menu();
}

std::string first_menu(const std::string& name = "ABC") { return opening() + first_month(name); }

TEST(opening_question, answers_decide_whether_a_game_starts) {
    const std::pair<std::string, std::string> cases[] = {
        {"2\n", opening() + lines({"では終了します。"_cp932})},
        {"0\n3\n-1\n2\n", opening() + opening_retry + opening_retry + opening_retry +
                              lines({"では終了します。"_cp932})},
        {"3 1\nABC\n0\n", opening() + opening_retry + first_month()},
        {"3abc\n2\n", opening() + opening_retry + opening_retry + lines({"では終了します。"_cp932})},
        {"1 ABC\n0\n", first_menu()},
    };
    for (const auto& [input, transcript] : cases) EXPECT_EQ(play(input), transcript) << input;
}

TEST(month_loop, a_new_game_reaches_the_first_menu_and_choice_0_ends_it_at_once) {
    EXPECT_EQ(play("1\nABC\n0\n10\n"), first_menu());
}

TEST(month_loop, invalid_choices_and_letters_show_the_menu_again_without_the_status) {
    EXPECT_EQ(play("1\nABC\n11\n-1\nabc 5\n0\n"),
              first_menu() + invalid_choice + menu() + invalid_choice + menu() + menu_recovery);
}

TEST(month_loop, a_second_word_in_the_store_name_is_read_by_the_menu) {
    EXPECT_EQ(play("1\nA B\n0\n"), first_menu("A") + menu_recovery);
}

TEST(month_loop, a_very_long_store_name_keeps_its_first_65536_bytes_in_whole_characters) {
    const std::string a(65534, 'A');
    // 亜 is 88 9F: its trail byte is also a lead byte, so only counting from the start tells
    // a whole character from half of one.
    const std::pair<std::string, std::string> cases[] = {
        {a + "AAA", a + "AA"},
        {a + "A亜"_cp932, a + "A"},         // the lead byte of 亜 would be byte 65536: it goes
        {a + "亜亜"_cp932, a + "亜"_cp932},       // 亜 ends exactly at the limit and stays whole
        {a + "亜"_cp932, a + "亜"_cp932},         // not cut at all
        {a + "A\x88", a + "A\x88"},  // a lone lead byte as typed, within the limit, stays
    };
    for (const auto& [typed, kept] : cases) {
        EXPECT_EQ(play("1\n" + typed + " 0\n"), opening() + first_month(kept)) << typed.size();
    }
}

TEST(month_loop, a_line_that_cannot_be_written_ends_the_program_with_status_1) {
    struct refusing_output : console_output {
        bool write_bytes(std::string_view) override { return false; }
    };
    refusing_output refusing;
    string_input in("1\nABC\n0\n");
    EXPECT_EQ(play_marutebo(in, refusing, [] { return std::int64_t{1}; }), 1);
    EXPECT_EQ(in.taken(), 0u);  // it stopped at the banner, before reading anything
}

TEST(month_loop, several_answers_on_one_line_are_read_without_waiting) {
    game_state month_2 = new_game("ABC", 58);
    month_2.month = 2;
    month_2.funds = 1000 - 30 - 150 + 4 * 15 - 196;
    month_2.goods = 80 - 15;  // 80 pieces sell 15 at draw 6334
    EXPECT_EQ(play("1 ABC 2 30 x 0\n"),
              first_menu() +
                  lines({"商品を仕入れます。１つあたり1万円となります。何個購入しますか？"_cp932,
                         "現在は 50 / 200 個あります"_cp932, "30 個購入しました。30 万円になります。"_cp932,
                         "", "決算"_cp932, "社員の給料・・・ 15 人で、一人あたり10万円で150になります。"_cp932,
                         "商品が 15 個売れましたので、売り上げ金額は 60万円になります。"_cp932,
                         "借金はありません。"_cp932, "臨時支出が 196 万円ありました!!"_cp932}) +
                  pause_prompt + status_report(month_2) + menu());
}

struct settled_month_case {
    const char* story;
    std::string input;
    std::int64_t clock;
    int share_price;
    std::string action_lines;      // the action's own lines, before the settlement
    std::string settlement_lines;  // from the salaries to the chance event
    int funds, goods, debt;        // in month 2
};

TEST(settlement, closes_the_month_and_the_next_one_starts_with_a_new_status) {
    const std::string salaries = "社員の給料・・・ 15 人で、一人あたり10万円で150になります。"_cp932;
    const settled_month_case cases[] = {
        {"choice 10 and a chance expense", "1\nABC\n10\nx\n0\n", 1, 58, "",
         lines({salaries, "商品が 9 個売れましたので、売り上げ金額は 36万円になります。"_cp932,
                "借金はありません。"_cp932, "臨時支出が 196 万円ありました!!"_cp932}),
         1000 - 150 + 36 - 196, 41, 0},
        // Second 5: price 74, then 18 of 50 pieces sold and an income of 261.
        {"a chance income", "1\nABC\n10\nx\n0\n", 5, 74, "",
         lines({salaries, "商品が 18 個売れましたので、売り上げ金額は 72万円になります。"_cp932,
                "借金はありません。"_cp932, "臨時収入が 261 万円ありました!!"_cp932}),
         1000 - 150 + 72 + 261, 32, 0},
        // The rate takes the draw that the selector takes without a debt: 11 %, then
        // selector 2, no chance event.
        {"interest on a debt, with a draw of its own", "1\nABC\n4\n500\nx\n0\n", 1, 58,
         lines({"借金をします。"_cp932, "いくら借りますか？"_cp932, "では、500万円借ります。"_cp932}),
         lines({salaries, "商品が 9 個売れましたので、売り上げ金額は 36万円になります。"_cp932,
                "利息は 11 %です。"_cp932, "借金が 500万円ありますので、"_cp932, "利息を 55 万円払います。"_cp932}),
         1500 - 150 + 36 - 55, 41, 500},
    };
    for (const settled_month_case& c : cases) {
        game_state month_2 = new_game("ABC", c.share_price);
        month_2.month = 2;
        month_2.funds = c.funds;
        month_2.goods = c.goods;
        month_2.debt = c.debt;
        EXPECT_EQ(play(c.input, c.clock),
                  opening() + game_start("ABC") + status_report(new_game("ABC", c.share_price)) +
                      menu() + c.action_lines + lines({"", "決算"_cp932}) + c.settlement_lines +
                      pause_prompt + status_report(month_2) + menu())
            << c.story;
    }
}

TEST(settlement, funds_below_1_end_the_game_after_the_pause) {
    // 17 shares at 58 leave 14; the settlement takes it to -296.
    EXPECT_EQ(play("1\nABC\n6\n17\nx\n1\n"),
              first_menu() +
                  lines({"株を購入します。現在の株価格は 58 万円です。"_cp932, "現在は0 株もっています"_cp932,
                         "何株買いますか？"_cp932, "では、 17 株買います。"_cp932, "986 万円になります。"_cp932, "",
                         "決算"_cp932, "社員の給料・・・ 15 人で、一人あたり10万円で150になります。"_cp932,
                         "商品が 9 個売れましたので、売り上げ金額は 36万円になります。"_cp932,
                         "借金はありません。"_cp932, "臨時支出が 196 万円ありました!!"_cp932, "ゲームオーバー"_cp932,
                         "なにか1文字を入力し、エンターを押してください。"_cp932}));
}

TEST(settlement, two_letters_at_the_pause_leave_the_second_for_the_menu) {
    const std::string output = play("1\nABC\n10\nxy\n0\n");
    const std::string tail = pause_prompt + std::string(64, '-');
    ASSERT_NE(output.find(tail), std::string::npos);
    EXPECT_TRUE(output.ends_with(menu() + menu_recovery));
}

TEST(end_of_input, ends_the_program_quietly_at_every_kind_of_read) {
    const std::string settled_month =
        lines({"", "決算"_cp932, "社員の給料・・・ 15 人で、一人あたり10万円で150になります。"_cp932,
               "商品が 9 個売れましたので、売り上げ金額は 36万円になります。"_cp932,
               "借金はありません。"_cp932, "臨時支出が 196 万円ありました!!"_cp932});
    const std::pair<std::string, std::string> cases[] = {
        {"", opening()},
        {"\n \n", opening()},
        {"-", opening() + opening_retry},
        {"1\n", opening() + lines({"それではゲーム本編開始します。"_cp932,
                                    "はじめる店の名前を入力してください"_cp932})},
        {"1\nABC\n", first_menu()},
        {"1\nABC\n-", first_menu() + menu_recovery},
        {"1\nABC\n2\n", first_menu() + lines({"商品を仕入れます。１つあたり1万円となります。何個購入しますか？"_cp932,
                                              "現在は 50 / 200 個あります"_cp932})},
        {"1\nABC\n3 ", first_menu() + lines({"店を新しく建てます。4000万円、使える社員50人必要になります。"_cp932,
                                            "新築しますか？(y→1 n→2)"_cp932})},
        {"1\nABC\n8", first_menu() + lines({"保存するファイル名を入れてください。(例 save.sav)"_cp932})},
        {"1\nABC\n10\n", first_menu() + settled_month + pause_prompt},
    };
    for (const auto& [input, transcript] : cases) EXPECT_EQ(play(input), transcript) << input;
}

}  // namespace
