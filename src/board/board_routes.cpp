#include "board/board_routes.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "board/submission.h"
#include "journal/journal_format.h"

namespace {

using nlohmann::json;

constexpr std::size_t games_listed = 100;

void answer(httplib::Response& response, int status, const json& body) {
    response.status = status;
    response.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void refuse(httplib::Response& response, int status, const std::string& error) {
    answer(response, status, {{"error", error}});
}

// The database's failure is the operator's to read, in the log; the player is told only that
// the board cannot keep games now.
void database_failed(httplib::Response& response, const std::string& problem) {
    std::fprintf(stderr, "marutebo-board: database: %s\n", problem.c_str());
    refuse(response, 503, "the board cannot reach its database: try again later");
}

std::int64_t now_milliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The token of "Authorization: Bearer TOKEN", or "" when there is none or it is no token
// (RFC 6750's characters, at most 512 of them).
std::string bearer_token(const httplib::Request& request) {
    const std::string header = request.get_header_value("Authorization");
    if (!header.starts_with("Bearer ")) return "";
    const std::string token = header.substr(7);
    if (token.empty() || token.size() > 512) return "";
    for (const char c : token) {
        const bool allowed = std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-._~+/=").find(c) != std::string_view::npos;
        if (!allowed) return "";
    }
    return token;
}

json entry_json(const board_game& game, std::size_t place) {
    return {{"id", game.id},         {"day", game.day},       {"score", game.score},
            {"months", game.months}, {"ending", game.ending}, {"name", game.name},
            {"player", player_tag(game.player)}, {"place", place}};
}

void submit_game(board_store& store, submission_limits& limits, const httplib::Request& request,
                 httplib::Response& response, const httplib::ContentReader& read_content) {
    const std::string token = bearer_token(request);
    if (token.empty()) {
        response.set_header("WWW-Authenticate", "Bearer");
        return refuse(response, 401, "no player's token: send Authorization: Bearer TOKEN");
    }
    const std::string player = sha256_hex(token);
    const std::int64_t now = now_milliseconds();
    if (const int wait = limits.seconds_to_wait(request.remote_addr, player, now / 1000.0); wait > 0) {
        response.set_header("Retry-After", std::to_string(wait));
        return refuse(response, 429, "too many games sent: try again in " + std::to_string(wait) + " s");
    }
    std::size_t declared = 0;
    if (read_number(request.get_header_value("Content-Length"), declared) && declared > longest_submission_bytes) {
        response.set_header("Connection", "close");
        return refuse(response, 413, "the journal is over 16 MiB");
    }
    std::string journal;
    const bool read = read_content([&](const char* data, std::size_t size) {
        journal.append(data, size);
        return journal.size() <= longest_submission_bytes;
    });
    if (!read || journal.size() > longest_submission_bytes) {
        response.set_header("Connection", "close");
        return refuse(response, 413, "the journal is over 16 MiB");
    }
    board_game game;
    std::string refusal;
    if (!check_submission(journal, now / 1000, game, refusal)) return refuse(response, 400, refusal);
    game.player = player;
    game.submitted = now;
    board_game kept;
    std::size_t place = 0;
    std::string problem;
    switch (store.keep_game(game, journal, kept, place, problem)) {
    case keep_result::kept:
        return answer(response, 201, entry_json(kept, place));
    case keep_result::kept_already:
        return answer(response, 200, entry_json(kept, place));
    case keep_result::another_players:
        return refuse(response, 409, "this very game is on the board already, sent by another player");
    case keep_result::failed:
        return database_failed(response, problem);
    }
}

void list_day(board_store& store, const httplib::Request& request, httplib::Response& response) {
    const std::string day = request.matches[1];
    std::vector<board_game> games;
    std::string problem;
    if (!store.day_board(day, games_listed, games, problem)) return database_failed(response, problem);
    json listed = json::array();
    for (std::size_t i = 0; i < games.size(); ++i) {
        json entry = entry_json(games[i], i + 1);
        entry.erase("day");
        listed.push_back(std::move(entry));
    }
    answer(response, 200, {{"day", day}, {"games", listed}});
}

void show_journal(board_store& store, const httplib::Request& request, httplib::Response& response) {
    std::string journal, problem;
    if (store.journal_of(request.matches[1], journal, problem)) {
        response.set_content(journal, "text/plain; charset=utf-8");
    } else if (problem.empty()) {
        refuse(response, 404, "no game on the board has this id");
    } else {
        database_failed(response, problem);
    }
}

// The headers of every answer: no page of the board's may be framed, sniffed or sent on, and
// the origins the board was started with may read its answers.
void add_headers(const board_options& options, const httplib::Request& request, httplib::Response& response) {
    response.set_header("Content-Security-Policy", "default-src 'none'; frame-ancestors 'none'");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("Cross-Origin-Opener-Policy", "same-origin");
    response.set_header("Cache-Control", "no-cache");
    const std::string origin = request.get_header_value("Origin");
    for (const std::string& allowed : options.allowed_origins) {
        if (origin != allowed) continue;
        response.set_header("Access-Control-Allow-Origin", origin);
        response.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
        response.set_header("Access-Control-Allow-Methods", "GET, POST");
        response.set_header("Access-Control-Expose-Headers", "Retry-After");
        response.set_header("Access-Control-Max-Age", "600");
    }
    response.set_header("Vary", "Origin");
}

}  // namespace

void add_board_routes(httplib::Server& server, board_store& store, submission_limits& limits,
                      const board_options& options) {
    server.Post("/api/games", [&store, &limits](const httplib::Request& request, httplib::Response& response,
                                                const httplib::ContentReader& read_content) {
        submit_game(store, limits, request, response, read_content);
    });
    server.Get(R"(/api/days/(\d{4}-\d{2}-\d{2}))", [&store](const httplib::Request& request, httplib::Response& response) {
        list_day(store, request, response);
    });
    server.Get("/api/games/([0-9a-f]{32})", [&store](const httplib::Request& request, httplib::Response& response) {
        show_journal(store, request, response);
    });
    server.Get("/api/health", [&store](const httplib::Request&, httplib::Response& response) {
        answer(response, 200, {{"database", store.kind()}, {"version", MARUTEBO_VERSION}});
    });
    // A browser asks before it sends a token from another origin; the headers answer it.
    server.Options(R"(/api/.*)", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    server.set_post_routing_handler([&options](const httplib::Request& request, httplib::Response& response) {
        add_headers(options, request, response);
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty()) return;
        const char* what = response.status == 404   ? "no such address on the board"
                           : response.status == 413 ? "the journal is over 16 MiB"
                                                    : "the request is not one the board reads";
        refuse(response, response.status, what);
    });
}
