// The board's HTTP server. Connections are read and answered by a few threads that never wait
// on a client: a slow client holds a socket and a buffer, never a worker.
#pragma once

#include <cstddef>

#include "board/board_routes.h"

using board_request_parser = http::request_parser<http::string_body>;

// The bounds of a request the board reads: its head's size and its body's.
void limit_request(board_request_parser& parser);

// Listens on the options' host and port, says so in one line on standard output, and answers
// on threads threads until SIGTERM or SIGINT, when it answers what it has read and stops.
// 0 when stopped so, 1 (said on standard error) when it cannot listen.
int serve_board(board_context& context, std::size_t threads);
