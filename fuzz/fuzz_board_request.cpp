// Any bytes read as the board reads a request: through the HTTP parser under the board's
// bounds, the head judged as the board judges one, and a whole request answered by the
// board's routes, on a database in memory.
#include <boost/asio/buffer.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "board/board_routes.h"
#include "board/board_server.h"
#include "board/board_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const board_options options{.allowed_origins = {"https://play.example"}};
    static std::string problem;
    static const std::unique_ptr<board_store> store = open_board_store("sqlite::memory:", 1, problem);
    if (!store) __builtin_trap();
    submission_limits limits(options.submissions_per_minute);  // each input a client of its own
    board_context context{*store, limits, options};

    board_request_parser parser;
    limit_request(parser);
    boost::beast::error_code error;
    const char* rest = reinterpret_cast<const char*>(data);
    std::size_t left = size;
    while (left > 0 && !parser.is_done()) {
        const std::size_t used = parser.put(boost::asio::buffer(rest, left), error);
        if (error) break;
        rest += used;
        left -= used;
    }
    if (!parser.is_header_done()) return 0;
    std::optional<board_answer> answered = refuse_by_head(context, parser.get(), "192.0.2.1");
    if (!answered && parser.is_done()) answered = answer_request(context, parser.get());
    if (answered) add_board_headers(options, std::string(parser.get()[http::field::origin]), *answered);
    return 0;
}
