/*
 * Boils a journal down to the figures shown for a finished or unfinished game, and shapes them
 * into a hall of fame entry. Reports shown by a load count towards the best funds and the last
 * state, but not towards the months played.
 */
#include "history/game_summary.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

// The first operand of the product is widened, so it is worked out in 64 bits: 50,000 shares at
// 100,000 come to 5,000,000,000, beyond a 32-bit int.
std::int64_t net_worth(const month_numbers& month) {
    return std::int64_t{month.funds} - month.debt + std::int64_t{month.shares_held} * month.share_price;
}

bool summarize(const journal_contents& journal, game_summary& summary) {
    summary = {};
    if (journal.months.empty()) return false;
    // Every month's report but the first follows a settlement, and a game over follows one.
    const auto openings = static_cast<std::size_t>(std::count_if(
        journal.months.begin(), journal.months.end(), [](const month_numbers& report) { return !report.loaded; }));
    const bool over = journal.ending && journal.ending->how == game_ending::over;
    // Three openings and a quit make 2 months; three openings and a game over make 3. Without the
    // test for zero, the unsigned subtraction would wrap round.
    summary.months = openings == 0 ? 0 : openings - 1 + (over ? 1 : 0);
    // Starts from a real report, not from 0, so that funds below zero throughout still give their
    // true best.
    summary.best_funds = journal.months.front().funds;
    for (const month_numbers& month : journal.months) summary.best_funds = std::max(summary.best_funds, month.funds);
    summary.last = journal.months.back();
    summary.score = net_worth(summary.last);
    if (journal.ending) summary.ended = journal.ending->how;
    if (journal.daily_first_second) summary.daily_date = utc_date(*journal.daily_first_second);
    return true;
}

hall_entry hall_entry_of(const game_summary& summary, const std::string& ended_on, const std::string& id) {
    return {summary.score, summary.months, ended_on, id, summary.last.store_name, summary.daily_date,
            summary.ended, summary.last.month};
}

std::vector<month_numbers> month_openings(const std::vector<month_numbers>& reports) {
    std::vector<month_numbers> openings;
    for (const month_numbers& report : reports) {
        if (!report.loaded) openings.push_back(report);
    }
    return openings;
}

std::string utc_date(std::int64_t seconds) {
    using namespace std::chrono;
    // Rounds down, not towards zero, so that second -1 falls on the last day of 1969. The system
    // clock's days are UTC, whatever the local time zone.
    const year_month_day date{floor<days>(sys_seconds{std::chrono::seconds{seconds}})};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}
