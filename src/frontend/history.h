// What the front end keeps and shows of games beyond them: the report at a game's end on a
// terminal, the hall of fame it updates, --history and --scores. Everything comes from the
// games' journals: the status records the game wrote, and that it checks when it plays one
// again.
#pragma once

#include <string>

#include "frontend/convert.h"
#include "frontend/journal_folder.h"

// After a game: a finished one (not set aside) goes into the hall of fame, and when standard
// output is a terminal its report follows the game's last line. Through a pipe or into a
// file, the output stays the game's dialogue alone.
void after_the_game(const converters& c, const journal_folder& folder, const open_journal& journal);

// --history [FILE]: the months of the newest recorded game (or FILE's) as a table, with the
// chart when standard output is a terminal: the months the game showed when played again
// here, so that a link's journal, which holds no status records, gives the same table as the
// journal it came from, and an edited one is refused. Exit status 0, or 2 when there is no
// journal to show or it is refused.
int show_history(const converters& c, const char* named);

// --scores: the hall of fame, best first.
int show_scores(const converters& c);

// --scores --rebuild: each finished game's journal kept played again, and its entry put in
// the hall by what the replay showed (in place of the hall's own, which may have been edited
// or lost); the hall's games whose journals are gone stay as they were. Then the hall is
// listed. Exit status 0, 1 when the hall could not be written, 2 without a state folder.
int rebuild_scores(const converters& c);
