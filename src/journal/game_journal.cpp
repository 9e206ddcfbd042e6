// The one journal of a program run, and the rule for each of the game's outside calls.
#include "journal/game_journal.h"

#include <utility>

namespace {

enum class journal_mode { none, recording, replaying_to_resume, replaying_to_watch };

struct journal_state {
    journal_mode mode = journal_mode::none;
    journal_keeping keeping;
    std::string waiting;         // records not yet handed to the writer
    std::string input_line;      // input bytes taken since the last input record
    output_digest digest;        // of all the output, the replayed part's included
    // The record being played again, and how far each of its streams has been taken. A new
    // game's record is empty and of this format; a resumed one's journal keeps its own.
    journal_contents recorded;
    std::size_t input_taken = 0, clocks_taken = 0, saves_taken = 0, loads_taken = 0, months_taken = 0;
    std::string held_output;     // a replay's output not yet handed to the host: a watch's until
                                 // a piece is whole, a resume's until its record runs out (or
                                 // until its next answer)
    std::size_t watched_piece_bytes = 0;
    resumed_part_shown resumed_shown = resumed_part_shown::at_once;
    std::size_t (*write_output)(const char*, std::size_t) = nullptr;
    bool ended = false;          // an end was recorded
    // A game of the day reads no clock: its readings are the day's first second and those
    // after it, one a reading, however far apart they were taken.
    std::optional<std::int64_t> daily_first_second;
    std::int64_t clock_readings = 0;
    std::string differs;         // why a replay stopped in the input, said at the finish
    bool show_output = true;     // false: a replay only checked, its output never shown
    // Where a watched record ran out at a save or a load, the input to play on from: the
    // record's input up to the start of the line the file's name was typed in.
    std::optional<std::size_t> play_on_input;
    std::vector<month_numbers> replayed_reports;  // the status reports a replay showed
};

// One journal a thread: a program plays one game, and a server checks a game in each of its
// threads at once.
thread_local journal_state journal;

bool replaying() {
    return journal.mode == journal_mode::replaying_to_resume ||
           journal.mode == journal_mode::replaying_to_watch;
}

void hand_over() {
    if (journal.waiting.empty() || !journal.keeping.writer) return;
    journal.keeping.writer(journal.waiting);
    journal.waiting.clear();
}

void keep_input_line() {
    if (journal.input_line.empty()) return;
    journal.waiting += input_record(journal.input_line);
    journal.input_line.clear();
}

// Records wait to be handed over together, but no more than this many bytes of them: a long
// script's records would otherwise wait for as long as its input is at hand.
constexpr std::size_t longest_wait_bytes = 65536;

void record(const std::string& line) {
    if (journal.mode != journal_mode::recording) return;
    keep_input_line();
    journal.waiting += line;
    if (journal.waiting.size() >= longest_wait_bytes) hand_over();
}

bool streams_all_taken() {
    const journal_contents& r = journal.recorded;
    return journal.input_taken == r.input.size() && journal.clocks_taken == r.clocks.size() &&
           journal.saves_taken == r.saves.size() && journal.loads_taken == r.loads.size() &&
           (r.months.empty() || journal.months_taken == r.months.size());
}

[[noreturn]] void differs(const std::string& what) {
    journal.held_output.clear();
    throw journal_differs{what};
}

// The start of the line of input the game is reading or has just read to its end.
std::size_t start_of_last_line() {
    const std::string& input = journal.recorded.input;
    std::size_t end = journal.input_taken;
    if (end > 0 && input[end - 1] == '\n') --end;
    const std::size_t newline = end == 0 ? std::string::npos : input.rfind('\n', end - 1);
    return newline == std::string::npos ? 0 : newline + 1;
}

// The output held so far, to the host: false when it could not be written.
bool hand_over_held_output() {
    std::string& held = journal.held_output;
    if (journal.write_output == nullptr || held.empty()) return true;
    const bool written = journal.write_output(held.data(), held.size()) == held.size();
    held.clear();
    return written;
}

// The record has run out where the game wants more of it. A resumed game goes on live from
// here, its replayed output shown at once; a watched replay ends. A watched record that runs
// out at a save or a load (at_file) was cut after its player typed the file's name: whoever
// plays it on answers that question again, and no file of theirs is touched by the name.
void record_ran_out(bool at_file = false) {
    if (!streams_all_taken()) differs("the game as played again asks for other things than were recorded");
    if (journal.mode == journal_mode::replaying_to_watch) {
        if (at_file) journal.play_on_input = start_of_last_line();
        const std::optional<journal_ending>& ending = journal.recorded.ending;
        if (ending && (ending->how == game_ending::quit || ending->how == game_ending::over)) {
            differs("the game as played again goes on past its recorded end");
        }
        throw journal_played_out{};
    }
    journal.mode = journal_mode::recording;
    hand_over_held_output();
}

}  // namespace

