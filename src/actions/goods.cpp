// Buying goods into stock at 1 万円 a piece, within the funds and the warehouse room.
#include <cstdint>

#include "actions/actions.h"
#include "actions/too_large.h"

action_result purchase_goods(console& io, int& funds, int& goods, const int& warehouse_capacity) {
    // A count that does not fit in the warehouse starts the whole dialogue again.
    for (;;) {
        write_line(io, "商品を仕入れます。１つあたり1万円となります。何個購入しますか？"_cp932);
        write_line(io, "現在は "_cp932, goods, " / ", warehouse_capacity, " 個あります"_cp932);
        const int count = ask_number(io, {"何個購入しますか？"_cp932});
        if (count == 0) {
            write_line(io, "0と入力されましたので、やめます。"_cp932);
            return refused;
        }
        if (funds < count) {
            write_line(io, "資金が足りません!!"_cp932);
            return refused;
        }
        const std::int64_t new_goods = std::int64_t{goods} + count;
        if (new_goods > warehouse_capacity) {
            write_line(io, "倉庫に入りきりません!!"_cp932);
            write_line(io, "もう一度入力してください。"_cp932);
            continue;
        }
        // A negative count passes the tests above and sells goods back at cost.
        const std::int64_t new_funds = std::int64_t{funds} - count;
        if (refuse_if_too_large(io, {new_funds, new_goods})) return refused;

        write_line(io, count, " 個購入しました。"_cp932, count, " 万円になります。"_cp932);
        funds = static_cast<int>(new_funds);
        goods = static_cast<int>(new_goods);
        return carried_out;
    }
}
