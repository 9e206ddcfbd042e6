// The program: the banner, the opening question and at most one game.
#pragma once

#include "foundation/console.h"
#include "foundation/random_source.h"

// Plays the whole program on the given input, output and clock; returns the exit status: 0,
// or 1 when a line could not be written.
int play_marutebo(console_input& in, console_output& out, clock_source clock);
