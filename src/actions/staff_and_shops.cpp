// Growing the business: hiring staff for a flat price, and building a shop that adds
// warehouse room and takes usable staff.
#include <cstdint>

#include "actions/actions.h"
#include "actions/too_large.h"

namespace {

constexpr int recruitment_price = 100;
constexpr int most_hired_at_once = 10;
constexpr int shop_price = 4000;
constexpr int usable_staff_needed = 50;
constexpr int usable_staff_taken = 10;
constexpr int capacity_per_shop = 100;

action_result refuse_bad_answer(console& io) {
    write_line(io, "不正な入力です!!"_cp932);
    write_line(io, "始めに戻ります"_cp932);
    return refused;
}

}  // namespace

action_result recruit_staff(console& io, random_source& random, int& staff_total,
                            int& staff_usable, int& funds) {
    write_line(io, staff_usable, " / ", staff_total, "人"_cp932);
    write_line(io, "社員を募集します。100万円かかりますがよろしいですか？(y→1 n→2)"_cp932);
    const int answer = ask_number(io, {"もう一度入力してください!!(y→1/n→2)"_cp932});
    if (answer == 2) {
        write_line(io, "では、やめます"_cp932);
        return refused;
    }
    if (answer != 1) return refuse_bad_answer(io);
    if (funds < recruitment_price) {
        write_line(io, "資金が足りません!!"_cp932);
        return refused;
    }
    // The draw is taken only now that the recruitment goes ahead. A refusal for size gives it
    // back, so the settlement sells what it would have sold had the action not been tried.
    const std::uint32_t state_before_draw = random.state;
    const int hired = 1 + draw_scaled(random, most_hired_at_once);
    const std::int64_t new_total = std::int64_t{staff_total} + hired;
    const std::int64_t new_usable = std::int64_t{staff_usable} + hired;
    if (refuse_if_too_large(io, {new_total, new_usable})) {
        random.state = state_before_draw;
        return refused;
    }

    staff_total = static_cast<int>(new_total);
    staff_usable = static_cast<int>(new_usable);
    write_line(io, "社員が "_cp932, hired, " 人増えました"_cp932);
    funds -= recruitment_price;
    return carried_out;
}

action_result build_shop(console& io, int& funds, int& shop_count, int& staff_usable,
                         int& warehouse_capacity) {
    write_line(io, "店を新しく建てます。4000万円、使える社員50人必要になります。"_cp932);
    write_line(io, "新築しますか？(y→1 n→2)"_cp932);
    // No recovery here: text that is not a number counts as a wrong answer and leaves the
    // input failed, so the menu's own recovery discards the line afterwards.
    int answer = 0;
    if (!read_number(io, answer)) return refuse_bad_answer(io);
    if (answer == 2) {
        write_line(io, "では、やめます"_cp932);
        return refused;
    }
    if (answer != 1) return refuse_bad_answer(io);
    if (funds < shop_price || staff_usable < usable_staff_needed) {
        write_line(io, "資金または、社員が足りません!!"_cp932);
        return refused;
    }
    const std::int64_t new_shop_count = std::int64_t{shop_count} + 1;
    const std::int64_t new_capacity = std::int64_t{warehouse_capacity} + capacity_per_shop;
    if (refuse_if_too_large(io, {new_shop_count, new_capacity})) return refused;

    write_line(io, "では、店を建てます。特急工事ですので１ヶ月でできます。"_cp932);
    shop_count = static_cast<int>(new_shop_count);
    warehouse_capacity = static_cast<int>(new_capacity);
    funds -= shop_price;
    staff_usable -= usable_staff_taken;
    return carried_out;
}
