#include "board/board_server.h"

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

// What a client may take. A request's head comes whole within head_time of the connection,
// or within idle_time of the answer before it; a body, and an answer, move at no less than
// slowest_bytes_per_second after a head_time's grace. A client slower than that is cut off,
// however it spaces its bytes.
constexpr std::size_t longest_head_bytes = 8 << 10;
constexpr auto head_time = 10s;
constexpr auto idle_time = 5s;
constexpr std::size_t slowest_bytes_per_second = 64 << 10;
// A refused body is read and dropped this long, so that the client, still sending it, reads
// the refusal instead of a reset connection.
constexpr auto lingering_time = 5s;
constexpr auto pause_after_failed_accept = 100ms;  // out of descriptors, say: others close first

std::chrono::steady_clock::duration time_for(std::size_t bytes) {
    return head_time + std::chrono::seconds(bytes / slowest_bytes_per_second);
}

bool expects_continue(const http::request_header<>& head) {
    return beast::iequals(head[http::field::expect], "100-continue");
}

// One client's connection: its requests read, answered and written one after the other, each
// step a handler that returns at once while the client is awaited.
class connection : public std::enable_shared_from_this<connection> {
public:
    connection(tcp::socket socket, board_context& context, const std::atomic<bool>& stopping)
        : stream_(std::move(socket)), context_(context), stopping_(stopping) {
        beast::error_code unknown;
        address_ = stream_.socket().remote_endpoint(unknown).address().to_string();
    }

    void read_head(std::chrono::steady_clock::duration within) {
        parser_.emplace();
        limit_request(*parser_);
        stream_.expires_after(within);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code error, std::size_t) { self->on_head(error); });
    }

private:
    void on_head(beast::error_code error) {
        if (error == http::error::end_of_stream || error == beast::error::timeout) return;  // gone, or too slow
        if (error) return refuse_unread(request_error(error));
        const http::request_header<>& head = parser_->get();
        origin_ = std::string(head[http::field::origin]);
        if (std::optional<board_answer> refused = refuse_by_head(context_, head, address_)) {
            return parser_->is_done() ? send(std::move(*refused), true) : refuse_unread(std::move(*refused));
        }
        if (parser_->is_done()) return answer();
        stream_.expires_after(time_for(parser_->content_length().value_or(longest_submission_bytes)));
        if (!expects_continue(head)) return read_body();
        auto going_on = std::make_shared<http::response<http::empty_body>>(http::status::continue_, head.version());
        http::async_write(stream_, *going_on, [self = shared_from_this(), going_on](beast::error_code error, std::size_t) {
            if (!error) self->read_body();
        });
    }

    void read_body() {
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error == beast::error::timeout) return;
            if (error) return self->refuse_unread(request_error(error));
            self->answer();
        });
    }

    // A request the parser refused: a head or a body over its bound, or no HTTP at all.
    static board_answer request_error(beast::error_code error) {
        if (error == http::error::body_limit) return refusal(413, "the journal is over 16 MiB");
        if (error == http::error::header_limit) return refusal(431, "the request's headers are over 8 KiB");
        return refusal(400, "the request is not one the board reads");
    }

    void answer() { send(answer_request(context_, parser_->get()), true); }

    // The connection ends after this answer: what the client sends after it is not read as a
    // request.
    void refuse_unread(board_answer refused) { send(std::move(refused), false); }

    void send(board_answer answer, bool request_read) {
        add_board_headers(context_.options, origin_, answer);
        answer.keep_alive(request_read && parser_->get().keep_alive() && !stopping_);
        answer.prepare_payload();
        auto sent = std::make_shared<board_answer>(std::move(answer));
        stream_.expires_after(time_for(sent->body().size()));
        http::async_write(stream_, *sent, [self = shared_from_this(), sent, request_read](beast::error_code error, std::size_t) {
            if (error) return;
            if (sent->keep_alive()) return self->read_head(idle_time);
            self->close(request_read);
        });
    }

    void close(bool request_read) {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        if (request_read) return;
        stream_.expires_after(lingering_time);
        drop_what_comes();
    }

    void drop_what_comes() {
        stream_.async_read_some(net::buffer(dropped_), [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (!error) self->drop_what_comes();
        });
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<board_request_parser> parser_;
    board_context& context_;
    const std::atomic<bool>& stopping_;
    std::string address_;
    std::string origin_;
    char dropped_[4096];
};

void accept_connections(net::io_context& io, tcp::acceptor& acceptor, board_context& context,
                        const std::atomic<bool>& stopping) {
    // The acceptor's handlers run on its strand, as the signal's does: never while it closes.
    acceptor.async_accept(net::make_strand(io), [&](beast::error_code error, tcp::socket socket) {
        if (error == net::error::operation_aborted || !acceptor.is_open()) return;  // stopped
        if (error) {
            auto pause = std::make_shared<net::steady_timer>(acceptor.get_executor(), pause_after_failed_accept);
            pause->async_wait([&, pause](beast::error_code) { accept_connections(io, acceptor, context, stopping); });
            return;
        }
        // An answer goes in two writes (its headers, its body): without this, a client's delayed
        // acknowledgement holds the second one back some 40 ms.
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        std::make_shared<connection>(std::move(socket), context, stopping)->read_head(head_time);
        accept_connections(io, acceptor, context, stopping);
    });
}

bool listen_on(tcp::acceptor& acceptor, const std::string& host, int port, std::string& problem) {
    beast::error_code error;
    tcp::resolver resolver(acceptor.get_executor());
    const auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, error);
    if (!error && found.empty()) error = net::error::host_not_found;
    if (!error) acceptor.open(found.begin()->endpoint().protocol(), error);
    if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) acceptor.bind(found.begin()->endpoint(), error);
    if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
    problem = error.message();
    return !error;
}

}  // namespace

void limit_request(board_request_parser& parser) {
    parser.header_limit(longest_head_bytes);
    parser.body_limit(longest_submission_bytes);
}

int serve_board(board_context& context, std::size_t threads) {
    net::io_context io(static_cast<int>(threads));
    tcp::acceptor acceptor(net::make_strand(io));
    const board_options& options = context.options;
    std::string problem;
    if (!listen_on(acceptor, options.host, options.port, problem)) {
        std::fprintf(stderr, "marutebo-board: cannot listen on %s:%d: %s\n", options.host.c_str(), options.port,
                     problem.c_str());
        return 1;
    }
    const tcp::endpoint listening = acceptor.local_endpoint();
    const bool ipv6 = listening.address().is_v6();
    std::printf("marutebo-board: listening on http://%s%s%s:%u/\n", ipv6 ? "[" : "",
                listening.address().to_string().c_str(), ipv6 ? "]" : "", listening.port());
    std::fflush(stdout);

    // SIGTERM (systemd's stop) and SIGINT close the door: requests read are answered, each
    // connection then ends, and the threads return when the last one has.
    std::atomic<bool> stopping = false;
    net::signal_set signals(acceptor.get_executor(), SIGTERM, SIGINT);
    signals.async_wait([&](beast::error_code, int) {
        stopping = true;
        beast::error_code ignored;
        acceptor.close(ignored);
    });
    accept_connections(io, acceptor, context, stopping);
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < threads; ++i) workers.emplace_back([&io] { io.run(); });
    io.run();
    for (std::thread& worker : workers) worker.join();
    return 0;
}
