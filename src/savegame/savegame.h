// Saving the running game to a file the player names (menu choice 8) and loading it back
// (menu choice 9). Neither ends the month.
#pragma once

#include <string>

#include "foundation/console.h"
#include "foundation/random_source.h"

void save_game(console& io, const int& funds, const int& staff_total, const int& staff_usable,
               const int& goods, const int& debt, const int& warehouse_capacity,
               const int& shop_count, const int& month, const int& shares_held,
               const std::string& store_name);

void load_game(console& io, random_source& random, int& funds, int& staff_total,
               int& staff_usable, int& goods, int& debt, int& warehouse_capacity,
               int& shop_count, int& month, int& shares_held, int& share_price,
               const int& share_price_low, const int& share_price_high, std::string& store_name);
