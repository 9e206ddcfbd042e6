#include "savegame/save_lines.h"

#include "foundation/game_state.h"

bool take_save_block(save_line_reader& reader, std::string_view block) {
    // A line may hold one byte more than a store name while its CR may still turn out to be
    // the first half of a CR LF.
    while (!block.empty()) {
        std::string& line = reader.lines[reader.lines_ended];
        const std::size_t line_end = block.find('\n');
        const std::string_view text = block.substr(0, line_end);
        reader.too_long = line.size() + text.size() > longest_store_name + 1;
        if (reader.too_long) return false;
        line.append(text);
        if (line_end == std::string_view::npos) return true;
        block.remove_prefix(line_end + 1);
        // A CR right before the LF belongs to the line end; any other CR is text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        reader.too_long = line.size() > longest_store_name;
        if (reader.too_long || ++reader.lines_ended == reader.lines.size()) return false;
    }
    return true;
}

bool finish_save_lines(save_line_reader& reader, std::string& reason) {
    if (reader.lines_ended == reader.lines.size()) return true;
    // The last line may lack its line end, but not its text.
    const std::string& last = reader.lines[reader.lines_ended];
    if (reader.too_long || last.size() > longest_store_name) {
        reason = "a line is longer than " + std::to_string(longest_store_name) + " bytes";
    } else if (reader.lines_ended + 1 < reader.lines.size() || last.empty()) {
        reason = "fewer than ten lines";
    }
    return reason.empty();
}

bool holds_save_lines(std::string_view contents, std::string& reason) {
    reason.clear();
    if (contents.empty()) {
        reason = "an empty file";
        return false;
    }
    save_line_reader reader;
    take_save_block(reader, contents);
    return finish_save_lines(reader, reason);
}
