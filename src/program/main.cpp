// Wires the console, the system clock and the host's journal to the game.
#include <cstdio>
#include <ctime>
#include <optional>

#include "game/entry.h"
#include "program/host_answers.h"
#include "journal/game_journal.h"
#include "platform/console_setup.h"
#include "platform/journal_host.h"

namespace {

// Standard input byte by byte from the platform's console (C stdio's buffer, or the page in a
// browser). A read error (standard input a folder, closed, or a terminal that hung up) ends
// the input just as its end does.
class stdin_bytes : public console_input {
protected:
    int read_byte() override {
        return journal_input_byte(read_standard_input, standard_input_waiting);  // -1 at the end
    }
};

// Standard output straight through C stdio, unbuffered. The game puts each line together and
// hands it over whole, so any buffer on the way would only copy it: here each line is one
// write(2), and a write that fails is seen at once.
class stdout_lines : public console_output {
public:
    bool write_bytes(std::string_view bytes) override {
        return journal_output(bytes.data(), bytes.size(), write_standard_output) == bytes.size();
    }
};

// A watched replay's status reports, for the host that shows them: a journal of them alone,
// of this format, whatever the watched one's, so that the host reads it as any journal's months.
void hand_over_replayed_reports() {
    std::string records = journal_first_line(MARUTEBO_VERSION);
    for (const month_numbers& shown : replayed_status_reports()) records += month_record(shown);
    show_replayed_reports(records);
}

// Starts the journal the host asked for. False, with the line said, when its recorded
// journal cannot be read.
bool start_journal(const journal_setup& setup) {
    if (setup.request == journal_request::none) return true;
    const journal_keeping keeping{[](std::string_view records) { write_to_host_journal(records); },
                                  setup.each_answer, setup.input_end_finishes};
    if (setup.request == journal_request::record) {
        start_recording(keeping, MARUTEBO_VERSION, setup.daily_first_second);
        return true;
    }
    journal_contents recorded;
    std::string problem;
    if (!read_journal(setup.recorded, recorded, problem)) {
        flush_standard_output();
        std::fprintf(stderr, "%s\n", problem.c_str());
        return false;
    }
    if (setup.request == journal_request::resume) {
        start_resuming(std::move(recorded), keeping, setup.resumed_shown);
    } else {
        start_replaying(std::move(recorded), setup.watched_piece_bytes);
    }
    return true;
}

}  // namespace

// Run alone the game reads no arguments; its host's arguments ask for a journal. A recorded
// game that would not play again as it was is refused with status 2 and its one line on
// standard error: a resumed one with nothing on standard output, a watched one with what it
// showed until then, which its host drops.
int main(int argc, char** argv) {
    set_up_console();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (const std::optional<int> answered = answer_host_options(argc, argv)) return *answered;
    const journal_setup setup = journal_from_host(argc, argv);
    if (!start_journal(setup)) return 2;
    stdin_bytes standard_input;
    stdout_lines standard_output;
    int status = 0;
    try {
        try {
            status = play_marutebo(standard_input, standard_output, [] {
                return journal_clock([] { return std::int64_t{std::time(nullptr)}; });
            });
        } catch (const journal_played_out&) {
            // a watched game's record is played out: the replay is over
        }
        if (!finish_journal()) status = 1;
    } catch (const journal_differs& differs) {
        flush_standard_output();
        std::fprintf(stderr, "%s\n", differs.what.c_str());
        return 2;
    }
    if (setup.request == journal_request::replay) {
        hand_over_replayed_reports();
        if (const std::optional<std::size_t> cut = replayed_play_on_input()) {
            offer_play_on_journal(journal_with_input_cut(setup.recorded, *cut));
        }
    }
    if (!flush_standard_output()) status = 1;
    return status;
}
