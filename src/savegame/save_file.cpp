// Reading and writing the text of a save file.
#include "savegame/save_file.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/file_system.h"

namespace {

// A file read from its start, a block at a time, each handed to take until take gives false
// or the file ends. No more than the length the file had when it was opened is read, so a
// file that grows meanwhile cannot keep the game reading; one cut short meanwhile ends where
// it ends. An empty file is refused: it holds no save.
bool read_file_blocks(const std::string& name,
                      const std::function<bool(std::string_view block)>& take,
                      std::string& reason) {
    reason.clear();
    file_to_read file;
    if (!open_file_to_read(name, file, reason)) return false;
    if (file.size == 0) reason = "an empty file";
    std::uint64_t left = reason.empty() ? file.size : 0;
    char block[4096];
    while (left > 0) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof block));
        const std::ptrdiff_t got = read_file_part(file, block, wanted, reason);
        if (got <= 0) break;
        left -= static_cast<std::uint64_t>(got);
        if (!take(std::string_view(block, static_cast<std::size_t>(got)))) break;
    }
    close_file_to_read(file);
    return reason.empty();
}

}  // namespace

std::string format_save_file(const save_lines& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

bool read_save_lines(const std::string& name, save_lines& lines, std::string& reason) {
    save_line_reader reader;
    const bool read = read_file_blocks(
        name, [&](std::string_view block) { return take_save_block(reader, block); }, reason);
    if (!read || !finish_save_lines(reader, reason)) return false;
    lines = std::move(reader.lines);
    return true;
}

bool read_file_name(console& io, std::string& file_name, std::string& reason) {
    if (!read_word(io, file_name, longest_file_name)) {
        reason = "the name is longer than " + std::to_string(longest_file_name) + " bytes";
    } else if (file_name.find('\0') != std::string::npos) {
        reason = "the name holds a NUL byte";
    }
    return reason.empty();
}

int parse_save_number(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && std::string_view(" \t\n\v\f\r").find(text[at]) != text.npos) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    // Gathered in unsigned 32 bits, which wrap: 2147483648 reads as -2147483648.
    std::uint32_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10u + static_cast<std::uint32_t>(text[at] - '0');
    }
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}
