/*
 * Replays a submitted journal and turns the outcome into a board entry or a refusal. The replay
 * comes first because the later checks read what it filled in. The first check to fail returns, so
 * refusal gives one reason and game stays untouched until all have passed. The id hashes the
 * journal's bytes; the other fields come from the replayed summary.
 */
#include "board/submission.h"

#include <openssl/evp.h>

#include "history/game_summary.h"
#include "text/game_text.h"
#include "verdict/replayed_game.h"

namespace {

constexpr std::int64_t seconds_a_day = 86400;

bool loads_a_save(const journal_contents& journal) {
    // Loads that were tried but not done do not count against the game.
    for (const file_answer& load : journal.loads) {
        if (load.done) return true;
    }
    return false;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so the byte 0xAF gives "af".
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

bool check_submission(std::string_view journal, std::int64_t now_seconds, board_game& game, std::string& refusal) {
    replayed_game replayed;
    std::string problem;
    if (!replay_game(journal, replayed, problem)) {
        refusal = "the journal is refused: " + problem;
        return false;
    }
    const std::optional<std::int64_t>& first_second = replayed.journal.daily_first_second;
    if (!first_second || *first_second % seconds_a_day != 0) {
        refusal = "not a game of the day: the board lists only today's game";
        return false;
    }
    // Rounds down to midnight UTC: at 172900 today is 172800, so first seconds 172800 and 86400
    // pass, while 259200, tomorrow's, is refused.
    const std::int64_t today = now_seconds - now_seconds % seconds_a_day;
    if (*first_second != today && *first_second != today - seconds_a_day) {
        refusal = "a game of " + utc_date(*first_second) + ": the board takes today's and yesterday's games (UTC)";
        return false;
    }
    if (replayed.journal.months.empty()) {
        refusal = "the game never began: no month was played";
        return false;
    }
    if (!enters_hall(replayed.summary)) {
        refusal = "the game is unfinished: finish it, then send it";
        return false;
    }
    // A save file's figures are whatever the file holds, which no replay can check.
    if (loads_a_save(replayed.journal)) {
        refusal = "the game loaded a save, and a save's figures cannot be checked";
        return false;
    }
    // Half the digits, 128 bits of the hash; the same bytes sent again get the same id.
    game.id = sha256_hex(journal).substr(0, 32);
    game.day = replayed.summary.daily_date;
    game.score = replayed.summary.score;
    game.months = static_cast<std::int64_t>(replayed.summary.months);
    game.ending = ending_name(*replayed.summary.ended);
    game.name.clear();
    show_cp932(replayed.summary.last.store_name, true, game.name);
    return true;
}
