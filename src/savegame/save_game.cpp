// Menu choice 8: the running game written to a file that the player names.
#include "journal/game_journal.h"
#include "platform/file_system.h"
#include "savegame/save_file.h"
#include "savegame/savegame.h"

#include <string>

// An unusable name doesn't end the save early: the progress line is still written, and failure is
// told at the end, as for a file that can't be written.
void save_game(console& io, const int& funds, const int& staff_total, const int& staff_usable,
               const int& goods, const int& debt, const int& warehouse_capacity,
               const int& shop_count, const int& month, const int& shares_held,
               const std::string& store_name) {
    write_line(io, "保存するファイル名を入れてください。(例 save.sav)"_cp932);
    std::string file_name, reason;
    const bool usable_name = read_file_name(io, file_name, reason);
    write_line(io, "セーブ中"_cp932);
    save_lines lines;
    // Slots are filled by name because the parameters put debt before warehouse capacity, while
    // the file has them the other way round. All the numbers are ints, so a swap would compile
    // unnoticed.
    lines[store_name_line] = store_name;
    lines[funds_line] = std::to_string(funds);
    lines[staff_total_line] = std::to_string(staff_total);
    lines[staff_usable_line] = std::to_string(staff_usable);
    lines[goods_line] = std::to_string(goods);
    lines[warehouse_capacity_line] = std::to_string(warehouse_capacity);
    lines[debt_line] = std::to_string(debt);
    lines[shop_count_line] = std::to_string(shop_count);
    lines[month_line] = std::to_string(month);
    lines[shares_held_line] = std::to_string(shares_held);
    // A game played again from its journal writes no file: it is told what the save met.
    const auto write_file = [&](std::string& why) {
        return replace_file_whole(file_name, format_save_file(lines), why);
    };
    // A refused name short-circuits the test, so journal_save isn't called and reason still says
    // why the name was refused.
    if (usable_name && journal_save(write_file, reason)) {
        write_line(io, "セーブ完了"_cp932);
        return;
    }
    // A replay leaves out only the detailed report; the failure line below is written either way.
    if (!journal_replaying()) report_file_problem(file_name, reason);
    write_line(io, "セーブできませんでした!!"_cp932);
}
