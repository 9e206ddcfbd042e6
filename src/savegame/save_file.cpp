// Reading and writing the text of a save file.
#include "savegame/save_file.h"

#include <cstdint>
#include <cstdio>

std::string format_save_file(const save_lines& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

bool read_save_lines(const std::string& path, save_lines& lines) {
    std::FILE* file = std::fopen(path.c_str(), "rb");  // read only: a read-only save loads too
    if (file == nullptr) return false;
    char buffer[4096];  // a buffer of our own spares stdio a stat of the file and an allocation
    std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
    bool whole = true;
    for (std::string& line : lines) {
        line.clear();
        int byte = std::getc(file);
        for (; byte != EOF && byte != '\n'; byte = std::getc(file)) {
            line.push_back(static_cast<char>(byte));
        }
        // Fewer than ten lines, or nothing readable at all (a folder reads as nothing).
        if (byte == EOF && line.empty()) {
            whole = false;
            break;
        }
        // A CR right before the LF belongs to the line end; any other CR is text.
        if (byte == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
    }
    std::fclose(file);
    return whole;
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
