// The journals the front end keeps, one for each game it runs, in the player's state folder
// ($XDG_STATE_HOME/marutebo, or ~/.local/state/marutebo): the folder 0700, each file 0600,
// named by when its game began, so that names sort as the games began. A journal is open
// and locked while its game runs, so that another front end never offers to resume it.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal_format.h"

struct journal_folder {
    int fd = -1;         // the folder, held open; -1 when there is none to keep journals in
    std::string path;    // as the player's system spells it, for messages
    std::string problem; // why there is none
};

// Opens the folder, making it where it is missing. A folder that is a link, belongs to
// another user or lets others write is not used.
journal_folder open_journal_folder();

struct open_journal {
    int fd = -1;                 // read and appended to; locked
    std::string name;            // within the folder
    journal_contents contents{}; // as read when it was opened to resume
    std::string problem;         // why a new one could not be made
};

// A new journal for a game about to begin at began_at, named by that second and the process
// (and a number after, where that name is taken); fd -1, with why, when it cannot be made.
open_journal create_journal(const journal_folder& folder, std::time_t began_at = std::time(nullptr));

// The journal of the folder named, opened and locked to go on with its game; fd -1 when its
// game is finished, another front end is playing it, or it cannot be read.
open_journal open_unfinished_journal(const journal_folder& folder, const std::string& name);

// The journal of the unfinished game played last that no other front end is playing, opened
// and locked; fd -1 when there is none. A journal that cannot be read is passed over.
open_journal newest_unfinished_journal(const journal_folder& folder);

struct unfinished_game {
    std::string name;                       // of its journal, within the folder
    std::int64_t played = 0;                // when its journal was last written (seconds since 1970)
    std::optional<month_numbers> last_month;  // its last status report, as recorded; none yet
};

// The unfinished games that no other front end is playing, the one played last first. Only
// read: nothing of their journals is changed or locked after.
std::vector<unfinished_game> unfinished_games(const journal_folder& folder);

// The name within the folder of the journal that file names (a journal's name, or a path to
// one of the folder's journals); empty when it names none of them.
std::string journal_name_of(const journal_folder& folder, const std::string& file);

// The newest journal of any game, for watching it again: its name, or empty.
std::string newest_journal_name(const journal_folder& folder);

// Each finished game's journal of the folder, oldest first, its name and its text handed to
// take one at a time (a journal that cannot be read, or past the bound, is passed over).
void for_each_finished_journal(const journal_folder& folder,
                               const std::function<void(const std::string& name, const std::string& text)>& take);

// The newest finished game of the day's journal, whole, in text; false when there is none.
bool newest_finished_daily_journal(const journal_folder& folder, std::string& text);

// The player's token for boards of the day ("board-token" in the folder, 0600): read, or made
// from the system's random bytes on first use. Empty, with why in problem, when neither can be.
std::string board_token(const journal_folder& folder, std::string& problem);

// Marks the game of an open journal finished in the way said (its player's input ended, or it
// was set aside), unless it is finished already.
void mark_finished(open_journal& journal, game_ending how);

// Removes the oldest finished journals beyond finished_journals_kept.
void remove_old_journals(const journal_folder& folder);

// Reads what a descriptor gives until its end (a pipe's, a file's), appended to bytes; false
// on a read error, or once more than most bytes have come.
bool read_until_end(int fd, std::string& bytes, std::size_t most = SIZE_MAX);

// Reads a whole journal file that is open, from its start, at most the longest a journal may
// be and one byte more; false on a read error.
bool read_journal_file(int fd, std::string& text);
