// What a game came to, from its journal: the numbers of its status reports (the records the
// game itself wrote and a replay checks, never its dialogue read back), the best and the
// last of them, and its score.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "history/hall_of_fame.h"
#include "journal/journal_format.h"

struct game_summary {
    std::size_t months = 0;  // months played: the settlements
    int best_funds = 0;
    month_numbers last;      // the last status report the player saw, a load's included
    std::int64_t score = 0;  // net worth at the last report
    std::optional<game_ending> ended;  // none while unfinished
    std::string daily_date;  // a game of the day's date (YYYY-MM-DD, UTC); empty otherwise
};

// A business is worth its funds less its debt, with its shares at the month's price: what
// running it well earns, whatever the money is held in.
std::int64_t net_worth(const month_numbers& month);

// The months' opening reports alone, without the reports that loads showed: a table's rows.
std::vector<month_numbers> month_openings(const std::vector<month_numbers>& reports);

// False when the journal holds no status report (a game just begun, or one from a link,
// whose month records were left out).
bool summarize(const journal_contents& journal, game_summary& summary);

// Whether the game goes into the hall of fame: it is finished, and was not set aside.
inline bool enters_hall(const game_summary& summary) {
    return summary.ended && summary.ended != game_ending::set_aside;
}

// The game's entry in the hall of fame, ended on the date given, under its journal's name.
hall_entry hall_entry_of(const game_summary& summary, const std::string& ended_on, const std::string& id);

// A second since 1970 as its UTC date, YYYY-MM-DD.
std::string utc_date(std::int64_t seconds);
