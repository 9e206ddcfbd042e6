// A game's journal: everything the game took from outside while it was played, in order, so
// that the game can be played again exactly. It is text, one record a line:
//
//   marutebo-journal 1 VERSION   the first line: the format's number and the game's version
//   y SECONDS                    a game of the day: its clock readings are SECONDS, SECONDS+1,
//                                and so on, one a reading (before any clock reading)
//   i BYTES                      input bytes, in the order the game read them
//   c SECONDS DIGEST             a clock reading, and the digest of all output before it
//   s ok | s no REASON           what a save met
//   l ok LINE×10 | l no REASON   what a load met: the ten lines it read, or why it read none
//   m MONTH FUNDS USABLE TOTAL GOODS ROOM SHOPS DEBT SHARES PRICE NAME
//                                the numbers of a month's status report as the game showed them
//   n MONTH FUNDS ...            the same of the status report a load shows (since format 2)
//   d DIGEST                     the digest of all output where the input ended (the last counts)
//   e HOW [DIGEST]               the game is finished: quit, over, input, set-aside
//
// Bytes, reasons, lines and names are written with %XX for every byte outside '!' to '~' and
// for '%' itself; an empty field is "-", and a field that is "-" is written %2D. The digest is
// FNV-1a of 32 bits, eight hexadecimal digits.
//
// The m and n records are what the game showed, kept so that a folder of journals is listed
// without playing each one; a replay makes them again and refuses a journal whose records say
// otherwise, so that they are never more than the game's own figures.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int journal_format_number = 2;
inline constexpr int oldest_journal_format = 1;  // read still: it has no n records

// Whether a journal of this format records the status report a load shows (n).
inline bool records_load_reports(int format) { return format >= 2; }
inline constexpr std::string_view journal_first_word = "marutebo-journal";

// A journal is refused beyond this: a game of over seventy thousand months fits even with a
// load in each (some 220 bytes a month), and the whole of it is held while it plays.
inline constexpr std::size_t longest_journal_bytes = 16 << 20;

// What a host says, once, when the journal it writes passes that bound: the game goes on, but
// cut off from then on it cannot be continued.
inline constexpr const char journal_bound_passed[] =
    "marutebo: this game's journal has passed 16 MiB, beyond which no journal is read back: "
    "if the game is cut off from now on, it cannot be continued\n";

// Counts more bytes into the journal's written ones: true the one time they pass the bound.
inline bool passes_journal_bound(std::size_t& written, std::size_t more) {
    const bool passes = written <= longest_journal_bytes && written + more > longest_journal_bytes;
    written += more;
    return passes;
}

// A shared link unfolds to at most this: it is a few kilobytes, and holds no months.
inline constexpr std::size_t longest_link_journal_bytes = 1 << 20;

// The running digest of a game's output.
struct output_digest {
    std::uint32_t value = 2166136261u;
};
void add_to_digest(output_digest& digest, std::string_view bytes);
std::string digest_text(const output_digest& digest);

struct clock_reading {
    std::int64_t seconds = 0;
    std::uint32_t digest = 0;  // of the output before it
};

struct file_answer {
    bool done = false;
    std::string reason;               // why not, when not done
    std::vector<std::string> lines;   // a load's ten lines
};

// One status report's numbers, in the order the report shows them.
struct month_numbers {
    int month = 0, funds = 0, staff_usable = 0, staff_total = 0, goods = 0,
        warehouse_capacity = 0, shop_count = 0, debt = 0, shares_held = 0, share_price = 0;
    std::string store_name;
    bool loaded = false;  // the report a load showed, not a month's opening one

    bool operator==(const month_numbers&) const = default;
};

// How a game ended: its player quit; its money ran out (a game over); its player's input ended;
// or its player set it aside for a new game, unfinished. Journals, the hall of fame and the
// board of the day write each by its name.
enum class game_ending { quit, over, input, set_aside };

