// Writing and reading the journal's records.
#include "journal/journal_format.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

// Escapes are written with capital digits, while digest_text writes its digests in small ones;
// hex_value takes either, so a journal reads back the same with both.
constexpr char hex_digits[] = "0123456789ABCDEF";

// Gives -1 for anything that is no hexadecimal digit, which read_field tests for before it joins
// two digits into a byte.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// The space goes in front, so a record starts as its bare kind and grows by one field a call.
// Spaces and line ends inside the bytes are escaped, which is what lets split_fields cut at every
// space and read_journal at every line end: "A b%" is added as " A%20b%25".
void append_field(std::string& record, std::string_view bytes) {
    record += ' ';
    if (bytes.empty()) {
        record += '-';
        return;
    }
    // A lone dash stands for an empty field, so real text of just that must be escaped or it would
    // be read back as nothing. A dash within longer text, as in "set-aside", needs no escape.
    if (bytes == "-") {
        record += "%2D";
        return;
    }
    for (const char c : bytes) {
        // Where char is signed, bytes above 127 are negative and would give a negative index into
        // hex_digits. As unsigned, byte 227 gives 227 >> 4 = 14 and 227 & 15 = 3, written %E3.
        const auto byte = static_cast<unsigned char>(c);
        if (byte > ' ' && byte <= '~' && byte != '%') {
            record += c;
        } else {
            record += '%';
            record += hex_digits[byte >> 4];
            record += hex_digits[byte & 15];
        }
    }
}

// Undoes append_field. A field of no characters is refused, because an empty value is written as a
// dash; two spaces in a row therefore make a record damaged. On false, bytes may hold the part
// decoded before the bad escape.
bool read_field(std::string_view field, std::string& bytes) {
    bytes.clear();
    if (field == "-") return true;
    for (std::size_t at = 0; at < field.size(); ++at) {
        if (field[at] != '%') {
            bytes += field[at];
            continue;
        }
        // Both digits must lie inside the field: in "A%4" the sign is at 1 and 1 + 2 reaches the
        // size of 3, so it is refused, while "%41" passes with 0 + 2 below 3.
        if (at + 2 >= field.size()) return false;
        const int high = hex_value(field[at + 1]), low = hex_value(field[at + 2]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high * 16 + low);
        // Steps over the two digits; the loop's own step passes the percent sign.
        at += 2;
    }
    return !field.empty();
}

// The fields are views into the line, so the text behind it must outlive them. There is at least
// one field even for an empty line, which is why callers may look at fields[0] without a check.
std::vector<std::string_view> split_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    // Running up to and including the size keeps the empty field after a trailing space: "i "
    // gives "i" and an empty one, which read_field then refuses.
    while (at <= line.size()) {
        const std::size_t space = line.find(' ', at);
        const std::size_t end = space == line.npos ? line.size() : space;
        fields.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return fields;
}

