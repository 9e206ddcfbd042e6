// The lines of a save file as they are read: ten lines, each ending in LF or CR LF (the last
// may lack its line end, not its text), none longer than a store name may be. The rule is the
// same for a file the game loads and for a file the page is given to keep.
#pragma once

#include <array>
#include <string>
#include <string_view>

constexpr int save_file_lines = 10;
using save_lines = std::array<std::string, save_file_lines>;

struct save_line_reader {
    save_lines lines;
    std::size_t lines_ended = 0;
    bool too_long = false;
};

// Takes the next block of the file; false once no more is wanted (ten lines read, or a line
// too long).
bool take_save_block(save_line_reader& reader, std::string_view block);

// After the last block: false, with why in reason, unless ten lines were read.
bool finish_save_lines(save_line_reader& reader, std::string& reason);

// Whether a whole file holds a save's ten lines; why not in reason (an empty file too).
bool holds_save_lines(std::string_view contents, std::string& reason);
