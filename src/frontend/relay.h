// Running the game between the player and the converters.
#pragma once

#include <string>

#include "frontend/convert.h"

// Runs the game with pipes on both sides until it ends; gives the exit status to end with
// (127 when the game cannot be started). When standard input is a terminal, the front end
// edits each line itself before the game gets it. A game killed by a signal kills the front
// end by the same signal, once the terminal is restored; so does a signal that ends the front
// end, once the game has ended by it.
int relay_game(const std::string& game, converters& c);