namespace {

// The length is checked first because the parse reads exactly eight characters. The end is
// compared as well, since from_chars stops without an error at the first character that is no
// digit.
bool read_digest(std::string_view field, std::uint32_t& digest) {
    if (field.size() != 8) return false;
    const auto [end, error] = std::from_chars(field.data(), field.data() + 8, digest, 16);
    return error == std::errc{} && end == field.data() + 8;
}

// The number of lines tells a save from a load: with 0 an "ok" record has exactly 2 fields, with
// 10 it has 12. A "no" whose reason cannot be read falls through to the second test and is refused
// there.
bool read_file_answer(const std::vector<std::string_view>& fields, std::size_t lines,
                      file_answer& answer) {
    std::string reason;
    if (fields.size() == 3 && fields[1] == "no" && read_field(fields[2], reason)) {
        answer = {false, reason, {}};
        return true;
    }
    if (fields.size() != 2 + lines || fields[1] != "ok") return false;
    answer = {true, "", {}};
    for (std::size_t i = 0; i < lines; ++i) {
        // From here on reason only serves as a buffer for each decoded line; the answer's own
        // reason stays empty.
        if (!read_field(fields[2 + i], reason)) return false;
        answer.lines.push_back(reason);
    }
    return true;
}

// m is a month's opening report; n, a load's, came with the second format.
bool is_status_record(std::string_view kind, int format) {
    // In a journal of format 1 an n is no status record: read_record refuses it as an unknown
    // kind, and read_months passes over it.
    return kind == "m" || (kind == "n" && records_load_reports(format));
}

// Expects the caller to have settled that the kind is m or n. The twelve fields are the kind, ten
// numbers and the shop's name.
bool read_month(const std::vector<std::string_view>& fields, month_numbers& numbers) {
    numbers.loaded = fields[0] == "n";
    if (fields.size() != 12) return false;
    // This order must stay the same as the one month_record writes: the fields carry no names, so
    // a swap would go unnoticed and put figures in the wrong place.
    int* const numbers_in_order[] = {&numbers.month, &numbers.funds, &numbers.staff_usable,
                                     &numbers.staff_total, &numbers.goods,
                                     &numbers.warehouse_capacity, &numbers.shop_count,
                                     &numbers.debt, &numbers.shares_held, &numbers.share_price};
    for (std::size_t i = 0; i < 10; ++i) {
        if (!read_number(fields[1 + i], *numbers_in_order[i])) return false;
    }
    return read_field(fields[11], numbers.store_name);
}

// One record after the first line; false when it is not one the format has.
bool read_record(std::string_view line, journal_contents& journal) {
    const std::vector<std::string_view> fields = split_fields(line);
    const std::string_view kind = fields[0];
    std::string bytes;
    if (journal.ending) return false;  // nothing follows the end
    if (kind == "i") {
        // An input record holds at least one byte, so "i -" is refused.
        if (fields.size() != 2 || !read_field(fields[1], bytes) || bytes.empty()) return false;
        journal.input += bytes;
        return true;
    }
    if (kind == "c") {
        clock_reading reading;
        if (fields.size() != 3 || !read_number(fields[1], reading.seconds) ||
            !read_digest(fields[2], reading.digest)) {
            return false;
        }
        journal.clocks.push_back(reading);
        return true;
    }
    if (kind == "s" || kind == "l") {
        file_answer answer;
        if (!read_file_answer(fields, kind == "s" ? 0 : 10, answer)) return false;
        (kind == "s" ? journal.saves : journal.loads).push_back(std::move(answer));
        return true;
    }
    if (kind == "y") {
        std::int64_t first = 0;
        // The first second may be given once, and only ahead of the clock readings that count from
        // it.
        if (fields.size() != 2 || !read_number(fields[1], first) || journal.daily_first_second ||
            !journal.clocks.empty()) {
            return false;
        }
        journal.daily_first_second = first;
        return true;
    }
    if (is_status_record(kind, journal.format)) {
        month_numbers numbers;
        if (!read_month(fields, numbers)) return false;
        journal.months.push_back(std::move(numbers));
        return true;
    }
    if (kind == "d") {
        std::uint32_t digest = 0;
        if (fields.size() != 2 || !read_digest(fields[1], digest)) {
            return false;
        }
        // A later d record replaces an earlier one.
        journal.input_end_digest = digest;
        return true;
    }
    if (kind == "e") {
        journal_ending ending;
        std::string how;
        if (fields.size() < 2 || fields.size() > 3 || !read_field(fields[1], how) || !ending_named(how)) {
            return false;
        }
        ending.how = *ending_named(how);
        std::uint32_t digest = 0;
        // The digest is optional, as ending_record leaves it out when it is given none.
        if (fields.size() == 3) {
            if (!read_digest(fields[2], digest)) return false;
            ending.digest = digest;
        }
        journal.ending = std::move(ending);
        return true;
    }
    return false;
}

bool read_first_line(std::string_view line, journal_contents& journal, std::string& problem) {
    const std::vector<std::string_view> fields = split_fields(line);
    int format = 0;
    if (fields.size() != 3 || fields[0] != journal_first_word || !read_number(fields[1], format) ||
        fields[2].empty()) {
        problem = "not a marutebo journal";
        return false;
    }
    // Tested apart from the formats that are too old, so that a player with a newer journal is
    // told so instead of hearing that it is no journal.
    if (format > journal_format_number) {
        problem = "from a newer marutebo (journal format " + std::string(fields[1]) + ")";
        return false;
    }
    if (format < oldest_journal_format) {
        problem = "not a marutebo journal";
        return false;
    }
    journal.format = format;
    journal.version = fields[2];
    return true;
}

}  // namespace

