// The save file: ten lines ending in CR LF, the store name then nine numbers (save_line, in
// file order). No header, no checksum; players edit these files by hand.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "foundation/console.h"
#include "foundation/game_state.h"
#include "savegame/save_lines.h"

// The lines of a save file, in file order: saving writes by it and loading reads by it. The
// order is not that of the status report: total staff before usable, capacity before debt.
enum save_line : std::size_t {
    store_name_line,
    funds_line,
    staff_total_line,
    staff_usable_line,
    goods_line,
    warehouse_capacity_line,
    debt_line,
    shop_count_line,
    month_line,
    shares_held_line,
};
static_assert(shares_held_line + 1 == save_file_lines);

std::string format_save_file(const save_lines& lines);

// The first ten lines of the file, each without its line end (LF, or CR LF). False, with why
// in reason, when the file cannot be opened for reading, holds fewer than ten lines (a last
// line without a line end counts), or one of them is longer than a store name may be. Nothing
// past the tenth line, or past a line that is too long, is read.
bool read_save_lines(const std::string& name, save_lines& lines, std::string& reason);

// The lenient conversion of a number line: blanks, one sign, digits gathered modulo 2^32;
// whatever follows is ignored and no digit at all gives 0.
int parse_save_number(std::string_view text);

// A file name is the player's word, used as it is typed. Longer than this, it is refused
// rather than cut to the name of another file.
constexpr std::size_t longest_file_name = 4095;

// Reads the file name word; false, with why in reason (the word read to its end all the
// same), when it cannot name a file: it holds a NUL byte, which would end it early, or is
// longer than the limit.
bool read_file_name(console& io, std::string& file_name, std::string& reason);
