// One game: the store name, then months of share price, status report, menu and settlement.
#pragma once

#include <string>

#include "game/console.h"
#include "game/random_source.h"

// Plays one game; returns when the player chooses 0 or a settlement ends the game.
void run_game(console& io, random_source& random);

// The fifteen lines of the status report. The month loop passes "月" as the suffix,
// loading passes "月のステータス".
void show_status(console& io, const std::string& store_name, const int& month, const int& funds,
                 const int& staff_usable, const int& staff_total, const int& goods,
                 const int& warehouse_capacity, const int& shop_count, const int& debt,
                 const int& shares_held, const int& share_price, const char* month_suffix);

void show_menu(console& io);
