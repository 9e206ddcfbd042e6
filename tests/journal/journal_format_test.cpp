// A journal made small for a link still plays the same game: only its month records go.
#include <gtest/gtest.h>

#include <string>

#include "journal/journal_format.h"

namespace {

TEST(JournalWithoutMonths, KeepsEverythingTheGameTookAndDropsTheMonths) {
    // The input "m%0A" is there to show that a record is judged by its first letter: it holds an m
    // but is an "i" record and must stay. Month records stand both between other records and just
    // before the ending.
    const std::string journal =
        "marutebo-journal 1 1.4.0\n"
        "i 1%0A\n"
        "c 1798962092 985ba4b2\n"
        "m 1 1000 5 15 50 200 1 0 0 53 %8A%DB\n"
        "i m%0A\n"
        "l ok a b c d e f g h i j\n"
        "m 2 1086 5 15 6 200 1 0 0 53 %8A%DB\n"
        "e quit 521d8a31\n";
    const std::string small = journal_without_months(journal);
    EXPECT_EQ(small,
              "marutebo-journal 1 1.4.0\n"
              "i 1%0A\n"
              "c 1798962092 985ba4b2\n"
              "i m%0A\n"
              "l ok a b c d e f g h i j\n"
              "e quit 521d8a31\n");
    journal_contents whole, kept;
    std::string problem;
    ASSERT_TRUE(read_journal(journal, whole, problem)) << problem;
    ASSERT_TRUE(read_journal(small, kept, problem)) << problem;
    // The input is what the player typed, joined over the "i" records, here "1\nm\n"; losing or
    // reordering a record would change the game that is played again.
    EXPECT_EQ(kept.input, whole.input);
    EXPECT_EQ(kept.clocks.size(), whole.clocks.size());
    EXPECT_EQ(kept.loads.size(), whole.loads.size());
    EXPECT_TRUE(kept.months.empty());
    // The ending record outlives the cut, so the small journal still counts as finished.
    EXPECT_TRUE(journal_is_finished(small));
}

// Each ending a host writes reads back as itself; a record of any other is no journal's.
TEST(JournalEnding, ReadsBackEachWayAGameEndsAndNoOther) {
    for (const game_ending how : {game_ending::quit, game_ending::over, game_ending::input, game_ending::set_aside}) {
        journal_contents read;
        std::string problem;
        const std::string journal = "marutebo-journal 1 1.4.0\ni 1%0A\n" + ending_record(how, nullptr);
        ASSERT_TRUE(read_journal(journal, read, problem)) << ending_name(how) << ": " << problem;
        EXPECT_EQ(read.ending->how, how);
    }
    // The name is written as one field of the record, so it has a hyphen where a space would split
    // it.
    EXPECT_EQ(ending_name(game_ending::set_aside), "set-aside");
    journal_contents read;
    std::string problem;
    // An unknown ending makes the whole journal unreadable, though the records before it are
    // sound.
    EXPECT_FALSE(read_journal("marutebo-journal 1 1.4.0\ni 1%0A\ne won\n", read, problem));
}

TEST(JournalWithoutMonths, KeepsACutOffLastRecordUnlessAMonth) {
    // The cut-off month goes by its letter alone, even with most of its numbers and its line end
    // gone. A cut-off input record stays byte for byte, and no line end is added to it.
    EXPECT_EQ(journal_without_months("marutebo-journal 1 1.4.0\nm 1 2"), "marutebo-journal 1 1.4.0\n");
    EXPECT_EQ(journal_without_months("marutebo-journal 1 1.4.0\ni 1"), "marutebo-journal 1 1.4.0\ni 1");
    EXPECT_EQ(journal_without_months(""), "");
}

}  // namespace

namespace {

TEST(ReadMonths, TakesTheMonthRecordsAlone) {
    const std::string journal =
        "marutebo-journal 1 1.4.0\n"
        "i 1%0A\n"
        "m 1 1000 5 15 50 200 1 0 0 53 %8A%DB\n"
        "c 1798962092 985ba4b2\n"
        "m 2 -86 5 15 6 200 1 300 2 41 %8A%DB\n";
    std::vector<month_numbers> months;
    ASSERT_TRUE(read_months(journal, months));
    ASSERT_EQ(months.size(), 2u);
    // The second record has values that differ from the first in funds, debt and price, so a
    // column read from the wrong place shows: debt is the eighth number after the m and the price
    // the tenth.
    EXPECT_EQ(months[1].funds, -86);
    EXPECT_EQ(months[1].debt, 300);
    EXPECT_EQ(months[1].share_price, 41);
    // The name comes back as the bytes that were escaped, not turned into UTF-8.
    EXPECT_EQ(months[1].store_name, "\x8A\xDB");
    // A month record with too few numbers fails the read instead of being skipped, and so does a
    // first line that is no journal header, even before a good month.
    EXPECT_FALSE(read_months("marutebo-journal 1 1.4.0\nm 1 2 3\n", months));
    EXPECT_FALSE(read_months("not a journal\nm 1 1000 5 15 50 200 1 0 0 53 A\n", months));
}

}  // namespace

