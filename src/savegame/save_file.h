// The save file: ten lines ending in CR LF, the store name then nine numbers:
// funds, staff_total, staff_usable, goods, warehouse_capacity, debt, shop_count, month,
// shares_held. No header, no checksum; players edit these files by hand.
#pragma once

#include <array>
#include <string>
#include <string_view>

constexpr int save_file_lines = 10;
using save_lines = std::array<std::string, save_file_lines>;

std::string format_save_file(const save_lines& lines);

// The first ten lines of the file, each without its line end (LF, or CR LF). False when the
// file cannot be opened for reading or holds fewer than ten lines; a last line without a
// line end counts.
bool read_save_lines(const std::string& path, save_lines& lines);

// The lenient conversion of a number line: blanks, one sign, digits gathered modulo 2^32;
// whatever follows is ignored and no digit at all gives 0.
int parse_save_number(std::string_view text);

// Writes the file whole or not at all: a temporary file beside it, flushed to the disk, then
// renamed over it. False, with nothing changed, when any step fails.
bool replace_file_whole(const std::string& path, std::string_view contents);
