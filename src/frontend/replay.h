// Watching a recorded game again: the game plays its journal, which it checks as it goes, and
// the front end shows the dialogue it gave in the terminal's set. On a terminal it comes as
// the player saw it, the typed lines among it, at a readable pace (keys: space pauses, + and -
// go faster and slower, Enter shows the rest at once, q stops); into a pipe or a file it is
// the game's dialogue exactly, at once, written as the game gives it.
// No save file is read or written, and the journal is only read.
#pragma once

#include <string>

#include "frontend/convert.h"
#include "verdict/replayed_screen.h"

// The journal at path; the exit status: 0, or 2 (with one line on standard error naming the
// journal and what is wrong with it) when it is refused.
int replay_journal(const std::string& game, const std::string& path, converters& c);

// The screen a recorded game's player saw, played again in this process: the game's dialogue
// as show_game_dialogue shows it (through session, its last line left open for the caller to
// end), each line typed shown after it as the terminal showed it. False, with why in problem
// and nothing in shown, when the journal is refused. An unfinished game's is as far as its
// record goes: a resume's part.
bool screen_of_journal(const converters& c, text_session& session, std::string_view text,
                       std::string& shown, std::string& problem);

// Reads a journal file for a replay or a resume: false, with why, when it is not one to use
// (not a plain file, too large, damaged...). The file is opened without waiting and only read.
bool read_journal_at(const std::string& path, std::string& text, std::string& problem);