// Carries on from the value left by the last call, so output added in pieces gives the same digest
// as the whole at once. The multiplication is meant to wrap at 32 bits, which unsigned arithmetic
// does.
void add_to_digest(output_digest& digest, std::string_view bytes) {
    std::uint32_t value = digest.value;
    for (const char c : bytes) {
        value = (value ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    digest.value = value;
}

std::string digest_text(const output_digest& digest) {
    // Eight digits and the closing zero. The padding with zeros matters, as read_digest takes no
    // shorter field.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(digest.value));
    return text;
}

// Starts from empty contents and adds record by record, so after a false return journal may hold
// the records before the damaged one and should not be used.
bool read_journal(std::string_view text, journal_contents& journal, std::string& problem) {
    journal = {};
    if (text.empty()) {
        problem = "an empty file";
        return false;
    }
    if (text.size() > longest_journal_bytes) {
        problem = "larger than " + std::to_string(longest_journal_bytes) + " bytes";
        return false;
    }
    // Every record ends its line, so a text that does not was cut short. Past this check the
    // search for a line end in the loop below cannot fail.
    if (text.back() != '\n') {
        problem = "cut off in its last record";
        return false;
    }
    std::size_t at = 0;
    for (int line_number = 1; at < text.size(); ++line_number) {
        const std::size_t end = text.find('\n', at);
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line_number == 1) {
            if (!read_first_line(line, journal, problem)) return false;
        } else if (!read_record(line, journal)) {
            problem = "damaged at line " + std::to_string(line_number);
            return false;
        }
    }
    return true;
}

std::string journal_first_line(std::string_view version) {
    std::string line(journal_first_word);
    line += ' ';
    line += std::to_string(journal_format_number);
    append_field(line, version);
    line += '\n';
    return line;
}

std::string daily_record(std::int64_t first_second) {
    return "y " + std::to_string(first_second) + '\n';
}

std::string input_record(std::string_view bytes) {
    std::string record = "i";
    append_field(record, bytes);
    record += '\n';
    return record;
}

std::string clock_record(std::int64_t seconds, const output_digest& digest) {
    return "c " + std::to_string(seconds) + ' ' + digest_text(digest) + '\n';
}

std::string save_record(bool done, std::string_view reason) {
    if (done) return "s ok\n";
    std::string record = "s no";
    append_field(record, reason);
    record += '\n';
    return record;
}

// The reason is written only for a failed load and the lines only for a successful one. Reading
// back wants exactly ten lines, so the caller must pass ten.
std::string load_record(bool done, std::string_view reason, const std::vector<std::string>& lines) {
    std::string record = done ? "l ok" : "l no";
    if (done) {
        for (const std::string& line : lines) append_field(record, line);
    } else {
        append_field(record, reason);
    }
    record += '\n';
    return record;
}

std::string month_record(const month_numbers& n) {
    std::string record = n.loaded ? "n" : "m";
    for (const int number : {n.month, n.funds, n.staff_usable, n.staff_total, n.goods,
                             n.warehouse_capacity, n.shop_count, n.debt, n.shares_held,
                             n.share_price}) {
        record += ' ';
        record += std::to_string(number);
    }
    append_field(record, n.store_name);
    record += '\n';
    return record;
}

std::string input_end_record(const output_digest& digest) {
    return "d " + digest_text(digest) + '\n';
}

std::string_view ending_name(game_ending how) {
    switch (how) {
    case game_ending::quit: return "quit";
    case game_ending::over: return "over";
    case game_ending::input: return "input";
    case game_ending::set_aside: return "set-aside";
    }
    // Reached only by a value outside the four endings.
    return "quit";
}

// Asks ending_name for each word, so the spelling stands in one place. A new ending has to be
// added to this list as well as to the switch, or its records would be refused on reading.
std::optional<game_ending> ending_named(std::string_view name) {
    for (const game_ending how : {game_ending::quit, game_ending::over, game_ending::input, game_ending::set_aside}) {
        if (ending_name(how) == name) return how;
    }
    return std::nullopt;
}

std::string ending_record(game_ending how, const output_digest* digest) {
    std::string record = "e";
    append_field(record, ending_name(how));
    if (digest != nullptr) record += ' ' + digest_text(*digest);
    record += '\n';
    return record;
}

bool journal_is_finished(std::string_view text) {
    if (text.empty() || text.back() != '\n') return false;
    // The search starts before the final line end, to find the one ahead of the last record. In
    // "a\ne quit\n", 9 bytes long, it starts at 7, finds 1, and the last line begins at 2.
    const std::size_t start = text.find_last_of('\n', text.size() - 2);
    const std::string_view last = text.substr(start == text.npos ? 0 : start + 1);
    return last.starts_with("e ");
}

// Counts decoded bytes, not the characters of their escapes. With the records "i abc" and "i def"
// and a cut at 4, the first is kept whole (3 taken) and the second becomes "i d".
std::string journal_with_input_cut(std::string_view text, std::size_t input_bytes) {
    std::string kept;
    std::size_t taken = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        const std::vector<std::string_view> fields = split_fields(line);
        std::string bytes;
        if (fields.size() == 2 && fields[0] == "i" && read_field(fields[1], bytes)) {
            // Stopping only at the next input record, not as soon as the count is reached, keeps
            // the clock readings, saves and loads recorded between the two.
            if (taken >= input_bytes) return kept;
            if (taken + bytes.size() > input_bytes) {
                bytes.resize(input_bytes - taken);
                return kept + input_record(bytes);
            }
            taken += bytes.size();
        }
        kept += line;
        kept += '\n';
    }
    return kept;
}

