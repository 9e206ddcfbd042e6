// The board of the day: a server that replays every game sent to it and lists each day's best.
#include <algorithm>
#include <cstdio>
#include <thread>

#include "board/board_options.h"
#include "board/board_server.h"
#include "board/board_store.h"
#include "board/submission_limits.h"

namespace {

// A thread for each core and as many again to wait on the database: a replay and a query hold
// one while they run, a client never does.
std::size_t worker_count() { return std::max(4u, 2 * std::thread::hardware_concurrency()); }

}  // namespace

int main(int argc, char** argv) {
    board_options options;
    std::string problem;
    if (!read_board_options(argc, argv, options, problem)) {
        std::fprintf(stderr, "marutebo-board: %s\n%s", problem.c_str(), board_usage);
        return 2;
    }
    if (options.database.empty() && !default_database(options.database, problem)) {
        std::fprintf(stderr, "marutebo-board: %s\n", problem.c_str());
        return 1;
    }
    const std::size_t workers = worker_count();
    const std::unique_ptr<board_store> store = open_board_store(options.database, workers, problem);
    if (!store) {
        std::fprintf(stderr, "marutebo-board: the database: %s\n", problem.c_str());
        return 1;
    }
    submission_limits limits(options.submissions_per_minute);
    board_context context{*store, limits, options};
    return serve_board(context, workers);
}
