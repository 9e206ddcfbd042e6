// A player's best games, kept as text, one game a line after the first:
//
//   marutebo-scores 2
//   g SCORE MONTHS ENDED ID NAME DAILY HOW MONTH
//
// SCORE is the game's net worth at the last status report its player saw, MONTHS the months
// it played (its settlements),
// ENDED the date it ended (YYYY-MM-DD, UTC), ID its journal's name (a game resumed or watched
// again is still the one game), NAME the store's name (the game's CP932) and DAILY the date
// of a game of the day, or "-", HOW how it ended (quit, over, input) and MONTH the month it
// ended in. Fields are written as the journal writes them; a line of the first version has no
// HOW and MONTH. The games of the day are a list of their own, by date.
//
// A game that went bankrupt (over) ranks below every game that did not, whatever its score:
// its last report's worth is the worth of a business that then failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include "journal/journal_format.h"

inline constexpr std::size_t hall_games_kept = 100;  // in each list

struct hall_entry {
    std::int64_t score = 0;
    std::size_t months = 0;
    std::string ended;
    std::string id;
    std::string store_name;
    std::string daily_date;  // empty for an ordinary game
    std::optional<game_ending> how;  // none in a line of the first version
    int last_month = 0;      // the month it ended in (0: not known)
};

struct hall_of_fame {
    std::vector<hall_entry> games;  // the ordinary games best first, then the day's by date
};

// Reads the text (an empty text is an empty hall); false, with what is wrong, when it is no
// hall or from a newer version. A damaged line is passed over, its number in damaged_lines.
bool read_hall(std::string_view text, hall_of_fame& hall, std::string& problem,
               std::vector<std::size_t>& damaged_lines);

std::string hall_text(const hall_of_fame& hall);

// Takes a game in, in place of one with its id; beyond the bound, the lowest goes. Gives its
// place in its list (1 the best; for a game of the day, among that day's), or 0 when it is
// not kept.
std::size_t add_to_hall(hall_of_fame& hall, const hall_entry& game);

// The ordinary games best first, or the games of the day, newest day first and each day's
// best first.
std::vector<hall_entry> ordinary_games(const hall_of_fame& hall);
std::vector<hall_entry> daily_games(const hall_of_fame& hall);