// For the input "5\n\n7": from 0 the line is "5", taken 1, next 2; from 2 it is empty, taken 3
// through the max, next 3; from 3 it is "7", and taken and next both stop at the size, 4.
typed_line typed_line_at(std::string_view input, std::size_t at) {
    const std::size_t line_end = std::min(input.find('\n', at), input.size());
    return {input.substr(at, line_end - at), std::max(line_end, at + 1), std::min(line_end + 1, input.size())};
}

bool journal_is_daily(std::string_view text) {
    const std::size_t first_end = text.find('\n');
    return first_end != text.npos && text.substr(first_end + 1).starts_with("y ");
}

// The first line is read for its format, which decides whether n records count. Other records are
// skipped unchecked, so true does not mean that read_journal would accept the text. On false,
// months may hold the reports read so far.
bool read_months(std::string_view text, std::vector<month_numbers>& months) {
    months.clear();
    journal_contents first;
    std::string problem;
    const std::size_t first_end = text.find('\n');
    if (first_end == std::string_view::npos || !read_first_line(text.substr(0, first_end), first, problem)) return false;
    for (std::size_t at = first_end + 1; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        month_numbers numbers;
        if (is_status_record(line.substr(0, line.find(' ')), first.format)) {
            if (!read_month(split_fields(line), numbers)) return false;
            months.push_back(std::move(numbers));
        }
        at = end + 1;
    }
    return true;
}

std::string journal_without_months(std::string_view text) {
    std::string kept;
    while (!text.empty()) {
        // Lines are taken with their line end. When none is left, the search gives the largest
        // value, the min brings it to the last byte, and the rest is taken whole.
        const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
        const std::string_view line = text.substr(0, end);
        if (!line.starts_with("m ") && !line.starts_with("n ")) kept += line;
        text.remove_prefix(end);
    }
    return kept;
}
