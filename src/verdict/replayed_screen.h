// A recorded game as its player saw it: the game's dialogue as a replay writes it, and each line
// the player typed where the screen showed it, for a host that shows the screen as it was (the
// terminal's --replay and --resume; a pipe's replay stays the game's dialogue alone).
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct screen_writer {
    std::function<void(std::string_view dialogue)> dialogue;  // the game's CP932, a write at a time
    std::function<void(std::string_view line)> answer;        // a line typed (CP932), without its end
};

// Plays the journal's game again in this thread, handing writer the screen in order: an
// unfinished game's as far as its record goes, which is what a resume shows before the player
// goes on (the game writes nothing at the end of its input). False,
// with what is wrong (as replay_game says it), when the text is no journal or would not play
// again as recorded: some of the screen may have been handed over by then, so a host shows it
// only once this has given true.
bool replay_screen(std::string_view text, const screen_writer& writer, std::string& problem);