namespace {

// Each field as the journal writes it: a space-free run of bytes that reads back as it was.
// "-" alone stands for the empty field, so a field that is "-" must be written otherwise.
struct field_case {
    std::string bytes;
    // The field without the space that append_field puts before it.
    std::string written;
};

// A percent sign is itself escaped, so text that looks like an escape, such as "%2D", comes back
// as typed and not as "-". The zero byte is built with a length because a plain literal would end
// at it and give the empty field.
const field_case field_cases[] = {
    {"", "-"},
    {"-", "%2D"},
    {"--", "--"},
    {"a-", "a-"},
    {"%", "%25"},
    {"%2D", "%252D"},
    {" ", "%20"},
    {"a b", "a%20b"},
    {"\n", "%0A"},
    {"\r\n", "%0D%0A"},
    {"\t", "%09"},
    {std::string(1, '\0'), "%00"},
    {"\x7f", "%7F"},
    {"\x80", "%80"},
    {"\xff", "%FF"},
    {"\x8A\xDB\x8B\x54\x89\xAE", "%8A%DB%8BT%89%AE"},  // 丸亀屋 in CP932: a trail byte may be T
    {"!~", "!~"},
    {"Bob", "Bob"},
};

TEST(JournalField, EscapesWhatWouldBreakTheRecordAndReadsBack) {
    for (const field_case& each : field_cases) {
        std::string record;
        append_field(record, each.bytes);
        EXPECT_EQ(record, " " + each.written) << "for the bytes " << testing::PrintToString(each.bytes);
        std::string read;
        EXPECT_TRUE(read_field(each.written, read)) << each.written;
        EXPECT_EQ(read, each.bytes) << each.written;
    }
}

TEST(JournalField, WritesEveryByteSoThatItReadsBack) {
    // Counts in an int, since a byte-sized counter would wrap round before reaching 256.
    for (int byte = 0; byte < 256; ++byte) {
        const std::string bytes(1, static_cast<char>(byte));
        std::string record;
        append_field(record, bytes);
        const std::string written = record.substr(1);
        // The hyphen is escaped here only because it is the whole field; inside a longer one, as
        // in "a-", it stays. So "A" is written in 1 character, and byte 127 in 3, as "%7F".
        const bool plain = byte > ' ' && byte <= '~' && byte != '%' && byte != '-';
        EXPECT_EQ(written.size(), plain ? 1u : 3u) << byte;
        EXPECT_EQ(written.find_first_of(" \n\r"), std::string::npos) << byte;
        std::string read;
        EXPECT_TRUE(read_field(written, read) && read == bytes) << byte;
    }
}

TEST(JournalField, RefusesWhatNoWritingMakes) {
    // An empty text is refused because the empty field is written "-". The others have a percent
    // sign without two hex digits after it, either cut short or followed by something else.
    for (const std::string_view damaged : {"", "%", "%4", "a%", "%G0", "%0G", "%%41"}) {
        std::string read;
        EXPECT_FALSE(read_field(damaged, read)) << damaged;
    }
}

}  // namespace

// A journal played on from an earlier point of its input: the records before it kept, the
// input record there shortened, nothing after it.
TEST(JournalWithInputCut, KeepsTheRecordsBeforeThePointAndCutsTheInputThere) {
    const std::string journal =
        "marutebo-journal 2 1.5.0\n"
        "i 1%0A\n"
        "c 1798962092 985ba4b2\n"
        "m 1 1000 5 15 50 200 1 0 0 53 ABC\n"
        "i 8%0A\n"
        "i mine.sav%0A\n";
    const std::string head = "marutebo-journal 2 1.5.0\ni 1%0A\nc 1798962092 985ba4b2\nm 1 1000 5 15 50 200 1 0 0 53 ABC\n";
    const struct {
        // Counts the bytes as typed, not as escaped: "1\n" and "8\n" are 2 each and "mine.sav\n"
        // is 9, so 13 is the whole input. At 8, four bytes of the last record remain, "mine".
        std::size_t input_bytes;
        // A cut at 2 falls between two input records: the clock and month records that follow the
        // first are kept, and the next input record goes entirely. A point past the end leaves the
        // journal as it is.
        std::string expected;
    } cases[] = {
        {0, "marutebo-journal 2 1.5.0\n"},
        {1, "marutebo-journal 2 1.5.0\ni 1\n"},
        {2, head},
        {4, head + "i 8%0A\n"},
        {8, head + "i 8%0A\ni mine\n"},
        {13, journal},
        {99, journal},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(journal_with_input_cut(journal, each.input_bytes), each.expected) << each.input_bytes;
    }
}
