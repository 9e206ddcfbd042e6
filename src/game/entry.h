// The program: the banner, the opening question and at most one game.
#pragma once

#include <istream>
#include <ostream>

#include "foundation/random_source.h"

// Plays the whole program on the given streams and clock; returns the exit status: 0, or 1
// when a line could not be written.
int play_marutebo(std::istream& in, std::ostream& out, clock_source clock);
