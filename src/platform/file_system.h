// The platform's file calls, behind one small seam: the build picks posix/file_system.cpp or
// windows/file_system.cpp, and nothing above this header knows which one it runs on. A file
// name is the player's CP932 text; each side spells it as its system names files.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Writes the file whole or not at all: the new content is written and flushed to the disk
// beside the old file, then put in its place in one step. False, with why in reason and
// nothing changed, when any step fails or the system would not let the player write that
// name. An existing file keeps its permission bits (and its owner, where the process may set
// it); no temporary file outlives the call, even when the player interrupts it.
bool replace_file_whole(const std::string& name, std::string_view contents, std::string& reason);

// Reads a regular file from its start, handing each block read to take until take gives
// false or the file ends. False, with why in reason, when the file cannot be opened or read,
// is empty, or is not a plain file on a disk (a folder, a device, a FIFO, a file of the
// process table): those are refused at once, without waiting for them.
bool read_file_blocks(const std::string& name,
                      const std::function<bool(std::string_view block)>& take,
                      std::string& reason);

// One line on standard error, "marutebo: NAME: REASON", with the name as the system spells
// it, so the player learns why a file was refused. Standard output is the game's alone; where
// standard error goes into the same pipe or file, the line is CP932 like the game's lines
// around it.
void report_file_problem(const std::string& name, std::string_view reason);
