// Borrowing and repaying: money moves between the funds and the debt. Interest is charged by
// the settlement, not here. Negative amounts are carried out like positive ones.
#include <cstdint>

#include "actions/actions.h"
#include "actions/too_large.h"

namespace {

// Gives the refusal back so that both dialogues can return it directly, before either field is
// touched.
action_result cancel_on_zero(console& io) {
    write_line(io, "0と入力されましたので、やめます。"_cp932);
    return refused;
}

}  // namespace

action_result borrow_money(console& io, int& funds, int& debt) {
    write_line(io, "借金をします。"_cp932);
    write_line(io, "いくら借りますか？"_cp932);
    const int amount = ask_number(io, {"いくら借りますか？"_cp932});
    if (amount == 0) return cancel_on_zero(io);
    // Both sums are taken in 64 bits, since adding two ints could overflow before the size test
    // sees the result.
    const std::int64_t new_funds = std::int64_t{funds} + amount;
    const std::int64_t new_debt = std::int64_t{debt} + amount;
    if (refuse_if_too_large(io, {new_funds, new_debt})) return refused;

    write_line(io, "では、"_cp932, amount, "万円借ります。"_cp932);
    // Written only after both new values have passed, so a refusal never changes one field without
    // the other.
    funds = static_cast<int>(new_funds);
    debt = static_cast<int>(new_debt);
    return carried_out;
}

action_result repay_debt(console& io, int& funds, int& debt) {
    write_line(io, "借金を返します。"_cp932);
    write_line(io, "いくら返しますか？"_cp932);
    const int amount = ask_number(io, {"いくら返しますか？"_cp932});
    if (amount == 0) return cancel_on_zero(io);
    // Equal amounts pass both tests: with debt 50 and funds 50, repaying 50 leaves both at 0.
    if (debt < amount) {
        write_line(io, "そんなに借金していません"_cp932);
        return refused;
    }
    if (funds < amount) {
        write_line(io, "それを返すだけの資金が足りません。"_cp932);
        return refused;
    }
    const std::int64_t new_funds = std::int64_t{funds} - amount;
    const std::int64_t new_debt = std::int64_t{debt} - amount;
    // Needed although this subtracts: a negative amount raises both fields, so repaying -1 with
    // funds at 2147483647 is refused here.
    if (refuse_if_too_large(io, {new_funds, new_debt})) return refused;

    write_line(io, "では、"_cp932, amount, "万円返します。"_cp932);
    funds = static_cast<int>(new_funds);
    debt = static_cast<int>(new_debt);
    return carried_out;
}
