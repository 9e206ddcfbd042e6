// Running the game between the player and the converters.
#pragma once

#include <string>

#include "frontend/convert.h"

// Runs the game with pipes on both sides until it ends; gives the exit status to end with
// (127 when the game cannot be started). When standard input is a terminal, the front end
// edits each line itself before the game gets it. A signal that ends the front end (Ctrl-C)
// is passed on, and ends the front end too once the game has ended by it and the terminal is
// restored. A game that ends by a signal of its own (a crash) is said so in one line, and the
// front end ends with 128 + its number. When the front end's output cannot be written, it
// ends as the game does: by SIGPIPE when its reader has gone, with 1 otherwise.
//
// With a journal (fd not -1) the game records itself into it, or with resume plays its record
// again first and goes on from there; a new game with daily_first_second is the day's.
// player_ended_input says whether the input of a pipe or a file ended (the end of a script)
// rather than a signal, a terminal or the front end: on a terminal a hangup and Ctrl-D may be
// the same byte, and the game stays unfinished.
struct game_journal_handoff {
    int fd = -1;
    bool resume = false;
    std::string daily_first_second;  // decimal seconds, or empty
};
int relay_game(const std::string& game, converters& c, const game_journal_handoff& journal,
               bool& player_ended_input);
