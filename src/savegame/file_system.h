// The platform's file calls, behind one small seam: the build picks file_system_posix.cpp or
// file_system_windows.cpp, and nothing above this header knows which one it runs on.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Writes the file whole or not at all: a temporary file beside it, flushed to the disk, then
// put in its place in one step. False, with nothing changed, when any step fails. An existing
// file keeps its permissions (and its owner, where the process may set it); no temporary file
// outlives the call, even when the player interrupts it.
bool replace_file_whole(const std::string& path, std::string_view contents);

// Reads a regular file from its start, handing each block read to take until take gives
// false or the file ends. False when the file cannot be opened or read, or is not a plain file
// on a disk (a folder, a device, a FIFO, a file of the process table): those are refused at
// once, without waiting for them.
bool read_file_blocks(const std::string& path,
                      const std::function<bool(std::string_view block)>& take);
