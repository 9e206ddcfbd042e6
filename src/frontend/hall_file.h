// The player's hall of fame, a file of the state folder beside the journals ("scores", 0600):
// read whole, and written whole or not at all, as a save is (a new file put in its place
// once it is on the disk). A file that cannot be read as one is set aside, said in one line,
// and a new hall begins: it never stops a game.
#pragma once

#include <string>

#include "frontend/journal_folder.h"
#include "history/hall_of_fame.h"

inline constexpr const char* hall_file_name = "scores";
inline constexpr const char* damaged_hall_file_name = "scores.damaged";

// The hall; a damaged file is renamed damaged_hall_file_name and said in said (English,
// one line, without its line end), and the hall is then empty.
hall_of_fame read_hall_file(const journal_folder& folder, std::string& said);

// False, with why, when the file could not be put in place (the old one is then as it was).
bool write_hall_file(const journal_folder& folder, const hall_of_fame& hall, std::string& problem);
