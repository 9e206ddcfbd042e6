// A journal made small for a link still plays the same game: only its month records go.
#include <gtest/gtest.h>

#include <string>

#include "journal/journal_format.h"

namespace {

TEST(JournalWithoutMonths, KeepsEverythingTheGameTookAndDropsTheMonths) {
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
    EXPECT_EQ(kept.input, whole.input);
    EXPECT_EQ(kept.clocks.size(), whole.clocks.size());
    EXPECT_EQ(kept.loads.size(), whole.loads.size());
    EXPECT_TRUE(kept.months.empty());
    EXPECT_TRUE(journal_is_finished(small));
}

TEST(JournalWithoutMonths, KeepsACutOffLastRecordUnlessAMonth) {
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
    EXPECT_EQ(months[1].funds, -86);
    EXPECT_EQ(months[1].debt, 300);
    EXPECT_EQ(months[1].share_price, 41);
    EXPECT_EQ(months[1].store_name, "\x8A\xDB");
    EXPECT_FALSE(read_months("marutebo-journal 1 1.4.0\nm 1 2 3\n", months));
    EXPECT_FALSE(read_months("not a journal\nm 1 1000 5 15 50 200 1 0 0 53 A\n", months));
}

}  // namespace
