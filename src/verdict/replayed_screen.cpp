#include "verdict/replayed_screen.h"

#include <cstdint>
#include <utility>

#include "game/entry.h"
#include "journal/game_journal.h"
#include "verdict/replay_console.h"

namespace {

// The screen being replayed in this thread: its writer, the record's input, and the start of
// the next line typed that is yet to be shown.
struct screen_replay {
    const screen_writer* writer = nullptr;
    std::string_view input;
    std::size_t next_line = 0;
};

thread_local screen_replay replay;

// Every line the game has taken by now, before what it writes next.
void show_lines_taken() {
    while (replay.next_line < replay.input.size()) {
        const typed_line typed = typed_line_at(replay.input, replay.next_line);
        if (typed.taken > replayed_input_taken()) return;
        replay.writer->answer(typed.line);
        replay.next_line = typed.next;
    }
}

std::size_t to_screen(const char* bytes, std::size_t size) {
    show_lines_taken();
    replay.writer->dialogue(std::string_view(bytes, size));
    return size;
}

}  // namespace

bool replay_screen(std::string_view text, const screen_writer& writer, std::string& problem) {
    journal_contents journal;
    if (!read_journal(text, journal, problem)) return false;
    const std::string typed = journal.input;  // the journal itself goes to the replay
    replay = {&writer, typed, 0};
    start_replaying(std::move(journal));
    recorded_input input;
    replayed_output output(to_screen);
    bool played = true;
    try {
        try {
            play_marutebo(input, output, [] { return journal_clock([] { return std::int64_t{0}; }); });
        } catch (const journal_played_out&) {
            // the record is played out: the screen is whole
        }
        finish_journal();
        show_lines_taken();
    } catch (const journal_differs& differs) {
        problem = differs.what;
        played = false;
    }
    replay = {};
    return played;
}