void start_recording(journal_keeping keeping, std::string_view version,
                     std::optional<std::int64_t> daily_first_second) {
    journal = {};
    journal.mode = journal_mode::recording;
    journal.keeping = std::move(keeping);
    journal.waiting = journal_first_line(version);
    journal.daily_first_second = daily_first_second;
    if (daily_first_second) journal.waiting += daily_record(*daily_first_second);
    hand_over();
}

void start_resuming(journal_contents recorded, journal_keeping keeping, resumed_part_shown shown) {
    journal = {};
    journal.mode = journal_mode::replaying_to_resume;
    journal.resumed_shown = shown;
    journal.keeping = std::move(keeping);
    journal.daily_first_second = recorded.daily_first_second;
    journal.recorded = std::move(recorded);
}

void start_replaying(journal_contents recorded, std::size_t piece_bytes) {
    journal = {};
    journal.mode = journal_mode::replaying_to_watch;
    journal.watched_piece_bytes = piece_bytes;
    journal.daily_first_second = recorded.daily_first_second;
    journal.recorded = std::move(recorded);
}

void start_checking(journal_contents recorded) {
    start_replaying(std::move(recorded));
    journal.show_output = false;
}

const std::vector<month_numbers>& replayed_status_reports() { return journal.replayed_reports; }

std::size_t replayed_input_taken() { return journal.input_taken; }


std::optional<std::size_t> replayed_play_on_input() { return journal.play_on_input; }

namespace {

int take_input_byte(int (*live)(), bool (*live_waiting)()) {
    if (journal.mode == journal_mode::replaying_to_resume &&
        journal.resumed_shown == resumed_part_shown::answer_by_answer) {
        hand_over_held_output();
    }
    if (replaying()) {
        const std::string& input = journal.recorded.input;
        if (journal.input_taken < input.size()) {
            return static_cast<unsigned char>(input[journal.input_taken++]);
        }
        // A watched game whose player ended the input ends as it did then.
        const bool input_ended_then =
            !journal.recorded.ending || journal.recorded.ending->how == game_ending::input;
        if (journal.mode == journal_mode::replaying_to_watch && input_ended_then &&
            streams_all_taken()) {
            if (journal.recorded.input_end_digest &&
                *journal.recorded.input_end_digest != journal.digest.value) {
                differs("the game as played again says other things than were recorded");
            }
            return -1;
        }
        record_ran_out();
    }
    // What the player has seen is kept before the game waits for the player: a game cut
    // off at this question comes back to it with the draws it showed.
    if (live_waiting()) {
        keep_input_line();
        hand_over();
    }
    const int byte = live();
    if (journal.mode != journal_mode::recording) return byte;
    if (byte < 0) {
        if (!journal.ended) {
            record(input_end_record(journal.digest));
            if (journal.keeping.input_end_finishes) record(ending_record(game_ending::input, &journal.digest));
            journal.ended = true;
        }
        hand_over();
        return byte;
    }
    journal.input_line += static_cast<char>(byte);
    if (byte == '\n' || journal.input_line.size() >= 4096) {
        keep_input_line();
        // Kept before the game acts on it; the lines of a paste, at hand together, go together.
        if (journal.keeping.each_answer && live_waiting()) hand_over();
    }
    return byte;
}

}  // namespace

// The input is read through a stream, which would take an exception for a failed read: a
// replay that stops in the input ends the game as the end of its input does, and the finish
// says why.
int journal_input_byte(int (*live)(), bool (*live_waiting)()) {
    try {
        return take_input_byte(live, live_waiting);
    } catch (const journal_differs& differs) {
        journal.differs = differs.what;
    } catch (const journal_played_out&) {
    }
    return -1;
}

