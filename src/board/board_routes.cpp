/*
 * Answers the board's HTTP requests: takes a submitted game, lists a day's games, shows one
 * journal and reports health. A request meets three steps in order: refuse_by_head judges the head
 * alone, for the token and the rate limit; answer_request routes by method and path;
 * add_board_headers completes the answer that came out. The rate limit is applied only in the
 * first step, so answer_request relies on it having run. The handlers keep no state of their own
 * and work on the store and limits in board_context.
 */
#include "board/board_routes.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string_view>

#include "board/submission.h"

namespace {

using nlohmann::json;

constexpr std::size_t games_listed = 100;
constexpr std::size_t longest_token = 512;

board_answer answer(int status, const json& body, unsigned version) {
    board_answer answered(static_cast<http::status>(status), version);
    answered.set(http::field::content_type, "application/json");
    // With the replace handler, bytes that are not valid UTF-8 become U+FFFD; the default handler
    // would throw instead, and answers carry names taken from games.
    answered.body() = body.dump(-1, ' ', false, json::error_handler_t::replace);
    return answered;
}

// The database's failure is the operator's to read, in the log; the player is told only that
// the board cannot keep games now.
board_answer database_failed(const std::string& problem, unsigned version) {
    std::fprintf(stderr, "marutebo-board: database: %s\n", problem.c_str());
    return refusal(503, "the board cannot reach its database: try again later", version);
}

std::int64_t now_milliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The token of "Authorization: Bearer TOKEN", or "" when there is none or it is no token
// (RFC 6750's characters, at most 512 of them).
std::string bearer_token(const http::request_header<>& head) {
    // A missing header reads as an empty view, which then fails the prefix test.
    const std::string_view header = head[http::field::authorization];
    if (!header.starts_with("Bearer ")) return "";
    const std::string_view token = header.substr(7);
    if (token.empty() || token.size() > longest_token) return "";
    for (const char c : token) {
        // The cast is needed because isalnum is undefined for negative values, and a char above
        // 0x7F may be negative.
        const bool allowed = std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-._~+/=").find(c) != std::string_view::npos;
        if (!allowed) return "";
    }
    return std::string(token);
}

// The path of a request's target, without its query.
std::string_view path_of(const http::request_header<>& head) {
    const std::string_view target = head.target();
    return target.substr(0, target.find('?'));
}

bool all_digits(std::string_view text, bool hex) {
    for (const char c : text) {
        const bool digit = std::isdigit(static_cast<unsigned char>(c)) || (hex && c >= 'a' && c <= 'f');
        if (!digit) return false;
    }
    return !text.empty();
}

// YYYY-MM-DD, in digits: the store finds no game of a day that is none.
bool is_day(std::string_view text) {
    // The length is tested first, so positions 4 and 7 exist when they are read.
    return text.size() == 10 && text[4] == '-' && text[7] == '-' && all_digits(text.substr(0, 4), false) &&
           all_digits(text.substr(5, 2), false) && all_digits(text.substr(8, 2), false);
}

// Only lowercase hex passes, so an id has a single spelling in an address.
bool is_game_id(std::string_view text) { return text.size() == 32 && all_digits(text, true); }

// The player goes out as player_tag gives it, not as the stored hash. The place comes from the
// caller: from the store for a submission, from the position in the list for a day.
json entry_json(const board_game& game, std::size_t place) {
    return {{"id", game.id},         {"day", game.day},       {"score", game.score},
            {"months", game.months}, {"ending", game.ending}, {"name", game.name},
            {"player", player_tag(game.player)}, {"place", place}};
}

board_answer no_token(unsigned version) {
    board_answer refused = refusal(401, "no player's token: send Authorization: Bearer TOKEN", version);
    refused.set(http::field::www_authenticate, "Bearer");
    return refused;
}

// The token is needed again here, because its SHA-256 is what names the player; the store is
// handed that hash and not the token. Mind the units: check_submission takes the time in seconds,
// while game.submitted holds milliseconds.
board_answer submit_game(board_context& context, const board_request& request) {
    const std::string token = bearer_token(request);
    if (token.empty()) return no_token(request.version());
    const std::int64_t now = now_milliseconds();
    board_game game;
    std::string refused;
    if (!check_submission(request.body(), now / 1000, game, refused)) return refusal(400, refused, request.version());
    game.player = sha256_hex(token);
    game.submitted = now;
    board_game kept;
    std::size_t place = 0;
    std::string problem;
    // The entry sent back is built from kept and place, which the store fills, not from game. A
    // game that is on the board already gets 200 rather than 201, so a client may repeat a
    // submission whose answer it lost.
    switch (context.store.keep_game(game, request.body(), kept, place, problem)) {
    case keep_result::kept:
        return answer(201, entry_json(kept, place), request.version());
    case keep_result::kept_already:
        return answer(200, entry_json(kept, place), request.version());
    case keep_result::another_players:
        return refusal(409, "this very game is on the board already, sent by another player", request.version());
    // Leaves the switch for the 503 below. Having no default case lets the compiler warn about a
    // keep_result that is not handled.
    case keep_result::failed:
        break;
    }
    return database_failed(problem, request.version());
}

board_answer list_day(board_context& context, const std::string& day, unsigned version) {
    std::vector<board_game> games;
    std::string problem;
    if (!context.store.day_board(day, games_listed, games, problem)) return database_failed(problem, version);
    json listed = json::array();
    for (std::size_t i = 0; i < games.size(); ++i) {
        // Places count from 1 in the order the store returned, so games with equal scores still
        // get different places.
        json entry = entry_json(games[i], i + 1);
        // The day stands once in the outer object, so each entry drops it.
        entry.erase("day");
        listed.push_back(std::move(entry));
    }
    return answer(200, {{"day", day}, {"games", listed}}, version);
}

board_answer show_journal(board_context& context, const std::string& id, unsigned version) {
    std::string journal, problem;
    if (!context.store.journal_of(id, journal, problem)) {
        // The store returns false both for an unknown id and for its own failure; only a failure
        // leaves text in problem, which decides between 404 and 503.
        return problem.empty() ? refusal(404, "no game on the board has this id", version)
                               : database_failed(problem, version);
    }
    board_answer shown(http::status::ok, version);
    shown.set(http::field::content_type, "text/plain; charset=utf-8");
    shown.body() = std::move(journal);
    return shown;
}

board_answer show_health(board_context& context, unsigned version) {
    return answer(200, {{"database", context.store.kind()}, {"version", MARUTEBO_VERSION}}, version);
}

}  // namespace

