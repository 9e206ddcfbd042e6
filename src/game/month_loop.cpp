// The month loop: a new share price and the status report open each month, then the menu
// until an action is carried out (or 10 lets the month pass), then the settlement.
#include "game/month_loop.h"

#include "actions/actions.h"
#include "foundation/game_state.h"
#include "foundation/status_report.h"
#include "journal/game_journal.h"
#include "savegame/savegame.h"
#include "settlement/settlement.h"
#include "text/cp932.h"

namespace {

const char* const menu_lines[] = {
    "何をしますか？"_cp932,
    "(終わる→0 社員を集める→1 商品仕入れ→2 店を作る→3)"_cp932,
    "(借金する→4 借金返済→5 株購入→6 株売る→7 セーブ→8)"_cp932,
    "(ロード→9 何もしない→10)"_cp932,
};

enum class month_end { settle, quit };

// A name longer than the record holds keeps its first bytes, backed off to a whole character
// so that it never ends in half of one. Trail bytes share values with lead bytes, so the
// characters are counted from the start.
void read_store_name(console& io, std::string& store_name) {
    if (read_word(io, store_name, longest_store_name)) return;
    std::size_t at = 0;
    while (at < store_name.size()) {
        at += is_cp932_lead_byte(static_cast<unsigned char>(store_name[at])) ? 2 : 1;
    }
    if (at > store_name.size()) store_name.pop_back();
}

// Runs the menu of one month until the month ends or the player quits. Saving, loading,
// refused actions and invalid choices all come back to the menu; the status report is not
// shown again.
month_end choose_actions(console& io, random_source& random, game_state& game) {
    for (;;) {
        show_menu(io);
        const int choice = ask_number(io, {"もう一度入力してください!!"_cp932, "", menu_lines[0],
                                           menu_lines[1], menu_lines[2], menu_lines[3]});
        action_result result = refused;
        switch (choice) {
        case 0:
            return month_end::quit;
        case 1:
            result = recruit_staff(io, random, game.staff_total, game.staff_usable, game.funds);
            break;
        case 2:
            result = purchase_goods(io, game.funds, game.goods, game.warehouse_capacity);
            break;
        case 3:
            result = build_shop(io, game.funds, game.shop_count, game.staff_usable,
                                game.warehouse_capacity);
            break;
        case 4:
            result = borrow_money(io, game.funds, game.debt);
            break;
        case 5:
            result = repay_debt(io, game.funds, game.debt);
            break;
        case 6:
            result = buy_shares(io, game.funds, game.shares_held, game.share_price);
            break;
        case 7:
            result = sell_shares(io, game.funds, game.shares_held, game.share_price);
            break;
        case 8:
            save_game(io, game.funds, game.staff_total, game.staff_usable, game.goods, game.debt,
                      game.warehouse_capacity, game.shop_count, game.month, game.shares_held,
                      game.store_name);
            break;
        case 9:
            load_game(io, random, game.funds, game.staff_total, game.staff_usable, game.goods,
                      game.debt, game.warehouse_capacity, game.shop_count, game.month,
                      game.shares_held, game.share_price, game.share_price_low,
                      game.share_price_high, game.store_name);
            break;
        case 10:
            return month_end::settle;
        default:
            write_line(io, "正しい入力では、ありません!!"_cp932);
            write_line(io, "もう一度入力してください!!"_cp932);
            write_line(io);
            break;
        }
        if (result == carried_out) return month_end::settle;
    }
}

}  // namespace

void run_game(console& io, random_source& random) {
    write_line(io, "それではゲーム本編開始します。"_cp932);
    game_state game;
    write_line(io, "はじめる店の名前を入力してください"_cp932);
    read_store_name(io, game.store_name);
    write_line(io, game.store_name, "店舗"_cp932, "この名前ではじめます。"_cp932);

    for (;;) {
        roll_share_price(random, game.share_price, game.share_price_low, game.share_price_high);
        show_status(io, game.store_name, game.month, game.funds, game.staff_usable,
                    game.staff_total, game.goods, game.warehouse_capacity, game.shop_count,
                    game.debt, game.shares_held, game.share_price, "月"_cp932);
        journal_month({game.month, game.funds, game.staff_usable, game.staff_total, game.goods,
                       game.warehouse_capacity, game.shop_count, game.debt, game.shares_held,
                       game.share_price, game.store_name});
        if (choose_actions(io, random, game) == month_end::quit) {
            journal_game_end(game_ending::quit);
            return;
        }
        if (settle_month(io, random, game.funds, game.goods, game.month, game.staff_total,
                         game.debt) == game_over) {
            journal_game_end(game_ending::over);
            return;
        }
    }
}

void show_menu(console& io) {
    for (const char* line : menu_lines) write_line(io, line);
}
