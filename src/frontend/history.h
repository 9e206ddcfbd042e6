// What the front end keeps and shows of games beyond them: the report at a game's end on a
// terminal, the hall of fame it updates, --history and --scores. Everything comes from the
// games' journals, the month records the game wrote.
#pragma once

#include "frontend/convert.h"
#include "frontend/journal_folder.h"

// After a game: a finished one (not set aside) goes into the hall of fame, and when standard
// output is a terminal its report follows the game's last line. Through a pipe or into a
// file, the output stays the game's dialogue alone.
void after_the_game(const converters& c, const journal_folder& folder, const open_journal& journal);

// --history [FILE]: the months of the newest recorded game (or FILE's) as a table, with the
// chart when standard output is a terminal. Exit status 0, or 2 when there is no journal to
// show.
int show_history(const converters& c, const char* named);

// --scores: the hall of fame, best first.
int show_scores(const converters& c);