std::string_view ending_name(game_ending how);           // "quit", "over", "input", "set-aside"
std::optional<game_ending> ending_named(std::string_view name);  // none for any other

struct journal_ending {
    game_ending how = game_ending::quit;
    std::optional<std::uint32_t> digest;  // of all the output, where the game wrote it
};

// A journal read whole.
struct journal_contents {
    int format = journal_format_number;
    std::string version;                  // the game's that wrote it
    std::string input;                    // every input byte, in order
    std::vector<clock_reading> clocks;
    std::vector<file_answer> saves;
    std::vector<file_answer> loads;
    std::vector<month_numbers> months;    // every status report, the loads' among them
    std::optional<std::uint32_t> input_end_digest;
    std::optional<journal_ending> ending;
    std::optional<std::int64_t> daily_first_second;  // a game of the day's
};

// Reads a journal; false, with what is wrong in problem (plain English, one phrase), when it
// is empty, too large, damaged, cut off in a record, or from a newer format.
bool read_journal(std::string_view text, journal_contents& journal, std::string& problem);

// The records, each a whole line with its line end.
std::string journal_first_line(std::string_view version);
std::string daily_record(std::int64_t first_second);
std::string input_record(std::string_view bytes);
std::string clock_record(std::int64_t seconds, const output_digest& digest);
std::string save_record(bool done, std::string_view reason);
std::string load_record(bool done, std::string_view reason, const std::vector<std::string>& lines);
std::string month_record(const month_numbers& numbers);
std::string input_end_record(const output_digest& digest);
std::string ending_record(game_ending how, const output_digest* digest);

// The fields of a record, as every record writes them: append_field adds a space and the
// bytes written as above; read_field reads them back (false when the field is not one);
// split_fields cuts a line at its spaces.
// read_number reads a whole field as a decimal number.
void append_field(std::string& record, std::string_view bytes);
bool read_field(std::string_view field, std::string& bytes);
std::vector<std::string_view> split_fields(std::string_view line);

template <typename Number>
bool read_number(std::string_view field, Number& number) {
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), number);
    return error == std::errc{} && end == field.data() + field.size() && !field.empty();
}

// Only the status records of a journal (a chart's, which needs nothing else of it), read
// without the rest; false when the first line or a status record is not one.
bool read_months(std::string_view text, std::vector<month_numbers>& months);

// The journal without its status records: what a game needs to be played again, as small as
// it goes into a link (the replay makes the months' numbers again).
std::string journal_without_months(std::string_view text);

// The journal with its input cut after its first input_bytes bytes: every record before the
// input beyond them, the input record the cut falls in shortened, and nothing after it (a game
// to be played on from that point).
std::string journal_with_input_cut(std::string_view text, std::size_t input_bytes);

// One line a player typed, of a journal's input, from at (the start of a line): its bytes
// without the line end; how much of the input the game has taken once it has taken the line
// (its bytes, or the line end of an empty line: a pause's answer is taken before its line end
// is); and where the next line starts. A host that shows a game again puts each line after
// what the game wrote before it had taken it.
struct typed_line {
    std::string_view line;
    std::size_t taken = 0;
    std::size_t next = 0;
};
typed_line typed_line_at(std::string_view input, std::size_t at);

// Whether a journal's last record says the game is finished. Only the last line is looked at,
// so that a folder of journals is sorted without reading each one whole.
bool journal_is_finished(std::string_view text);

// The most finished games' journals a host keeps; the oldest go first, an unfinished game's
// never.
inline constexpr std::size_t finished_journals_kept = 100;

// The first second (UTC) of the day a time falls in: a game of the day's clock begins there,
// the same for every player that day.
constexpr std::int64_t first_second_of_day(std::int64_t seconds) { return seconds / 86400 * 86400; }

// Whether a journal is a game of the day's: its second line, where every host writes the y
// record, says so.
bool journal_is_daily(std::string_view text);
