// Trading shares at the month's price. Shares earn nothing while held; a gain comes only
// from selling at a later, higher price.
#include <cstdint>

#include "actions/actions.h"
#include "actions/too_large.h"

namespace {

// Shared by buying and selling: 0 cancels, a negative count is refused.
bool cancel_or_refuse_count(console& io, int count) {
    if (count == 0) {
        write_line(io, "では、やめます"_cp932);
        return true;
    }
    if (count < 0) {
        write_line(io, "不正な入力です!!"_cp932);
        write_line(io, "始めに戻ります"_cp932);
        return true;
    }
    return false;
}

}  // namespace

action_result buy_shares(console& io, int& funds, int& shares_held, const int& share_price) {
    write_line(io, "株を購入します。現在の株価格は "_cp932, share_price, " 万円です。"_cp932);
    write_line(io, "現在は"_cp932, shares_held, " 株もっています"_cp932);
    write_line(io, "何株買いますか？"_cp932);
    const int count = ask_number(io, {"何株購入しますか？"_cp932});
    if (cancel_or_refuse_count(io, count)) return refused;
    // The cost is exact at any count; funds equal to it are not enough.
    const std::int64_t cost = std::int64_t{share_price} * count;
    if (funds <= cost) {
        write_line(io, "資金が足りません!!"_cp932);
        return refused;
    }
    const std::int64_t new_funds = funds - cost;
    const std::int64_t new_shares = std::int64_t{shares_held} + count;
    if (refuse_if_too_large(io, {new_funds, new_shares})) return refused;

    write_line(io, "では、 "_cp932, count, " 株買います。"_cp932);
    write_line(io, cost, " 万円になります。"_cp932);
    funds = static_cast<int>(new_funds);
    shares_held = static_cast<int>(new_shares);
    return carried_out;
}

action_result sell_shares(console& io, int& funds, int& shares_held, const int& share_price) {
    write_line(io, "株を売ります。現在１株 "_cp932, share_price, " 万円です。"_cp932);
    write_line(io, "何株売りますか？"_cp932);
    const int count = ask_number(io, {"何株売りますか？"_cp932});
    if (cancel_or_refuse_count(io, count)) return refused;
    if (count > shares_held) {
        write_line(io, "そんなに株は持ってません！！"_cp932);
        return refused;
    }
    const std::int64_t proceeds = std::int64_t{share_price} * count;
    const std::int64_t new_funds = funds + proceeds;
    const std::int64_t new_shares = std::int64_t{shares_held} - count;
    if (refuse_if_too_large(io, {new_funds, new_shares})) return refused;

    write_line(io, "では、 "_cp932, count, " 株売ります。"_cp932);
    write_line(io, proceeds, " 万円になります。"_cp932);
    funds = static_cast<int>(new_funds);
    shares_held = static_cast<int>(new_shares);
    return carried_out;
}
