// The month-end settlement: salaries, sales, interest and a chance event, then the test
// whether the game is over.
#pragma once

#include "foundation/console.h"
#include "foundation/random_source.h"

constexpr int game_goes_on = 0;
constexpr int game_over = 1;

// Closes the month; gives game_over when the funds end below 1, game_goes_on otherwise.
int settle_month(console& io, random_source& random, int& funds, int& goods, int& month,
                 const int& staff_total, const int& debt);

void print_game_over(console& io);
