// Each business action called directly: its exact lines, the fields it leaves and its result.
// A refused or cancelled action must leave every field as it was.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "actions/actions.h"
#include "support/transcript.h"

namespace {

using fields = std::array<int, 4>;  // the action's fields, in the order it takes them

// One call of an action. The output is everything the call writes, so an added or missing line
// fails the case; for a refusal, after repeats before.
struct action_case {
    const char* input;
    fields before;
    std::string output;
    fields after;
    action_result result;
};

using action_call = std::function<action_result(console&, fields&)>;

// Gives each case its own console and copy of the starting fields, so no case sees what another
// left. The call changes that copy by reference, and a failure shows the case's input.
void check_cases(const action_call& call, std::initializer_list<action_case> cases) {
    for (const action_case& c : cases) {
        scripted_console console_under_test(c.input);
        fields values = c.before;
        const action_result result = call(console_under_test.io, values);
        EXPECT_EQ(console_under_test.out.bytes, c.output) << c.input;
        EXPECT_EQ(values, c.after) << c.input;
        EXPECT_EQ(result, c.result) << c.input;
    }
}

// Answers a number outside the choices, such as 0 or 3 where 1 or 2 is asked for, and a negative
// count of shares; build_shop gives it for letters too.
const std::string bad_answer = lines({"不正な入力です!!"_cp932, "始めに戻ります"_cp932});
const std::string cancel_on_zero = lines({"0と入力されましたので、やめます。"_cp932});
// Refuses an answer whose result would leave the range of int, such as one more on a field at
// 2147483647.
const std::string too_large = lines({"数値が大きすぎます!!"_cp932});
// The retry line need not repeat the first question: buying shares asks 何株買いますか？ and then
// 何株購入しますか？.
std::string not_a_number(const std::string& retry) {
    return lines({"正しい入力では、ありません!!"_cp932, retry});
}

// Generator states whose next draw is 0 (one person hired) and 32767 (ten people).
constexpr std::uint32_t draws_0 = 2708534849u;
constexpr std::uint32_t draws_32767 = 4028364353u;

// The fields are total staff, usable staff and funds. Exactly 100 is enough and leaves 0, while 99
// is refused. A hire raises both staff counts: a draw of 32767 takes 15 and 5 to 25 and 15.
TEST(recruit_staff, hires_1_to_10_for_100_and_keeps_a_draw_only_when_carried_out) {
    struct recruit_case {
        action_case c;
        std::uint32_t state;
        // Whether the call must move the generator on. A refusal leaves the state alone, even when
        // it comes from the hires themselves: 2147483640 + 10 would pass 2147483647.
        bool draws;
    };
    const std::string ask = lines({"社員を募集します。100万円かかりますがよろしいですか？(y→1 n→2)"_cp932});
    const recruit_case cases[] = {
        {{"1\n", {15, 5, 1000}, lines({"5 / 15人"_cp932}) + ask + lines({"社員が 10 人増えました"_cp932}),
          {25, 15, 900}, carried_out}, draws_32767, true},
        {{"1\n", {15, 5, 100}, lines({"5 / 15人"_cp932}) + ask + lines({"社員が 1 人増えました"_cp932}),
          {16, 6, 0}, carried_out}, draws_0, true},
        {{"1\n", {15, 5, 99}, lines({"5 / 15人"_cp932}) + ask + lines({"資金が足りません!!"_cp932}),
          {15, 5, 99}, refused}, draws_0, false},
        {{"2\n", {15, 5, 1000}, lines({"5 / 15人"_cp932}) + ask + lines({"では、やめます"_cp932}),
          {15, 5, 1000}, refused}, draws_0, false},
        {{"0\n", {15, 5, 1000}, lines({"5 / 15人"_cp932}) + ask + bad_answer, {15, 5, 1000}, refused},
         draws_0, false},
        {{"-1\n", {15, 5, 1000}, lines({"5 / 15人"_cp932}) + ask + bad_answer, {15, 5, 1000}, refused},
         draws_0, false},
        {{"yes\n1\n", {15, 5, 1000},
          lines({"5 / 15人"_cp932}) + ask + not_a_number("もう一度入力してください!!(y→1/n→2)"_cp932) +
              lines({"社員が 1 人増えました"_cp932}),
          {16, 6, 900}, carried_out}, draws_0, true},
        {{"1\n", {2147483640, 5, 1000}, lines({"5 / 2147483640人"_cp932}) + ask + too_large,
          {2147483640, 5, 1000}, refused}, draws_32767, false},
    };
    for (const recruit_case& rc : cases) {
        // A new generator for each case, kept outside the call so that its state can be compared
        // afterwards.
        random_source random{rc.state, {}};
        check_cases(
            [&random](console& io, fields& f) { return recruit_staff(io, random, f[0], f[1], f[2]); },
            {rc.c});
        EXPECT_EQ(random.state != rc.state, rc.draws) << rc.c.input;
    }
}

// The fields are funds, goods held and room for goods. 150 fills 50 / 200 exactly and 151 is one
// too many. 5000 breaks both limits and gets only the funds line: that refusal ends the action,
// where a lack of room asks again.
TEST(purchase_goods, buys_within_funds_and_room_and_asks_again_when_it_does_not_fit) {
    const std::string ask = lines({"商品を仕入れます。１つあたり1万円となります。何個購入しますか？"_cp932,
                                   "現在は 50 / 200 個あります"_cp932});
    // Followed by the whole question again. Nothing typed is dropped, so in "151 150" the second
    // number on the same line answers the repeated question.
    const std::string does_not_fit = lines({"倉庫に入りきりません!!"_cp932, "もう一度入力してください。"_cp932});
    // A negative count runs the same sum backwards: -5 gives funds 1005 and goods 45. With
    // -2147483648 the funds would become 2147484648, past int, hence the too-large line.
    check_cases([](console& io, fields& f) { return purchase_goods(io, f[0], f[1], f[2]); },
                {
                    {"150\n", {1000, 50, 200}, ask + lines({"150 個購入しました。150 万円になります。"_cp932}),
                     {850, 200, 200}, carried_out},
                    {"151\n0\n", {1000, 50, 200}, ask + does_not_fit + ask + cancel_on_zero,
                     {1000, 50, 200}, refused},
                    {"151 150\n", {1000, 50, 200},
                     ask + does_not_fit + ask + lines({"150 個購入しました。150 万円になります。"_cp932}),
                     {850, 200, 200}, carried_out},
                    {"1000\n", {1000, 50, 2000},
                     lines({"商品を仕入れます。１つあたり1万円となります。何個購入しますか？"_cp932,
                            "現在は 50 / 2000 個あります"_cp932,
                            "1000 個購入しました。1000 万円になります。"_cp932}),
                     {0, 1050, 2000}, carried_out},
                    {"5000\n", {1000, 50, 200}, ask + lines({"資金が足りません!!"_cp932}),
                     {1000, 50, 200}, refused},
                    {"0\n", {1000, 50, 200}, ask + cancel_on_zero, {1000, 50, 200}, refused},
                    {"-5\n", {1000, 50, 200}, ask + lines({"-5 個購入しました。-5 万円になります。"_cp932}),
                     {1005, 45, 200}, carried_out},
                    {"abc\n0\n", {1000, 50, 200}, ask + not_a_number("何個購入しますか？"_cp932) + cancel_on_zero,
                     {1000, 50, 200}, refused},
                    {"-2147483648\n", {1000, 50, 200}, ask + too_large, {1000, 50, 200}, refused},
                });
}

// Reading stops at the first byte that is no digit: 12 is bought, 50 + 12 = 62, and the letters
// stay for whatever reads next.
TEST(purchase_goods, leaves_text_after_the_count_for_the_next_read) {
    scripted_console console_under_test("12abc\n");
    int funds = 1000, goods = 50;
    EXPECT_EQ(purchase_goods(console_under_test.io, funds, goods, 200), carried_out);
    EXPECT_EQ(goods, 62);
    EXPECT_EQ(console_under_test.rest_of_input(), "abc\n");
}

// The fields are funds, shops, usable staff and room for goods. Exactly 4000 and 50 are enough,
// and 10 of the 50 staff are used: 4000, 1, 50, 200 becomes 0, 2, 40, 300. The room grows by 100,
// so 2147483600 is refused as too large.
TEST(build_shop, needs_4000_and_50_usable_staff_and_adds_a_shop_with_room) {
    const std::string ask = lines({"店を新しく建てます。4000万円、使える社員50人必要になります。"_cp932,
                                   "新築しますか？(y→1 n→2)"_cp932});
    const std::string short_of = lines({"資金または、社員が足りません!!"_cp932});
    check_cases([](console& io, fields& f) { return build_shop(io, f[0], f[1], f[2], f[3]); },
                {
                    {"1\n", {1000, 1, 5, 200}, ask + short_of, {1000, 1, 5, 200}, refused},
                    {"1\n", {4000, 1, 50, 200},
                     ask + lines({"では、店を建てます。特急工事ですので１ヶ月でできます。"_cp932}),
                     {0, 2, 40, 300}, carried_out},
                    {"1\n", {3999, 1, 60, 200}, ask + short_of, {3999, 1, 60, 200}, refused},
                    {"1\n", {5000, 1, 49, 200}, ask + short_of, {5000, 1, 49, 200}, refused},
                    {"2\n", {5000, 1, 50, 200}, ask + lines({"では、やめます"_cp932}), {5000, 1, 50, 200},
                     refused},
                    {"3\n", {5000, 1, 50, 200}, ask + bad_answer, {5000, 1, 50, 200}, refused},
                    {"abc\n", {5000, 1, 50, 200}, ask + bad_answer, {5000, 1, 50, 200}, refused},
                    {"1\n", {5000, 1, 50, 2147483600}, ask + too_large, {5000, 1, 50, 2147483600},
                     refused},
                });
}

// build_shop does not recover from letters itself. It returns with the failed mark set and the
// bytes in place, which the next question for a number has to clear.
TEST(build_shop, letters_leave_the_input_failed_with_the_text_unread) {
    scripted_console console_under_test("abc\n");
    int funds = 5000, shops = 1, usable = 50, capacity = 200;
    build_shop(console_under_test.io, funds, shops, usable, capacity);
    EXPECT_TRUE(console_under_test.io.in.failed);
    EXPECT_EQ(console_under_test.rest_of_input(), "abc\n");
}

// The menu's read fails at once on the input build_shop left failed, so the recovery lines and a
// second menu follow the first. Recovery drops the whole line; were "def" left, another recovery
// would come before the 0.
TEST(build_shop, letters_are_followed_by_the_menu_and_its_recovery_then_a_fresh_choice) {
    const std::string output = play("1\nABC\n3\nabc def\n0\n");
    const std::string expected_tail =
        lines({"店を新しく建てます。4000万円、使える社員50人必要になります。"_cp932,
               "新築しますか？(y→1 n→2)"_cp932}) +
        bad_answer + menu() + lines({"正しい入力では、ありません!!"_cp932, "もう一度入力してください!!"_cp932, ""}) +
        menu();
    EXPECT_TRUE(output.ends_with(menu() + expected_tail)) << output;
}

// The fields are funds and debt, and both move by the amount. A negative amount is taken too, so
// -200 gives 800 and -200. Borrowing 1 with funds at 2147483647 would pass int and is refused.
TEST(borrow_money, adds_any_non_zero_amount_to_funds_and_debt) {
    const std::string ask = lines({"借金をします。"_cp932, "いくら借りますか？"_cp932});
    check_cases([](console& io, fields& f) { return borrow_money(io, f[0], f[1]); },
                {
                    {"500\n", {1000, 0}, ask + lines({"では、500万円借ります。"_cp932}), {1500, 500},
                     carried_out},
                    {"0\n", {1000, 0}, ask + cancel_on_zero, {1000, 0}, refused},
                    {"-200\n", {1000, 0}, ask + lines({"では、-200万円借ります。"_cp932}), {800, -200},
                     carried_out},
                    {"x\n5\n", {1000, 0},
                     ask + not_a_number("いくら借りますか？"_cp932) + lines({"では、5万円借ります。"_cp932}),
                     {1005, 5}, carried_out},
                    {"1\n", {2147483647, 0}, ask + too_large, {2147483647, 0}, refused},
                });
}

// The fields are funds and debt. 600 against funds of 100 and a debt of 500 breaks both limits and
// gets the debt line, not the funds line. Either may go down to exactly 0. An amount of -100
// raises both by 100, and "-0" reads as 0 and cancels.
TEST(repay_debt, takes_an_amount_no_larger_than_the_debt_and_the_funds) {
    const std::string ask = lines({"借金を返します。"_cp932, "いくら返しますか？"_cp932});
    const std::string not_that_much = lines({"そんなに借金していません"_cp932});
    check_cases([](console& io, fields& f) { return repay_debt(io, f[0], f[1]); },
                {
                    {"1\n", {1000, 0}, ask + not_that_much, {1000, 0}, refused},
                    {"500\n", {1000, 500}, ask + lines({"では、500万円返します。"_cp932}), {500, 0},
                     carried_out},
                    {"1000\n", {1000, 2000}, ask + lines({"では、1000万円返します。"_cp932}), {0, 1000},
                     carried_out},
                    {"200\n", {100, 500}, ask + lines({"それを返すだけの資金が足りません。"_cp932}),
                     {100, 500}, refused},
                    {"600\n", {100, 500}, ask + not_that_much, {100, 500}, refused},
                    {"0\n", {1000, 500}, ask + cancel_on_zero, {1000, 500}, refused},
                    {"-100\n", {1000, 0}, ask + lines({"では、-100万円返します。"_cp932}), {1100, 100},
                     carried_out},
                    {"x\n-0\n", {1000, 0}, ask + not_a_number("いくら返しますか？"_cp932) + cancel_on_zero,
                     {1000, 0}, refused},
                    {"-1\n", {2147483647, 0}, ask + too_large, {2147483647, 0}, refused},
                });
}

// The fields are funds, shares held and the price. 20 shares at 50 cost 1000, and funds of 1000 do
// not suffice; 19 cost 950 and leave 50. The cost of 2147483647 shares is beyond int and must
// still get the funds line, so the product needs a wider type.
TEST(buy_shares, needs_funds_strictly_above_the_exact_cost) {
    auto ask = [](int held) {
        return lines({"株を購入します。現在の株価格は 50 万円です。"_cp932,
                      "現在は"_cp932 + std::to_string(held) + " 株もっています"_cp932, "何株買いますか？"_cp932});
    };
    const std::string short_of = lines({"資金が足りません!!"_cp932});
    check_cases([](console& io, fields& f) { return buy_shares(io, f[0], f[1], f[2]); },
                {
                    {"20\n", {1000, 0, 50}, ask(0) + short_of, {1000, 0, 50}, refused},
                    {"19\n", {1000, 0, 50},
                     ask(0) + lines({"では、 19 株買います。"_cp932, "950 万円になります。"_cp932}), {50, 19, 50},
                     carried_out},
                    {"0\n", {1000, 0, 50}, ask(0) + lines({"では、やめます"_cp932}), {1000, 0, 50}, refused},
                    {"-1\n", {1000, 0, 50}, ask(0) + bad_answer, {1000, 0, 50}, refused},
                    {"many\n0\n", {1000, 3, 50},
                     ask(3) + not_a_number("何株購入しますか？"_cp932) + lines({"では、やめます"_cp932}),
                     {1000, 3, 50}, refused},
                    {"2147483647\n", {2147483647, 0, 50}, ask(0) + short_of, {2147483647, 0, 50},
                     refused},
                    {"1\n", {1000, 2147483647, 50}, ask(2147483647) + too_large,
                     {1000, 2147483647, 50}, refused},
                });
}

// The fields are funds, shares held and the price. All 19 may go at once: 19 x 80 = 1520, and 50 +
// 1520 = 1570. Selling 2147483647 held shares is refused because the proceeds leave the range of
// int.
TEST(sell_shares, sells_no_more_than_are_held_at_the_months_price) {
    const std::string ask = lines({"株を売ります。現在１株 80 万円です。"_cp932, "何株売りますか？"_cp932});
    const std::string not_held = lines({"そんなに株は持ってません！！"_cp932});
    check_cases([](console& io, fields& f) { return sell_shares(io, f[0], f[1], f[2]); },
                {
                    {"19\n", {50, 19, 80},
                     ask + lines({"では、 19 株売ります。"_cp932, "1520 万円になります。"_cp932}), {1570, 0, 80},
                     carried_out},
                    {"20\n", {50, 19, 80}, ask + not_held, {50, 19, 80}, refused},
                    {"1\n", {50, 0, 80}, ask + not_held, {50, 0, 80}, refused},
                    {"0\n", {50, 19, 80}, ask + lines({"では、やめます"_cp932}), {50, 19, 80}, refused},
                    {"-1\n", {50, 19, 80}, ask + bad_answer, {50, 19, 80}, refused},
                    {"all\n1\n", {50, 19, 80},
                     ask + not_a_number("何株売りますか？"_cp932) +
                         lines({"では、 1 株売ります。"_cp932, "80 万円になります。"_cp932}),
                     {130, 18, 80}, carried_out},
                    {"2147483647\n", {1000, 2147483647, 80}, ask + too_large,
                     {1000, 2147483647, 80}, refused},
                });
}

// The menu must follow the refusal line directly, with nothing between them. The 100 is refused
// because the new game owes less than that.
TEST(actions, a_refused_action_shows_only_the_menu_again) {
    EXPECT_TRUE(play("1\nABC\n5\n100\n0\n")
                    .ends_with(menu() + lines({"借金を返します。"_cp932, "いくら返しますか？"_cp932,
                                               "そんなに借金していません"_cp932}) +
                               menu()));
}

}  // namespace
