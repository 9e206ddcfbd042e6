// How a recorded game is shown when watched again: a line at a time, a pace apart, with keys
// to pause, go faster or slower, show the rest at once, or stop. The terminal front end and
// the page take the same keys by this one rule.
#pragma once

#include <cstddef>
#include <string_view>

struct replay_pace {
    int step_ms = 40;      // between two lines
    bool paused = false;
    bool at_once = false;  // the rest is shown without waiting
    bool stopped = false;
};

inline constexpr int fastest_replay_step_ms = 2;
inline constexpr int slowest_replay_step_ms = 1000;

// A key pressed while watching: space pauses and goes on, + goes twice as fast, - half as
// fast, Enter shows the rest at once, q stops. Other keys do nothing.
void take_replay_key(replay_pace& pace, char key);

// The most that "at once" shows in one piece: a long game's dialogue (tens of megabytes) goes
// to the screen in pieces its writer takes in its stride.
inline constexpr std::size_t longest_replay_piece = 64 * 1024;

// How many bytes of what is left to show come next: the next line with its line end, or, once
// the rest is to be shown at once, as many whole lines as fit in longest_replay_piece (of a
// longer line, as much as fits, cut before a character).
std::size_t next_replay_piece(std::string_view rest, const replay_pace& pace);
