// Running the game: between the player and the converters, or on the terminal directly.
#pragma once

#include <string>

#include "frontend/convert.h"

// Runs the game with pipes on both sides until it ends; gives the exit status to end with
// (127 when the game cannot be started). A game killed by a signal kills the front end by the
// same signal, once the terminal is restored.
int relay_game(const std::string& game, bool terminal_is_utf8, converters& c);

// Replaces the front end by the game, for a terminal that speaks CP932 itself; gives 127, with
// a message, only when the game cannot be started.
int play_directly(const std::string& game);
