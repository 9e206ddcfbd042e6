// What a journal's game came to, found by playing it again: its months, its last status report
// and its ending are the replay's, and the journal's own status records only what it checks.
#pragma once

#include <string>
#include <string_view>

#include "history/game_summary.h"
#include "journal/journal_format.h"

struct replayed_game {
    journal_contents journal;  // as read, its months those the replay showed
    game_summary summary;      // from those months; summary.ended empty while unfinished
};

// Plays the journal's game again in this thread, showing nothing. False, with what is wrong
// (plain English, one phrase), when the text is no journal or its game would not play again
// as it was recorded.
bool replay_game(std::string_view text, replayed_game& game, std::string& problem);
