// The player's hall of fame, a file of the state folder beside the journals ("scores", 0600):
// read whole, and written whole or not at all, as a save is (a new file put in its place
// once it is on the disk). A damaged line is passed over and the rest kept; a file that cannot
// be read as a hall at all is set aside and a new hall begins. Either way the file as it was
// is kept beside it (scores.damaged, or .2, .3... when that is taken), said in one line: it
// never stops a game.
#pragma once

#include <string>

#include "frontend/journal_folder.h"
#include "history/hall_of_fame.h"

inline constexpr const char* hall_file_name = "scores";
inline constexpr const char* damaged_hall_file_name = "scores.damaged";

// Games that end at once take turns: each reads, adds and writes the hall with the folder
// locked (flock), so that none writes over another's game. False when it cannot be locked.
bool lock_hall(const journal_folder& folder);
void unlock_hall(const journal_folder& folder);

// The hall, what was wrong with it said in said (English, one line, without its line end).
hall_of_fame read_hall_file(const journal_folder& folder, std::string& said);

// False, with why, when the file could not be put in place (the old one is then as it was).
bool write_hall_file(const journal_folder& folder, const hall_of_fame& hall, std::string& problem);
