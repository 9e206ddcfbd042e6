// Readies the process's standard streams for the game: bytes pass as they are both ways and,
// where the console has code pages, the game's CP932 is the one in force while it runs.
// The build picks posix/console_setup.cpp or windows/console_setup.cpp beside this header.
#pragma once

#include <cstddef>

void set_up_console();

// Writes bytes to standard output (unbuffered C stdio); gives how many were written. On
// Windows no line is written once Ctrl-C has begun to end the program.
std::size_t write_standard_output(const char* bytes, std::size_t size);
