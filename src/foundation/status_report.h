// The status report: the fifteen lines that open every month and follow every load.
#pragma once

#include <string>

#include "foundation/console.h"

// The month loop passes "月" as the suffix, loading passes "月のステータス".
void show_status(console& io, const std::string& store_name, const int& month, const int& funds,
                 const int& staff_usable, const int& staff_total, const int& goods,
                 const int& warehouse_capacity, const int& shop_count, const int& debt,
                 const int& shares_held, const int& share_price, const char* month_suffix);
