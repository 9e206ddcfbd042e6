// The game's side of its journal: where the game meets its platform (the input, the clock,
// the save files, the output), each call here either takes the platform's answer and records
// it, or gives the recorded answer back without asking the platform. One journal lasts for the
// whole program run, as the console does; with none started, every call goes to the platform
// and nothing else happens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_format.h"

// Where the records go. They are handed over before the game waits for its input, so that a
// game cut off at a question comes back to it; where each answer must be kept before the game
// acts on it (a player at a keyboard), at every answer too. A script's records wait in memory
// while its input is at hand.
using journal_writer = std::function<void(std::string_view records)>;

struct journal_keeping {
    journal_writer writer;
    bool each_answer = false;         // hand over each answer at once
    bool input_end_finishes = false;  // see start_recording
};

// Thrown where a replay would not give what was played: the game stops, writes nothing more,
// and the program refuses the journal. Only the program's main catches it.
struct journal_differs {
    std::string what;
};

// Thrown in a replay when the record ends where the game wanted more than the player gave
// (an unfinished game's last month): the replay is over. Only the program's main catches it.
struct journal_played_out {};

// A new game, recorded as it is played. With input_end_finishes, the end of the input marks
// the game finished (a host whose input ends only when the player ends it); elsewhere the
// host adds that mark itself, knowing whether its player or its own end closed the input.
// A game of the day (daily_first_second) takes its clock readings from that second on, one a
// reading, the same for everyone who plays that day: the journal says so, and a resumed game
// goes on with the day's next seconds.
void start_recording(journal_keeping keeping, std::string_view version,
                     std::optional<std::int64_t> daily_first_second = std::nullopt);

// How a resumed game's replayed part reaches its host: held back until the record runs out
// and shown at once; answer by answer (what the game showed before it takes each next answer
// of the record), for a host that gathers it and shows it with its answers (the page); or not
// at all, for a host that has shown it already, with its answers (the terminal).
enum class resumed_part_shown { at_once, answer_by_answer, by_host };

// A recorded game played again up to the end of its record, its output shown as said, after
// which it goes on live and is recorded further. A host that gathers the replayed part asks
// journal_replaying() which part an output is of.
void start_resuming(journal_contents recorded, journal_keeping keeping,
                    resumed_part_shown shown = resumed_part_shown::at_once);

// A recorded game played again for watching: nothing is asked of the platform, and its output
// is written as it comes, in pieces of about piece_bytes (0: each write as the game makes it).
// The host shows it only once the whole record has been played and found the same (a
// journal_differs may come after some of it): the terminal gathers it, the page too, and a
// pipe's replay is checked first.
void start_replaying(journal_contents recorded, std::size_t piece_bytes = 0);

// The same, for checking alone: the output is never shown, nor held.
void start_checking(journal_contents recorded);

// The status reports the replay has shown so far, in order, a load's among them: the game's
// own figures, whatever the record said.
const std::vector<month_numbers>& replayed_status_reports();

// How many of the record's input bytes the replay has taken so far: at a question, those
// before its answer.
std::size_t replayed_input_taken();

// Where a watched record ran out at a save or a load: how many of its input bytes to play on
// from (those before the line the file's name was typed in). Nothing where it ran out
// elsewhere, or not at all.
std::optional<std::size_t> replayed_play_on_input();

// One byte of input (0 to 255, or -1 at the end) from the record, or from live();
// live_waiting() says whether live() would wait for the player.
int journal_input_byte(int (*live)(), bool (*live_waiting)());

// A clock reading from the record, or from live().
std::int64_t journal_clock(const std::function<std::int64_t()>& live);

// A save's writing: what the record says it met, or what write_file(reason) gives.
bool journal_save(const std::function<bool(std::string& reason)>& write_file, std::string& reason);

// A load's reading of ten lines: as recorded, or as read_lines(lines, reason) gives.
bool journal_load(const std::function<bool(std::vector<std::string>& lines, std::string& reason)>& read_lines,
                  std::vector<std::string>& lines, std::string& reason);

// Whether the record is being played again: a replayed file's problem was said when it was
// played, and is not said again; a host that gathers a resume's replayed part tells it so.
bool journal_replaying();

// The game's output, passed to write: while a record is played again, held back as
// start_resuming and start_replaying say (a check's, never written).
std::size_t journal_output(const char* bytes, std::size_t size,
                           std::size_t (*write)(const char*, std::size_t));

// The numbers of a status report just shown (a month's, or a load's): recorded, or in a
// replay checked against the record.
void journal_month(const month_numbers& numbers);

// The game ended by its own dialogue: its player quit, or its money ran out (over).
void journal_game_end(game_ending how);

// The program is ending: a replay is checked to its end and its output shown; records still
// in memory are handed over.
bool finish_journal();  // false when the held output could not be written whole
