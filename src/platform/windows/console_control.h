// Ctrl-C, Ctrl-Break and the console's close on Windows. Their handler runs on a thread of its
// own; it ends the program itself, with the console's code pages and modes put back, but never
// while the game's thread writes a line, and never in the middle of a save.
#pragma once

// Between these two, an interruption waits; end_uninterrupted then ends the program if one
// came meanwhile, before any further line is written.
void begin_uninterrupted();
void end_uninterrupted();

// What the handler does when one arrives: ends the program at once, or once the save is done.
// The Windows save tests call it on the game's thread at a step of a save they choose.
void take_console_control();

// Whether a Ctrl-C came during the save and waits for its end. The console control probe
// (tests/windows) waits on it to raise Ctrl-C inside a save at a point of its choosing.
bool interruption_waiting();
