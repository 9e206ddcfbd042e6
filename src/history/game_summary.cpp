#include "history/game_summary.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

std::int64_t net_worth(const month_numbers& month) {
    return std::int64_t{month.funds} - month.debt + std::int64_t{month.shares_held} * month.share_price;
}

bool summarize(const journal_contents& journal, game_summary& summary) {
    summary = {};
    if (journal.months.empty()) return false;
    summary.months = journal.months.size();
    summary.best_funds = journal.months.front().funds;
    for (const month_numbers& month : journal.months) summary.best_funds = std::max(summary.best_funds, month.funds);
    summary.last = journal.months.back();
    summary.score = net_worth(summary.last);
    if (journal.ending) summary.ended = journal.ending->how;
    if (journal.daily_first_second) summary.daily_date = utc_date(*journal.daily_first_second);
    return true;
}

std::string utc_date(std::int64_t seconds) {
    using namespace std::chrono;
    const year_month_day date{floor<days>(sys_seconds{std::chrono::seconds{seconds}})};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}
