// Arbitrary bytes loaded as a save file into a running game. Whatever loads must save and
// load back to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/game_state.h"
#include "foundation/string_console.h"
#include "savegame/savegame.h"
#include "scratch_folder.h"

namespace {

// Loads the named file into the record; false when the load was refused.
bool load_into(game_state& game, const std::string& file_name) {
    string_input in(file_name + "\n");
    string_output out;
    console io{in, out};
    random_source random{1, [] { return std::int64_t{1767225600}; }};
    load_game(io, random, game.funds, game.staff_total, game.staff_usable, game.goods, game.debt,
              game.warehouse_capacity, game.shop_count, game.month, game.shares_held,
              game.share_price, game.share_price_low, game.share_price_high, game.store_name);
    // The game's messages are CP932, as this literal is.
    return out.bytes.find("ロード完了!!"_cp932) != std::string::npos;
}

bool same_record(const game_state& a, const game_state& b) {
    return a.store_name == b.store_name && a.funds == b.funds && a.staff_total == b.staff_total &&
           a.staff_usable == b.staff_usable && a.goods == b.goods && a.debt == b.debt &&
           a.warehouse_capacity == b.warehouse_capacity && a.shop_count == b.shop_count &&
           a.month == b.month && a.shares_held == b.shares_held;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enter_scratch_folder(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream("input.sav", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    game_state game;
    const game_state untouched = game;
    if (!load_into(game, "input.sav")) {
        if (!same_record(game, untouched)) abort();  // a refused load changes nothing
        return 0;
    }
    if (game.store_name.size() > longest_store_name) abort();  // no line over the limit loads
    string_input in("again.sav\n");
    string_output out;
    console io{in, out};
    save_game(io, game.funds, game.staff_total, game.staff_usable, game.goods, game.debt,
              game.warehouse_capacity, game.shop_count, game.month, game.shares_held,
              game.store_name);
    game_state reloaded;
    if (!load_into(reloaded, "again.sav") || !same_record(game, reloaded)) abort();
    return 0;
}
