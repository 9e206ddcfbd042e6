#include "verdict/replayed_game.h"

#include <cstdint>
#include <utility>

#include "game/entry.h"
#include "journal/game_journal.h"

namespace {

// A replay asks nothing of anyone: its input, clock and files all come from the record, and
// these live calls are never made.
int no_live_byte() { return end_of_input; }
bool never_waiting() { return false; }
std::size_t nowhere(const char*, std::size_t size) { return size; }

class recorded_input : public console_input {
protected:
    int read_byte() override { return journal_input_byte(no_live_byte, never_waiting); }
};

class unseen_output : public console_output {
public:
    bool write_bytes(std::string_view bytes) override {
        return journal_output(bytes.data(), bytes.size(), nowhere) == bytes.size();
    }
};

}  // namespace

bool replay_game(std::string_view text, replayed_game& game, std::string& problem) {
    game = {};
    if (!read_journal(text, game.journal, problem)) return false;
    start_checking(game.journal);
    recorded_input input;
    unseen_output output;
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
    game.journal.months = replayed_status_reports();
    summarize(game.journal, game.summary);
    return true;
}
