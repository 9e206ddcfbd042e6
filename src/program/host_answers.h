// What the program answers from its command line before any game. On Windows the program is
// its own host and reads the options every host takes (options/host_options.h): it answers
// --help, --version and --replay here, and refuses what it cannot do; a game, --daily and
// --resume go on to the game. Elsewhere the program's host reads the options (the terminal
// front end, the page) and the program answers none. The build picks host_answers_windows.cpp
// or host_answers_none.cpp.
#pragma once

#include <optional>

// The exit status, where the program has answered; none where a game is to be played.
std::optional<int> answer_host_options(int argc, char** argv);
