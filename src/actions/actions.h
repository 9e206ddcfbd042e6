// The seven business actions of the menu (choices 1 to 7). Each holds its own dialogue, takes
// the fields it works on by reference and gives carried_out (the month ends) or refused.
#pragma once

#include "foundation/console.h"
#include "foundation/game_state.h"
#include "foundation/random_source.h"

action_result recruit_staff(console& io, random_source& random, int& staff_total,
                            int& staff_usable, int& funds);
action_result purchase_goods(console& io, int& funds, int& goods, const int& warehouse_capacity);
action_result build_shop(console& io, int& funds, int& shop_count, int& staff_usable,
                         int& warehouse_capacity);
action_result borrow_money(console& io, int& funds, int& debt);
action_result repay_debt(console& io, int& funds, int& debt);
action_result buy_shares(console& io, int& funds, int& shares_held, const int& share_price);
action_result sell_shares(console& io, int& funds, int& shares_held, const int& share_price);
