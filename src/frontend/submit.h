// A game of the day sent to a board of the day (marutebo-board), from the terminal.
#pragma once

#include "frontend/convert.h"

// Sends the journal at file (or, without one, the newest finished game of the day's) to the
// board at url (http:// or https://, the system's certificates trusted) under the player's
// token, and says what the board made of it. 0: the board took it (its place and score
// said); 1: the board refused it, or there was nothing to send (the reason said); 2: no board
// answered at url.
int submit_to_board(const converters& c, const char* url, const char* file);
