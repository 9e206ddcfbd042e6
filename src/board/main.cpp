// The board of the day: a server that replays every game sent to it and lists each day's best.
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

#include "board/board_options.h"
#include "board/board_routes.h"
#include "board/board_store.h"
#include "board/submission_limits.h"

namespace {

// A thread for each core and as many again to wait on the database; a slow client holds one
// only until its read times out.
std::size_t worker_count() { return std::max(4u, 2 * std::thread::hardware_concurrency()); }

// SIGTERM (systemd's stop) and SIGINT end the board between requests: the ones being answered
// are answered, and the database closes cleanly.
std::thread stop_on_signal(httplib::Server& server, sigset_t signals) {
    return std::thread([&server, signals] {
        int signal = 0;
        sigwait(&signals, &signal);
        server.stop();
    });
}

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
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // every thread made after this one too

    httplib::Server server;
    server.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    server.set_payload_max_length(longest_submission_bytes);
    server.set_read_timeout(5);
    server.set_write_timeout(5);
    server.set_keep_alive_timeout(5);
    server.set_keep_alive_max_count(100);
    // An answer goes in two writes (its headers, its body): without this, a client's delayed
    // acknowledgement holds the second one back some 40 ms.
    server.set_tcp_nodelay(true);
    submission_limits limits(options.submissions_per_minute);
    add_board_routes(server, *store, limits, options);

    const int port = options.port == 0 ? server.bind_to_any_port(options.host)
                                       : (server.bind_to_port(options.host, options.port) ? options.port : -1);
    if (port < 0) {
        std::fprintf(stderr, "marutebo-board: cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    const bool ipv6 = options.host.find(':') != std::string::npos;
    std::printf("marutebo-board: listening on http://%s%s%s:%d/\n", ipv6 ? "[" : "", options.host.c_str(),
                ipv6 ? "]" : "", port);
    std::fflush(stdout);
    std::thread stopper = stop_on_signal(server, signals);
    const bool listened = server.listen_after_bind();
    if (!listened) {
        std::fprintf(stderr, "marutebo-board: the listening socket failed\n");
        std::_Exit(1);
    }
    stopper.join();
    return 0;
}
