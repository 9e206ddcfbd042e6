// Readies the process's standard streams for the game: bytes pass as they are both ways and,
// where the console has code pages, the game's CP932 is the one in force while it runs.
// The build picks posix/, windows/ or web/console_setup.cpp beside this header.
#pragma once

#include <cstddef>

void set_up_console();

// One byte of standard input (0 to 255), or EOF at its end or on a read error. In a browser
// the read waits for the player's next line without blocking the page.
int read_standard_input();

// Whether the next read_standard_input would have to wait for the player: no byte of input is
// at hand. (Where that cannot be told, true.)
bool standard_input_waiting();

// Writes bytes to standard output (unbuffered C stdio); gives how many were written. On
// Windows no line is written once Ctrl-C has begun to end the program.
std::size_t write_standard_output(const char* bytes, std::size_t size);

// Writes what standard output has gathered (see gather_standard_output in posix/), before a
// line goes to standard error and at the end: false when it could not be written whole, and
// every write after fails. Where nothing gathers, true.
bool flush_standard_output();
