// The board's HTTP API: the routes, their answers in JSON, and the headers every answer takes.
// Requests and answers are Beast's HTTP messages; board_server.cpp reads and writes them.
#pragma once

#include <boost/beast/http.hpp>
#include <optional>
#include <string>

#include "board/board_options.h"
#include "board/board_store.h"
#include "board/submission_limits.h"

namespace http = boost::beast::http;

using board_request = http::request<http::string_body>;
using board_answer = http::response<http::string_body>;

// A body beyond this is refused unread: a journal's own bound.
inline constexpr std::size_t longest_submission_bytes = 16 << 20;

// What every route needs: the store, the limits and the options the board was started with.
struct board_context {
    board_store& store;
    submission_limits& limits;
    const board_options& options;
};

// The answer to a request whose head alone refuses it (no token, too many games sent, a body
// declared over the bound), before its body is read; nothing when the body is to be read.
std::optional<board_answer> refuse_by_head(board_context& context, const http::request_header<>& head,
                                           const std::string& address);

// The answer to a whole request, its head refused by nothing above.
board_answer answer_request(board_context& context, const board_request& request);

// A JSON {"error": …} answer of the status, for the server's own refusals too.
board_answer refusal(int status, const std::string& error, unsigned version = 11);

// The security headers of every answer, and CORS for the origins the board was started with.
void add_board_headers(const board_options& options, const std::string& origin, board_answer& answer);
