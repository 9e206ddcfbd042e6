// For a host that reads the game's output through a pipe and shows it itself (the terminal
// front end asks with --gather-output): the game's lines gather, and go in one write when the
// game is about to wait for its input, when 64 KiB have gathered, before a line on standard
// error and at the end (flush_standard_output). A game alone writes each line as it makes it.
#pragma once

void gather_standard_output();