board_answer refusal(int status, const std::string& error, unsigned version) {
    return answer(status, {{"error", error}}, version);
}

std::optional<board_answer> refuse_by_head(board_context& context, const http::request_header<>& head,
                                           const std::string& address) {
    // This must match the submission route in answer_request. If one changes alone, games could be
    // taken without passing the rate limit. Other requests go on with nullopt.
    if (head.method() != http::verb::post || path_of(head) != "/api/games") return std::nullopt;
    const std::string token = bearer_token(head);
    if (token.empty()) return no_token(head.version());
    // Dividing by 1000.0 keeps the fraction of a second: 1500 ms becomes 1.5, not 1.
    const double now_seconds = now_milliseconds() / 1000.0;
    if (const int wait = context.limits.seconds_to_wait(address, sha256_hex(token), now_seconds); wait > 0) {
        board_answer refused = refusal(429, "too many games sent: try again in " + std::to_string(wait) + " s", head.version());
        refused.set(http::field::retry_after, std::to_string(wait));
        return refused;
    }
    return std::nullopt;
}

// Tries the routes from the top, and a request that fits none gets 404, as does a known path with
// the wrong method. The offsets 10 and 11 are the lengths of "/api/days/" and "/api/games/", so
// what follows must be exactly a day or an id.
board_answer answer_request(board_context& context, const board_request& request) {
    const std::string_view path = path_of(request);
    const http::verb method = request.method();
    const unsigned version = request.version();
    // A browser asks before it sends a token from another origin; the headers answer it.
    if (method == http::verb::options && path.starts_with("/api/")) return board_answer(http::status::no_content, version);
    const bool get = method == http::verb::get;
    if (path == "/api/games" && method == http::verb::post) return submit_game(context, request);
    if (path.starts_with("/api/days/") && is_day(path.substr(10)) && get) {
        return list_day(context, std::string(path.substr(10)), version);
    }
    if (path.starts_with("/api/games/") && is_game_id(path.substr(11)) && get) {
        return show_journal(context, std::string(path.substr(11)), version);
    }
    if (path == "/api/health" && get) return show_health(context, version);
    return refusal(404, "no such address on the board", version);
}

// No page of the board's may be framed, sniffed or sent on, and the origins the board was
// started with may read its answers.
void add_board_headers(const board_options& options, const std::string& origin, board_answer& answer) {
    answer.set("Content-Security-Policy", "default-src 'none'; frame-ancestors 'none'");
    answer.set("X-Content-Type-Options", "nosniff");
    answer.set("Referrer-Policy", "no-referrer");
    answer.set("Cross-Origin-Opener-Policy", "same-origin");
    answer.set(http::field::cache_control, "no-cache");
    for (const std::string& allowed : options.allowed_origins) {
        // The comparison is exact, with no wildcard. A request without an Origin header gives an
        // empty string, which equals no origin that read_board_options accepts.
        if (origin != allowed) continue;
        answer.set(http::field::access_control_allow_origin, origin);
        answer.set(http::field::access_control_allow_headers, "Authorization, Content-Type");
        answer.set(http::field::access_control_allow_methods, "GET, POST");
        // Scripts on another origin cannot read Retry-After unless it is exposed, and a 429
        // carries its wait there.
        answer.set(http::field::access_control_expose_headers, "Retry-After");
        answer.set(http::field::access_control_max_age, "600");
    }
    // Set even when no origin matched, because the answer's headers depend on Origin and a cache
    // must not hand one origin's answer to another.
    answer.set(http::field::vary, "Origin");
}
