// Menu choice 9: a save file read back into the running game, which then goes on at the
// menu of the loaded month with a new share price.
#include "foundation/status_report.h"
#include "journal/game_journal.h"
#include "platform/file_system.h"
#include "savegame/save_file.h"
#include "savegame/savegame.h"

#include <string>
#include <vector>

void load_game(console& io, random_source& random, int& funds, int& staff_total,
               int& staff_usable, int& goods, int& debt, int& warehouse_capacity,
               int& shop_count, int& month, int& shares_held, int& share_price,
               const int& share_price_low, const int& share_price_high, std::string& store_name) {
    write_line(io, "開くファイル名を入れてください。(例 save.sav)"_cp932);
    std::string file_name, reason;
    const bool usable_name = read_file_name(io, file_name, reason);
    write_line(io, "ロード中"_cp932);
    // A file that cannot be read whole changes nothing: the running game is worth more than
    // an empty one. A game played again from its journal reads no file: it is given the lines
    // the load read then.
    const auto read_file = [&](std::vector<std::string>& read, std::string& why) {
        save_lines from_file;
        if (!read_save_lines(file_name, from_file, why)) return false;
        read.assign(from_file.begin(), from_file.end());
        return true;
    };
    std::vector<std::string> lines;
    if (!usable_name || !journal_load(read_file, lines, reason)) {
        if (!journal_replaying()) report_file_problem(file_name, reason);
        write_line(io, "ロードできませんでした!!"_cp932);
        return;
    }
    // Values are taken as they are, however odd: hand-edited saves rely on it.
    store_name = lines[store_name_line];
    funds = parse_save_number(lines[funds_line]);
    staff_total = parse_save_number(lines[staff_total_line]);
    staff_usable = parse_save_number(lines[staff_usable_line]);
    goods = parse_save_number(lines[goods_line]);
    warehouse_capacity = parse_save_number(lines[warehouse_capacity_line]);
    debt = parse_save_number(lines[debt_line]);
    shop_count = parse_save_number(lines[shop_count_line]);
    month = parse_save_number(lines[month_line]);
    shares_held = parse_save_number(lines[shares_held_line]);
    write_line(io, "ロード完了!!"_cp932);

    roll_share_price(random, share_price, share_price_low, share_price_high);
    show_status(io, store_name, month, funds, staff_usable, staff_total, goods,
                warehouse_capacity, shop_count, debt, shares_held, share_price, "月のステータス"_cp932);
    // The last report the player saw is the game's score, a loaded one too.
    journal_month({month, funds, staff_usable, staff_total, goods, warehouse_capacity, shop_count, debt,
                   shares_held, share_price, store_name, true});
}
