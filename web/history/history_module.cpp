// The page's history module: what a game came to (history/), compiled to a small WebAssembly
// module of its own, fetched only when a game ends or its chart is asked for. The page hands
// it a journal's bytes and the hall of fame's text as kept in the browser, and reads back
// packets of records, as from the text module: a kind byte, a length (4 bytes, little-endian)
// and that many bytes. Kinds: 'G' the chart (SVG), 'C' a row of the month table (its cells
// joined by tabs; the first two rows are the headings in Japanese and in English), 'R' a line
// of the report in Japanese, 'E' the same in English, 'H' the hall of fame's new text, 'L' a
// line of the hall's listing in Japanese, 'M' in English, 'N' a notice line.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "history/game_summary.h"
#include "history/hall_of_fame.h"
#include "history/history_text.h"
#include "history/month_svg.h"
#include "journal/journal_format.h"
#include "packet.h"
#include "text/game_text.h"

namespace {

std::string packet;

void add(char kind, std::string_view bytes) { add_record(packet, kind, bytes); }

std::string shown(std::string_view cp932) { return cp932_name_for_message(cp932); }

void add_lines(char kind, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) add(kind, line);
}

// The table's headings in both languages, then its months in the language.
void add_table(const std::vector<month_numbers>& months, history_language language) {
    const auto japanese = month_table_cells({}, history_language::japanese);
    const auto english = month_table_cells({}, history_language::english);
    const auto shown = month_table_cells(months, language);
    const auto joined = [](const std::vector<std::string>& cells) {
        std::string row;
        for (const std::string& cell : cells) {
            if (!row.empty()) row += '\t';
            row += cell;
        }
        return row;
    };
    add('C', joined(japanese.front()));
    add('C', joined(english.front()));
    for (std::size_t row = 1; row < shown.size(); ++row) add('C', joined(shown[row]));
}

// The hall kept in the browser; a damaged one is said, and a new one begins. A damaged line
// costs that line alone.
hall_of_fame kept_hall(std::string_view text) {
    hall_of_fame hall;
    std::string problem;
    std::vector<std::size_t> damaged_lines;
    if (!read_hall(text, hall, problem, damaged_lines)) {
        add('N', "殿堂の記録が壊れていたので、新しく始めます (the hall of fame was damaged: " + problem + "; a new one begins)");
        hall = {};
    } else if (!damaged_lines.empty()) {
        add('N', "殿堂の記録の " + std::to_string(damaged_lines.size()) + " 行が壊れていたので、除きました (" +
                     std::to_string(damaged_lines.size()) + " damaged line(s) of the hall of fame passed over)");
    }
    return hall;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int packet_size() { return static_cast<int>(packet.size()); }

// A game's months, from its journal: the chart and the table ('G', 'C'), in English when
// english is 1, else in Japanese; nothing when the journal holds no month.
EMSCRIPTEN_KEEPALIVE const char* months_of(const char* journal, int size, int english) {
    const history_language language = english == 1 ? history_language::english : history_language::japanese;
    packet.clear();
    std::vector<month_numbers> reports;
    const std::vector<month_numbers> months =
        read_months(bytes_at(journal, size), reports) ? month_openings(reports) : std::vector<month_numbers>{};
    if (!months.empty()) {
        add('G', month_svg(months, language));
        add_table(months, language);
    }
    return packet.data();
}

// A finished game taken into the hall of fame (hall: its text as kept; id: the journal's;
// ended: today's date): the hall's new text ('H'), the report in both languages ('R', 'E').
// A game that is not finished, or set aside, or has no month, gives nothing.
EMSCRIPTEN_KEEPALIVE const char* finish_game(const char* hall_text_kept, int hall_size, const char* journal,
                                             int journal_size, const char* id, int id_size, const char* ended,
                                             int ended_size) {
    packet.clear();
    journal_contents contents;
    game_summary summary;
    std::string problem;
    if (!read_journal(bytes_at(journal, journal_size), contents, problem) || !summarize(contents, summary) ||
        !enters_hall(summary)) {
        return packet.data();
    }
    hall_of_fame hall = kept_hall(bytes_at(hall_text_kept, hall_size));
    const std::size_t place = add_to_hall(hall, hall_entry_of(summary, std::string(bytes_at(ended, ended_size)),
                                                              std::string(bytes_at(id, id_size))));
    add('H', hall_text(hall));
    add_lines('R', report_lines(summary, place, shown, history_language::japanese));
    add_lines('E', report_lines(summary, place, shown, history_language::english));
    return packet.data();
}

// The hall of fame's listing in both languages ('L', 'M').
EMSCRIPTEN_KEEPALIVE const char* hall_listing_of(const char* hall_text_kept, int size) {
    packet.clear();
    const hall_of_fame hall = kept_hall(bytes_at(hall_text_kept, size));
    add_lines('L', hall_listing(hall, shown, history_language::japanese));
    add_lines('M', hall_listing(hall, shown, history_language::english));
    return packet.data();
}

}  // extern "C"
