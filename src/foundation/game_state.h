// The record of one game in progress, and the result type of the business actions.
#pragma once

#include <cstddef>
#include <string>

static_assert(sizeof(int) == 4, "every field of the game is a 32-bit signed number");

#include "text/text_rules.h"

// A store name keeps at most this many bytes, the longest line the game is given: "of any
// length" for every real purpose, while memory stays small whatever arrives. A save file's
// lines are held to the same length.
constexpr std::size_t longest_store_name = longest_line_bytes;

// Money is counted in whole units of 10,000 yen (the "万円" of the dialogue).
struct game_state {
    std::string store_name;      // bytes as typed (CP932), or a whole line of a save file
    int funds = 1000;            // cash on hand
    int staff_usable = 5;        // employees free for new work; a new shop takes 10
    int staff_total = 15;        // everyone on the payroll; salaries are paid on this
    int goods = 50;              // pieces in stock
    int warehouse_capacity = 200;// the most pieces a purchase may bring the stock up to
    int shop_count = 1;
    int debt = 0;
    int shares_held = 0;
    int month = 1;
    int share_price = 0;         // rolled at every month start and after every load
    int share_price_low = 30;
    int share_price_high = 80;
};

// 0: the action was carried out and the month ends; 1: refused or cancelled, the menu again.
using action_result = int;
constexpr action_result carried_out = 0;
constexpr action_result refused = 1;
