// Watching a recorded game again: the game plays its journal, which it checks as it goes, and
// the front end shows the dialogue it gave, exactly, in the terminal's set. On a terminal it
// comes at a readable pace (keys: space pauses, + and - go faster and slower, Enter shows the
// rest at once, q stops); into a pipe or a file it comes at once, written as the game gives it.
// No save file is read or written, and the journal is only read.
#pragma once

#include <string>

#include "frontend/convert.h"

// The journal at path; the exit status: 0, or 2 (with one line on standard error naming the
// journal and what is wrong with it) when it is refused.
int replay_journal(const std::string& game, const std::string& path, converters& c);

// Whether the game, playing the journal's text again, finds everything as recorded (its
// status records among it): its dialogue in output, or false with why in problem.
bool game_plays_journal(const std::string& game, const std::string& text, std::string& output,
                        std::string& problem);

// Reads a journal file for a replay or a resume: false, with why, when it is not one to use
// (not a plain file, too large, damaged...). The file is opened without waiting and only read.
bool read_journal_at(const std::string& path, std::string& text, std::string& problem);
