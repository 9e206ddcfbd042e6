// Closing a month. The draws are taken in a fixed order (sales, interest rate only with a
// debt, chance selector, chance amount only for an event), continuing the sequence seeded at
// the month start or the month's last load.
//
// Every product is exact in 64 bits and printed exactly; each booking into a field stops at
// the nearest 32-bit limit rather than wrapping, in the order month, salaries, sales,
// interest, chance amount.
#include <cstdint>

#include "foundation/field_arithmetic.h"
#include "settlement/settlement.h"

namespace {

constexpr int salary_per_person = 10;
constexpr int revenue_per_piece = 4;
constexpr int lowest_interest_rate = 3;
constexpr int interest_rate_steps = 10;  // 3 to 12 %
constexpr int chance_selector_span = 5;
constexpr int chance_income = 3;
constexpr int chance_expense = 4;
constexpr int smallest_chance_amount = 50;
constexpr int chance_amount_steps = 251;  // 50 to 300

void pay_salaries(console& io, int& funds, const int& staff_total) {
    const std::int64_t salary = std::int64_t{salary_per_person} * staff_total;
    funds = saturate_to_field(funds - salary);
    write_line(io, "社員の給料・・・ "_cp932, staff_total, " 人で、一人あたり10万円で"_cp932, salary,
               "になります。"_cp932);
}

void sell_goods(console& io, random_source& random, int& funds, int& goods) {
    // Truncation toward zero: a positive stock never sells out, a negative one rises to 0.
    const int sold = draw_scaled(random, goods);
    goods -= sold;
    const std::int64_t revenue = std::int64_t{revenue_per_piece} * sold;
    funds = saturate_to_field(funds + revenue);
    write_line(io, "商品が "_cp932, sold, " 個売れましたので、売り上げ金額は "_cp932, revenue,
               "万円になります。"_cp932);
}

void charge_interest(console& io, random_source& random, int& funds, const int& debt) {
    if (debt == 0) {
        write_line(io, "借金はありません。"_cp932);
        return;
    }
    const int rate = lowest_interest_rate + draw_scaled(random, interest_rate_steps);
    const std::int64_t interest = std::int64_t{debt} * rate / 100;
    write_line(io, "利息は "_cp932, rate, " %です。"_cp932);
    write_line(io, "借金が "_cp932, debt, "万円ありますので、"_cp932);
    write_line(io, "利息を "_cp932, interest, " 万円払います。"_cp932);
    funds = saturate_to_field(funds - interest);
}

void apply_chance_event(console& io, random_source& random, int& funds) {
    const int selector = draw_scaled(random, chance_selector_span);
    if (selector != chance_income && selector != chance_expense) return;
    const int amount = smallest_chance_amount + draw_scaled(random, chance_amount_steps);
    if (selector == chance_income) {
        write_line(io, "臨時収入が "_cp932, amount, " 万円ありました!!"_cp932);
        funds = saturate_to_field(std::int64_t{funds} + amount);
    } else {
        write_line(io, "臨時支出が "_cp932, amount, " 万円ありました!!"_cp932);
        funds = saturate_to_field(std::int64_t{funds} - amount);
    }
}

}  // namespace

int settle_month(console& io, random_source& random, int& funds, int& goods, int& month,
                 const int& staff_total, const int& debt) {
    write_line(io);
    write_line(io, "決算"_cp932);
    month = saturate_to_field(std::int64_t{month} + 1);
    pay_salaries(io, funds, staff_total);
    sell_goods(io, random, funds, goods);
    charge_interest(io, random, funds, debt);
    apply_chance_event(io, random, funds);

    // Only the final funds count: a month may dip below 1 and recover within the settlement.
    if (funds < 1) {
        print_game_over(io);
        wait_for_key(io, "なにか1文字を入力し、エンターを押してください。"_cp932);
        return game_over;
    }
    wait_for_key(io, "何か1文字を入力し、エンターキーを押してください。"_cp932);
    return game_goes_on;
}

void print_game_over(console& io) { write_line(io, "ゲームオーバー"_cp932); }
