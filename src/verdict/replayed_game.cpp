/*
 * Plays a journal's game with its output thrown away, then builds the summary from the months the
 * run gave. The record is read and handed over for checking before play starts, and the months are
 * taken after it finishes.
 */
#include "verdict/replayed_game.h"

#include <cstdint>
#include <utility>

#include "game/entry.h"
#include "journal/game_journal.h"
#include "verdict/replay_console.h"

namespace {

// A check shows nothing.
std::size_t nowhere(const char*, std::size_t size) { return size; }

}  // namespace

bool replay_game(std::string_view text, replayed_game& game, std::string& problem) {
    game = {};
    if (!read_journal(text, game.journal, problem)) return false;
    start_checking(game.journal);
    recorded_input input;
    replayed_output output(nowhere);
    try {
        try {
            play_marutebo(input, output, [] { return journal_clock([] { return std::int64_t{0}; }); });
        } catch (const journal_played_out&) {
            // an unfinished game's record is played out: what it showed is its verdict
        }
        finish_journal();
    } catch (const journal_differs& differs) {
        problem = differs.what;
        return false;
    }
    // Replaces the months read from the text, so the summary rests on the replay's.
    game.journal.months = replayed_status_reports();
    summarize(game.journal, game.summary);
    return true;
}
