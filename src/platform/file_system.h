// The platform's file calls, behind one small seam: the build picks posix/file_system.cpp or
// windows/file_system.cpp, and nothing above this header knows which one it runs on. A file
// name is the player's CP932 text; each side spells it as its system names files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Writes the file whole or not at all: the new content is written and flushed to the disk
// beside the old file, then put in its place in one step. False, with why in reason and
// nothing changed, when any step fails or the system would not let the player write that
// name. An existing file keeps its permission bits (and its owner, where the process may set
// it); no temporary file outlives the call, even when the player interrupts it.
bool replace_file_whole(const std::string& name, std::string_view contents, std::string& reason);

// What a save or a load refuses at once, most of it before it is opened (opening some of it
// does things): a folder, a device, a FIFO, a file of the process table.
inline constexpr const char* not_a_plain_file = "not a plain file";

// A file opened to read, as the platform holds it.
struct file_to_read {
    std::intptr_t handle = -1;  // the platform's own
    std::uint64_t size = 0;     // its length when it was opened
};

// Opens a plain file on a disk to read it from its start, never waiting. False, with why in
// reason, when it cannot be opened or is not a plain file. What is read of it, and how much,
// is the caller's (the save file's reading, above this seam).
bool open_file_to_read(const std::string& name, file_to_read& file, std::string& reason);

// Up to size bytes into bytes: how many, 0 at the end of the file, or -1 with why in reason.
std::ptrdiff_t read_file_part(file_to_read& file, char* bytes, std::size_t size,
                              std::string& reason);

void close_file_to_read(file_to_read& file);

// One line on standard error, "marutebo: NAME: REASON", with the name as the system spells
// it, so the player learns why a file was refused. Standard output is the game's alone; where
// standard error goes into the same pipe or file, the line is CP932 like the game's lines
// around it.
void report_file_problem(const std::string& name, std::string_view reason);
