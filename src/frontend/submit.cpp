/*
 * Sends one journal to a board over HTTP and turns whatever comes back into a message in two
 * languages and an exit status. The cheap checks run first: the URL, then the journal, then the
 * player's token, so nothing goes over the network until all three are at hand. Text taken from
 * the board's JSON passes through one filter before it is printed. Each failure is reported where
 * it is found, and the status returned there becomes the result of the whole call.
 */
#include "frontend/submit.h"

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "frontend/journal_folder.h"
#include "frontend/replay.h"

namespace {

// Text from the board, shown as text: a control character (C0, DEL or C1) cannot reach the
// terminal, whatever a board sends.
std::string as_text(const std::string& utf8) {
    std::string shown;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // In UTF-8 a C1 character is two bytes, C2 then 80 to 9F, and both must go: C2 9B becomes
        // one question mark, while C2 A5, a yen sign, passes unchanged.
        const bool c1 = byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0 &&
                        static_cast<unsigned char>(utf8[i + 1]) >= 0x80;
        if (byte < 0x20 || byte == 0x7F || c1) {
            shown += '?';
            if (c1) ++i;
        } else {
            shown += utf8[i];
        }
    }
    return shown;
}

// A missing field reads as a question mark rather than failing the report. A string gives its bare
// text; other values are dumped as JSON, so the board may send a place as 3 or as "3" and both
// print alike.
std::string field_text(const nlohmann::json& answer, const char* field) {
    const auto found = answer.find(field);
    if (found == answer.end()) return "?";
    return as_text(found->is_string() ? found->get<std::string>() : found->dump());
}

// How the game ended, in each language, as the board names it.
std::pair<std::string, std::string> ending_words(std::string_view name) {
    const std::optional<game_ending> how = ending_named(name);
    if (how == game_ending::over) return {"ゲームオーバー", "game over"};
    if (how == game_ending::input) return {"入力の終わり", "input ended"};
    return {"終了", "quit"};
}

// Returns the status it was given, so that a caller can report and return in one statement. Status
// 0 goes to standard output, the rest to standard error.
int say(const converters& c, const std::string& japanese, const std::string& english, int status) {
    write_text(c, "marutebo: " + said(c.words, japanese, english) + "\n", status == 0 ? stdout : stderr);
    return status;
}

// The journal to send: the named file's, or the newest finished game of the day's.
bool journal_to_send(const converters& c, const char* file, std::string& journal) {
    std::string problem;
    // A file that was named but cannot be read is an error; the newest game is not sent in its
    // place. On false the reason has already been said, so the caller adds nothing.
    if (file != nullptr) {
        if (read_journal_at(file, journal, problem)) return true;
        say(c, std::string(file) + ": 記録を読めません (" + problem + ")",
            std::string(file) + ": cannot read the journal (" + problem + ")", 1);
        return false;
    }
    if (newest_finished_daily_journal(open_journal_folder(), journal)) return true;
    say(c, "送れる今日のゲームがありません: marutebo --daily で遊んで終えてから送ってください",
        "no finished game of the day to send: play one with marutebo --daily, then send it", 1);
    return false;
}

}  // namespace

int submit_to_board(const converters& c, const char* url, const char* file) {
    const std::string board = url;
    const std::size_t host = board.find("://");
    if ((!board.starts_with("http://") && !board.starts_with("https://")) || host + 3 >= board.size()) {
        return say(c, board + ": ボードの URL は http:// か https:// で始まります",
                   board + ": a board's URL begins with http:// or https://", 1);
    }
    // The search starts after the scheme's own slashes. A path of /a/ is trimmed to /a and the
    // request goes to /a/api/games. With no path, npos leaves the prefix empty and makes the
    // client take the whole URL.
    const std::size_t path = board.find('/', host + 3);
    std::string prefix = path == board.npos ? "" : board.substr(path);
    while (prefix.ends_with('/')) prefix.pop_back();
    std::string journal;
    if (!journal_to_send(c, file, journal)) return 1;
    std::string problem;
    const std::string token = board_token(open_journal_folder(), problem);
    if (token.empty()) {
        return say(c, "ボード用のトークンを作れません (" + problem + ")",
                   "cannot make the token for boards (" + problem + ")", 1);
    }

    httplib::Client client(board.substr(0, path));
    // The token travels in the request's header, so an https board must prove who it is by its
    // certificate before the request is sent.
    client.enable_server_certificate_verification(true);
    client.set_connection_timeout(10);
    client.set_read_timeout(120);  // a long game's replay on a busy board
    client.set_write_timeout(120);
    const httplib::Result result = client.Post(prefix + "/api/games", {{"Authorization", "Bearer " + token}},
                                               journal, "text/plain; charset=utf-8");
    // False here means that no HTTP response came at all, a timeout included; an error status from
    // the board is still a result and is handled below.
    if (!result) {
        const std::string why = httplib::to_string(result.error());
        return say(c, board + " のボードに届きません (" + why + ")", "no board answers at " + board + " (" + why + ")", 2);
    }
    // With exceptions off, a body that is not JSON gives a discarded value, which is no object. A
    // 200 carrying a web page is therefore not counted as taken, and its reason reads "HTTP 200".
    const nlohmann::json answer = nlohmann::json::parse(result->body, nullptr, false);
    const bool taken = (result->status == 200 || result->status == 201) && answer.is_object();
    if (taken) {
        const std::string place = field_text(answer, "place"), score = field_text(answer, "score"),
                          name = field_text(answer, "name"), months = field_text(answer, "months");
        const auto [ended_ja, ended_en] = ending_words(field_text(answer, "ending"));
        return say(c, "ボードに載りました: " + field_text(answer, "day") + " の " + place + " 位、点数 " + score +
                          "、" + name + "、" + months + " か月、" + ended_ja,
                   "on the board: place " + place + " of " + field_text(answer, "day") + ", score " + score + ", " +
                       name + ", " + months + (months == "1" ? " month, " : " months, ") + ended_en,
                   0);
    }
    const std::string reason = answer.is_object() ? field_text(answer, "error") : "HTTP " + std::to_string(result->status);
    // A 503 returns 2, as an unreachable board does; a 400 returns 1.
    if (result->status >= 500) {
        return say(c, "ボードが受け取れませんでした: " + reason, "the board could not take the game: " + reason, 2);
    }
    return say(c, "ボードが断りました: " + reason, "the board refused the game: " + reason, 1);
}
