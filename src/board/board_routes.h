// The board's HTTP API: the routes, their answers in JSON, and the headers every answer takes.
#pragma once

#include <httplib.h>

#include "board/board_options.h"
#include "board/board_store.h"
#include "board/submission_limits.h"

// A body beyond this is refused unread: a journal's own bound.
inline constexpr std::size_t longest_submission_bytes = 16 << 20;

void add_board_routes(httplib::Server& server, board_store& store, submission_limits& limits,
                      const board_options& options);