std::int64_t journal_clock(const std::function<std::int64_t()>& live) {
    if (replaying()) {
        const std::vector<clock_reading>& clocks = journal.recorded.clocks;
        if (journal.clocks_taken < clocks.size()) {
            const clock_reading& reading = clocks[journal.clocks_taken++];
            // A game of the day's readings are the day's seconds: any other reading would be
            // draws of the player's choosing under the day's name.
            if (journal.daily_first_second &&
                reading.seconds != *journal.daily_first_second + journal.clock_readings) {
                differs("the game of the day's clock reading " + std::to_string(journal.clocks_taken) +
                        " is not the day's");
            }
            if (reading.digest != journal.digest.value) {
                differs("the game as played again says other things than were recorded (before clock reading " +
                        std::to_string(journal.clocks_taken) + ")");
            }
            ++journal.clock_readings;
            return reading.seconds;
        }
        record_ran_out();
    }
    const std::int64_t seconds = journal.daily_first_second
                                     ? *journal.daily_first_second + journal.clock_readings
                                     : live();
    ++journal.clock_readings;
    record(clock_record(seconds, journal.digest));
    return seconds;
}

bool journal_save(const std::function<bool(std::string& reason)>& write_file, std::string& reason) {
    if (replaying()) {
        if (journal.saves_taken < journal.recorded.saves.size()) {
            const file_answer& answer = journal.recorded.saves[journal.saves_taken++];
            reason = answer.reason;
            return answer.done;
        }
        record_ran_out(true);
    }
    const bool done = write_file(reason);
    record(save_record(done, reason));
    return done;
}

bool journal_load(const std::function<bool(std::vector<std::string>& lines, std::string& reason)>& read_lines,
                  std::vector<std::string>& lines, std::string& reason) {
    if (replaying()) {
        if (journal.loads_taken < journal.recorded.loads.size()) {
            const file_answer& answer = journal.recorded.loads[journal.loads_taken++];
            reason = answer.reason;
            lines = answer.lines;
            return answer.done;
        }
        record_ran_out(true);
    }
    const bool done = read_lines(lines, reason);
    record(load_record(done, reason, lines));
    return done;
}

bool journal_replaying() { return replaying(); }

std::size_t journal_output(const char* bytes, std::size_t size,
                           std::size_t (*write)(const char*, std::size_t)) {
    journal.write_output = write;
    if (journal.mode == journal_mode::none) return write(bytes, size);
    add_to_digest(journal.digest, std::string_view(bytes, size));
    if (journal.mode == journal_mode::replaying_to_watch && journal.show_output) {
        journal.held_output.append(bytes, size);
        if (journal.held_output.size() < journal.watched_piece_bytes) return size;
        return hand_over_held_output() ? size : 0;
    }
    if (journal.mode == journal_mode::replaying_to_resume) {
        if (journal.resumed_shown != resumed_part_shown::by_host) journal.held_output.append(bytes, size);
        return size;
    }
    if (replaying()) return size;
    return write(bytes, size);
}

namespace {

// A status record must say what the game played again shows: an edited one makes the journal
// refused, so that no figure taken from the records is other than the game's. A journal
// without status records (a link's) has none to check; one of the first format has none for a
// load's report.
void check_status(const month_numbers& shown) {
    const std::vector<month_numbers>& recorded = journal.recorded.months;
    if (recorded.empty() || (shown.loaded && !records_load_reports(journal.recorded.format))) return;
    if (journal.months_taken >= recorded.size() || recorded[journal.months_taken] != shown) {
        differs("the game as played again shows other numbers than its status record " +
                std::to_string(journal.months_taken + 1) + " says");
    }
    ++journal.months_taken;
}

}  // namespace

void journal_month(const month_numbers& numbers) {
    if (replaying()) {
        check_status(numbers);
        journal.replayed_reports.push_back(numbers);
        return;
    }
    if (numbers.loaded && !records_load_reports(journal.recorded.format)) return;  // a first-format journal goes on as it was
    record(month_record(numbers));
}

void journal_game_end(game_ending how) {
    if (replaying()) {
        const std::optional<journal_ending>& ending = journal.recorded.ending;
        // The game writes its own ending with the digest of all it showed: one without is not
        // the game's.
        if (!ending || ending->how != how || !ending->digest || *ending->digest != journal.digest.value) {
            differs("the game as played again ends otherwise than it was recorded");
        }
        return;
    }
    if (journal.mode != journal_mode::recording || journal.ended) return;
    record(ending_record(how, &journal.digest));
    journal.ended = true;
    hand_over();
}

bool finish_journal() {
    if (!journal.differs.empty()) throw journal_differs{journal.differs};
    if (replaying()) {
        if (!streams_all_taken()) differs("the game as played again ends before its record does");
        journal.mode = journal_mode::none;
        return hand_over_held_output();
    }
    keep_input_line();
    hand_over();
    return true;
}
