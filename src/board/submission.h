// What the board makes of a submitted journal: the game its replay shows, or why the board
// will not list it. Nothing the journal says of itself is taken but what the replay confirms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "board/board_store.h"

// The game of the journal, as submitted at now_seconds (the server's clock, seconds since
// 1970): id, day, score, months, ending and name filled in. False, with the reason in words a
// player reads, when it is no journal the game plays again as recorded, not a game of the
// day, of a day other than today or yesterday (UTC), unfinished, or one that loaded a save.
bool check_submission(std::string_view journal, std::int64_t now_seconds, board_game& game, std::string& refusal);

// The SHA-256 of the bytes, as 64 hexadecimal digits.
std::string sha256_hex(std::string_view bytes);
