// The status report, shared by the month loop and loading.
#include "foundation/status_report.h"

// month_suffix is written as it comes, so the caller must pass CP932 bytes, like the _cp932 labels
// here.
void show_status(console& io, const std::string& store_name, const int& month, const int& funds,
                 const int& staff_usable, const int& staff_total, const int& goods,
                 const int& warehouse_capacity, const int& shop_count, const int& debt,
                 const int& shares_held, const int& share_price, const char* month_suffix) {
    const char* wide_rule = "----------------------------------------------------------------";
    write_line(io, wide_rule);
    write_line(io);
    write_line(io);
    write_line(io, store_name, "店舗のステータス"_cp932);
    write_line(io, wide_rule);
    write_line(io, month, month_suffix);
    write_line(io, "----------------------");
    // Money is counted in units of 10,000 yen: funds of 1000 mean ten million yen.
    write_line(io, "残り資金 "_cp932, funds, " 万円"_cp932);
    // Staff free for new work, then the whole payroll: a new game shows 5/15.
    write_line(io, "社員 "_cp932, staff_usable, "/", staff_total, " 人"_cp932);
    write_line(io, "商品 "_cp932, goods, " / ", warehouse_capacity, " 個"_cp932);
    write_line(io, "店の数 "_cp932, shop_count, " 店"_cp932);
    write_line(io, "借金 "_cp932, debt, " 万円"_cp932);
    write_line(io, "株所有数 "_cp932, shares_held, " 株"_cp932);
    // A new game_state holds price 0, so roll_share_price must run first for the month's price to
    // show.
    write_line(io, "株価格 "_cp932, share_price, " 万円/１株"_cp932);
    write_line(io);
}
