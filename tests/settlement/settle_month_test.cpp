// The settlement called directly, with the generator set to states whose draws are known:
//   state 27:    126, 3014, 12050   (no debt: selector 0; with a debt: rate 3, selector 1)
//   state 9021:  29497, 8581        (a sale near the whole stock; selector 1)
//   state 20:    103, 26079, 18073  (no debt: an income of 188)
//   state 35982: 19236, 28942, 32767 (no debt: an expense of 300)
#include <gtest/gtest.h>

#include "settlement/settlement.h"
#include "support/transcript.h"

namespace {

// One row of the table below. The rows are filled by position and the numbers are plain ints, so
// swapping two fields here would still compile and silently change what each row means.
struct settlement_case {
    const char* story;
    std::uint32_t state;
    int funds, goods, month, staff_total, debt;     // before
    std::string report;                             // the lines between "決算" and the pause
    int funds_after, goods_after, month_after;
    int result;
};

// The numbers come as text because some expected products do not fit an int, such as 21474836470
// for the largest staff. The same holds for the two helpers below.
std::string salary_line(const std::string& staff, const std::string& salary) {
    return "社員の給料・・・ "_cp932 + staff + " 人で、一人あたり10万円で"_cp932 + salary + "になります。"_cp932;
}

std::string sales_line(const std::string& sold, const std::string& revenue) {
    return "商品が "_cp932 + sold + " 個売れましたので、売り上げ金額は "_cp932 + revenue + "万円になります。"_cp932;
}

std::string interest_lines(const std::string& rate, const std::string& debt,
                           const std::string& interest) {
    return lines({"利息は "_cp932 + rate + " %です。"_cp932, "借金が "_cp932 + debt + "万円ありますので、"_cp932,
                  "利息を "_cp932 + interest + " 万円払います。"_cp932});
}

// Belongs to a debt of exactly 0. A negative debt gets the three interest lines instead.
const std::string no_debt = lines({"借金はありません。"_cp932});
// Takes the place of pause_prompt when the game is lost. It too waits for one character.
const std::string game_over_lines =
    lines({"ゲームオーバー"_cp932, "なにか1文字を入力し、エンターを押してください。"_cp932});

TEST(settle_month, books_each_step_in_order_and_tests_only_the_final_funds) {
    // Ten is paid per member of staff and 4 earned per piece sold. Sales fit goods times the first
    // draw over 32768, cut toward zero: -10 goods at 29497 give -9, so funds are 1000 - 150 - 36 =
    // 814. Interest at 3 percent of 150 is 4.5, booked as 4. The income case passes through -50
    // and still goes on, since 100 - 150 + 188 = 138. In the huge case funds start 100 above the
    // smallest int, and the month stays at the largest.
    const settlement_case cases[] = {
        {"no staff and no goods still print their lines", 27, 100, 0, 1, 0, 0,
         lines({salary_line("0", "0"), sales_line("0", "0")}) + no_debt, 100, 0, 2, game_goes_on},
        {"a single piece never sells", 9021, 1000, 1, 1, 15, 0,
         lines({salary_line("15", "150"), sales_line("0", "0")}) + no_debt, 850, 1, 2,
         game_goes_on},
        {"negative goods rise toward 0 and cost money", 9021, 1000, -10, 1, 15, 0,
         lines({salary_line("15", "150"), sales_line("-9", "-36")}) + no_debt, 814, -1, 2,
         game_goes_on},
        {"a small debt pays no interest but prints all three lines", 27, 1000, 0, 1, 15, 8,
         lines({salary_line("15", "150"), sales_line("0", "0")}) + interest_lines("3", "8", "0"),
         850, 0, 2, game_goes_on},
        {"interest truncates toward zero", 27, 1000, 0, 1, 15, 150,
         lines({salary_line("15", "150"), sales_line("0", "0")}) +
             interest_lines("3", "150", "4"),
         846, 0, 2, game_goes_on},
        {"a negative debt pays negative interest", 27, 1000, 0, 1, 15, -150,
         lines({salary_line("15", "150"), sales_line("0", "0")}) +
             interest_lines("3", "-150", "-4"),
         854, 0, 2, game_goes_on},
        {"funds of exactly 1 go on", 27, 151, 0, 7, 15, 0,
         lines({salary_line("15", "150"), sales_line("0", "0")}) + no_debt, 1, 0, 8, game_goes_on},
        {"funds of 0 end the game", 27, 150, 0, 7, 15, 0,
         lines({salary_line("15", "150"), sales_line("0", "0")}) + no_debt, 0, 0, 8, game_over},
        {"a chance income rescues funds that the salaries took below 1", 20, 100, 0, 1, 15, 0,
         lines({salary_line("15", "150"), sales_line("0", "0")}) + no_debt +
             lines({"臨時収入が 188 万円ありました!!"_cp932}),
         138, 0, 2, game_goes_on},
        {"a chance expense alone ends the game", 35982, 350, 0, 1, 15, 0,
         lines({salary_line("15", "150"), sales_line("0", "0")}) + no_debt +
             lines({"臨時支出が 300 万円ありました!!"_cp932}),
         -100, 0, 2, game_over},
        {"huge products print exactly and the bookings stop at the limits", 27, -2147483548,
         2147483647, 2147483647, 2147483647, 2147483647,
         lines({salary_line("2147483647", "21474836470"), sales_line("8257535", "33030140")}) +
             interest_lines("3", "2147483647", "64424509"),
         -2147483648, 2147483647 - 8257535, 2147483647, game_over},
        {"an income stops at the largest funds", 20, 2147483647, 0, 1, 0, 0,
         lines({salary_line("0", "0"), sales_line("0", "0")}) + no_debt +
             lines({"臨時収入が 188 万円ありました!!"_cp932}),
         2147483647, 0, 2, game_goes_on},
    };
    for (const settlement_case& c : cases) {
        // The pause may take only the x. The blank and the word after it must still be unread at
        // the end, as the next input would be.
        scripted_console console_under_test("x rest");
        // No clock is given: the settlement draws from the state that was set and does not reseed.
        // A debt uses up one draw for the rate, so the same state picks its chance event from a
        // later draw than without one.
        random_source random{c.state, {}};
        // Copies, because settle_month changes these three in place. Staff and debt are passed
        // straight from the constant row and cannot be altered.
        int funds = c.funds, goods = c.goods, month = c.month;
        const int result = settle_month(console_under_test.io, random, funds, goods, month,
                                        c.staff_total, c.debt);
        const std::string pause =
            c.result == game_over ? game_over_lines : pause_prompt;
        // The complete output is compared, which fixes the order of the steps: heading, salaries,
        // sales, debt, chance event, pause. A chance event that does not happen prints nothing.
        EXPECT_EQ(console_under_test.out.bytes, lines({"", "決算"_cp932}) + c.report + pause) << c.story;
        EXPECT_EQ(result, c.result) << c.story;
        EXPECT_EQ(funds, c.funds_after) << c.story;
        EXPECT_EQ(goods, c.goods_after) << c.story;
        EXPECT_EQ(month, c.month_after) << c.story;
        EXPECT_EQ(console_under_test.rest_of_input(), " rest") << c.story;
    }
}

}  // namespace
