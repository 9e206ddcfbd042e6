// Reading and writing the text of a save file.
#include "savegame/save_file.h"

#include <cstdint>
#include <fstream>

std::string format_save_file(const save_lines& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

bool read_save_lines(const std::string& path, save_lines& lines) {
    std::ifstream file(path, std::ios::binary);  // read only: a read-only save loads too
    if (!file) return false;
    for (std::string& line : lines) {
        if (!std::getline(file, line)) return false;  // fewer than ten lines, or unreadable
        // A CR right before the LF belongs to the line end; any other CR is text.
        if (!file.eof() && !line.empty() && line.back() == '\r') line.pop_back();
    }
    return true;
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
