// Readies the process's standard streams for the game: bytes pass as they are both ways and,
// where the console has code pages, the game's CP932 is the one in force while it runs.
// The build picks posix/console_setup.cpp or windows/console_setup.cpp beside this header.
#pragma once

void set_up_console();
