// One game: the store name, then months of share price, status report, menu and settlement.
#pragma once

#include <string>

#include "foundation/console.h"
#include "foundation/random_source.h"

// Plays one game; returns when the player chooses 0 or a settlement ends the game.
void run_game(console& io, random_source& random);

void show_menu(console& io);
