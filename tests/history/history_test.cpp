// What a game came to: the score, the hall of fame's order, bound and text, and the chart's
// width in the terminal and points in the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "history/game_summary.h"
#include "history/hall_of_fame.h"
#include "history/history_text.h"
#include "history/month_svg.h"
#include "text/utf8.h"

namespace {

// Builds a report from just the numbers that count towards the score and the charts; the other
// fields keep what month_numbers gives them. Without shares the price has no effect, so net worth
// is then funds less debt.
month_numbers month(int number, int funds, int debt, int shares = 0, int price = 50) {
    month_numbers m;
    m.month = number;
    m.funds = funds;
    m.debt = debt;
    m.shares_held = shares;
    m.share_price = price;
    m.store_name = "ABC";
    return m;
}

// The values are given by position, in the order a "g" line of the hall's text has them: score,
// months, date, id, store, daily date, ending, last month. An empty daily makes an ordinary game.
// The id is what tells two games apart, so a test that reuses one is adding the same game again.
hall_entry game(std::int64_t score, const std::string& id, const std::string& daily = "",
               game_ending how = game_ending::quit) {
    return {score, 10, "2026-01-01", id, "ABC", daily, how, 11};
}

struct hall_read {
    bool read = false;
    hall_of_fame hall;
    std::string problem;
    std::vector<std::size_t> damaged;
};

// Starts from an empty hall each time, so the games counted afterwards can only have come from the
// text.
hall_read read_hall_of(std::string_view text) {
    hall_read got;
    got.read = read_hall(text, got.hall, got.problem, got.damaged);
    return got;
}

// Counts code points, since a block character takes several bytes and size() would overstate the
// width of a row.
std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    while (!text.empty()) {
        // Steps over at least one byte, so that a decoded length of 0 could not keep the loop
        // going for ever.
        text.remove_prefix(std::max<std::size_t>(decode_utf8(text).length, 1));
        ++count;
    }
    return count;
}

TEST(GameSummary, TheScoreIsTheNetWorthOfTheLastReport) {
    journal_contents journal;
    // The best funds come from the second report and the score from the third, so a mix-up of peak
    // and last would show: 2000 - 4000 + 560 is -1440, a negative score that is kept as it is.
    journal.months = {month(1, 1000, 0), month(2, 3000, 500), month(3, 2000, 4000, 10, 56)};
    journal.ending = journal_ending{game_ending::over, {}};
    journal.daily_first_second = 1767225600;
    game_summary summary;
    ASSERT_TRUE(summarize(journal, summary));
    EXPECT_EQ(summary.months, 3u);  // two settlements between the reports, the third ended it
    EXPECT_EQ(summary.best_funds, 3000);
    EXPECT_EQ(summary.score, 2000 - 4000 + 10 * 56);
    EXPECT_EQ(summary.ended, game_ending::over);
    EXPECT_EQ(summary.daily_date, "2026-01-01");
    // The largest int in both funds and shares, at a price of 80, comes to 81 times 2147483647,
    // far past 32 bits, so the sum has to be made in 64.
    EXPECT_EQ(net_worth(month(1, 2147483647, 0, 2147483647, 80)), 2147483647LL + 2147483647LL * 80);
    // Without a single report there is nothing to score, and summarize says so by returning false.
    EXPECT_FALSE(summarize(journal_contents{}, summary));
}

// A load's report is the last the player saw: the score is its worth, though no month was
// settled after it; a game quit counts the settlements, not the month it was quit in.
TEST(GameSummary, ALoadedReportIsTheLastAndMonthsAreSettlements) {
    journal_contents journal;
    month_numbers loaded = month(1, 2000000000, 0);
    loaded.loaded = true;
    // Month 1, one settlement, month 2, then a load that goes back to a month 1 with far more
    // funds. Only the step from 1 to 2 counts as a month played.
    journal.months = {month(1, 1000, 0), month(2, 926, 0), loaded};
    journal.ending = journal_ending{game_ending::quit, {}};
    game_summary summary;
    ASSERT_TRUE(summarize(journal, summary));
    EXPECT_EQ(summary.score, 2000000000);
    EXPECT_EQ(summary.months, 1u);
    // The loaded report is among the three given, yet only two openings are expected.
    EXPECT_EQ(month_openings(journal.months).size(), 2u);
    const hall_entry entry = hall_entry_of(summary, "2026-01-01", "id");
    EXPECT_EQ(entry.how, game_ending::quit);
    // The last month is that of the loaded report, not the highest month reached, which was 2.
    EXPECT_EQ(entry.last_month, 1);
}

TEST(GameSummary, DatesAreUtc) {
    EXPECT_EQ(utc_date(0), "1970-01-01");
    // One second before the epoch belongs to the day before; a division rounding towards zero
    // would give 1970-01-01.
    EXPECT_EQ(utc_date(-1), "1969-12-31");
    EXPECT_EQ(utc_date(1767225600), "2026-01-01");
    // 2000 is a leap year although it divides by 100, because it also divides by 400.
    EXPECT_EQ(utc_date(951782400), "2000-02-29");
}

TEST(HallOfFame, KeepsTheBestHundredOnceEachAndSaysWhereAGameStands) {
    hall_of_fame hall;
    // Scores 10 to 1000 go in from the lowest up, which fills the hall exactly to its bound; a
    // place of 0 would mean that the game was not kept.
    for (int i = 1; i <= 100; ++i) EXPECT_GT(add_to_hall(hall, game(i * 10, "g" + std::to_string(i))), 0u);
    EXPECT_EQ(add_to_hall(hall, game(5, "low")), 0u);  // below the hundredth
    EXPECT_EQ(add_to_hall(hall, game(1005, "high")), 1u);
    EXPECT_EQ(ordinary_games(hall).size(), hall_games_kept);
    EXPECT_EQ(ordinary_games(hall).back().score, 20);  // 10 went
    // The entry with 1005 gives way to this one, which leaves 99 others. Fifty of them, 510 to
    // 1000, are above 505, so it takes place 51.
    EXPECT_EQ(add_to_hall(hall, game(505, "high")), 51u);  // the same game again, in its place
    EXPECT_EQ(ordinary_games(hall).size(), hall_games_kept);
    // A daily game is ranked only among those of its own day: 7 would not get into the full
    // ordinary list, yet it is first on its date, and so is 1 on the next date.
    EXPECT_EQ(add_to_hall(hall, game(7, "day", "2026-01-02")), 1u);
    EXPECT_EQ(add_to_hall(hall, game(9, "day2", "2026-01-02")), 1u);
    EXPECT_EQ(add_to_hall(hall, game(1, "day3", "2026-01-03")), 1u);
    const std::vector<hall_entry> days = daily_games(hall);
    ASSERT_EQ(days.size(), 3u);
    // The latest day comes first whatever its score, and within a day the higher score leads: 1 on
    // the 3rd, then 9 and 7 on the 2nd.
    EXPECT_EQ(days[0].id, "day3");
    EXPECT_EQ(days[1].id, "day2");
    const hall_read again = read_hall_of(hall_text(hall));
    ASSERT_TRUE(again.read) << again.problem;
    EXPECT_TRUE(again.damaged.empty());
    // Comparing the texts checks the order and every written field at once, for ordinary and daily
    // games alike.
    EXPECT_EQ(hall_text(again.hall), hall_text(hall));
}

// A bankrupt game must not read as a winner: it ranks below every game that did not end so.
TEST(HallOfFame, AGameOverRanksBelowEveryOtherGame) {
    hall_of_fame hall;
    EXPECT_EQ(add_to_hall(hall, game(10, "small")), 1u);
    EXPECT_EQ(add_to_hall(hall, game(5000, "bankrupt", "", game_ending::over)), 2u);
    EXPECT_EQ(add_to_hall(hall, game(20, "input", "", game_ending::input)), 1u);
    // Score still decides among the bankrupt: the order is now 20, 10, 5000, 4000.
    EXPECT_EQ(add_to_hall(hall, game(4000, "poorer bankrupt", "", game_ending::over)), 4u);
}

// A text that is no hall is refused whole; a damaged line costs that line alone, and a
// first-version line (no ending) still reads.
TEST(HallOfFame, ADamagedLineCostsThatLineAloneAndWhatIsNoHallIsRefused) {
    const struct {
        std::string text;
        bool read;
        std::string problem;
        std::vector<std::size_t> damaged;
        std::size_t kept;
    } cases[] = {
        {"high scores\n", false, "not a marutebo hall of fame", {}, 0},
        {"marutebo-scores 3\n", false, "from a newer marutebo", {}, 0},
        {"", true, "", {}, 0},
        {"marutebo-scores 1\ng 1 2\ng 5 3 2026-01-01 id ABC -\n", true, "", {2}, 1},
        {"marutebo-scores 2\ng 5 3 2026-01-01 id ABC - quit 4\ng 1 2 - id2 ABC -", true, "", {3}, 1},
        {"marutebo-scores 2\n\ng 5 3 2026-01-01 id ABC - over 4\nzzz\n", true, "", {2, 4}, 1},
        {"marutebo-scores 2\ng 5 3 2026-01-01 id ABC - quit x\n", true, "", {2}, 0},
    };
    for (const auto& c : cases) {
        const hall_read got = read_hall_of(c.text);
        EXPECT_EQ(got.read, c.read) << c.text;
        EXPECT_EQ(got.problem, c.problem) << c.text;
        EXPECT_EQ(got.damaged, c.damaged) << c.text;
        EXPECT_EQ(got.hall.games.size(), c.kept) << c.text;
    }
}

TEST(MonthChart, FitsTheWidthInBlocksOrAscii) {
    // A single month, fewer months than the narrowest width, more than the widest, and a very long
    // game.
    for (const std::size_t count : {1u, 8u, 333u, 10000u}) {
        std::vector<month_numbers> months;
        for (std::size_t i = 0; i < count; ++i) {
            // Funds run from -100 to 899 and fall back again and again, so rows are also drawn for
            // values below zero; debt climbs steadily from 0.
            months.push_back(month(static_cast<int>(i + 1), static_cast<int>(i * 7 % 1000) - 100, static_cast<int>(i)));
        }
        for (const int width : {39, 79, 199}) {
            for (const bool blocks : {true, false}) {
                const std::vector<std::string> lines = month_chart(months, width, blocks, history_language::english);
                // Has to stop the test when it fails, because the rows below are reached by index.
                ASSERT_EQ(lines.size(), 11u);  // a title and four rows for each, and the months
                // Rows 0 and 5 are the titles and row 10 holds the months, which leaves these
                // eight as bars.
                for (std::size_t row : {1u, 2u, 3u, 4u, 6u, 7u, 8u, 9u}) {
                    const std::string& bars = lines[row];
                    EXPECT_LE(characters(bars), static_cast<std::size_t>(width)) << count << " " << width;
                    // Together with the upper limit this means that months beyond the width fill
                    // it exactly, while 8 months in 39 columns may take from 8 to 39.
                    EXPECT_GE(characters(bars), std::min<std::size_t>(count, static_cast<std::size_t>(width)));
                    if (!blocks) {
                        EXPECT_EQ(bars.find_first_not_of("# "), std::string::npos) << bars;
                    }
                }
                EXPECT_LE(characters(lines.back()), static_cast<std::size_t>(width));
            }
        }
    }
}

TEST(MonthSvg, DrawsBothLinesAtMostAPointAUnitWide) {
    std::vector<month_numbers> months;
    for (int i = 0; i < 10000; ++i) months.push_back(month(i + 1, i, 10000 - i));
    const std::string svg = month_svg(months, history_language::japanese);
    EXPECT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_TRUE(svg.ends_with("</svg>"));
    EXPECT_NE(svg.find("<title id=\"chart-title\">資金と借金の移り変わり</title>"), std::string::npos);
    // The English chart's ids are its own: a page shows the two side by side.
    EXPECT_NE(month_svg(months, history_language::english).find("<title id=\"chart-title-en\">Funds and debt by month</title>"),
              std::string::npos);
    std::size_t polylines = 0;
    for (std::size_t at = svg.find("<polyline"); at != std::string::npos; at = svg.find("<polyline", at + 1)) {
        // The opening points=" is 8 characters long, so the list starts 8 after it and runs to the
        // next quote.
        const std::size_t points = svg.find("points=\"", at), end = svg.find('"', points + 8);
        const std::string list = svg.substr(points + 8, end - points - 8);
        // Points are parted by one space, so there is one more point than spaces: 10000 months are
        // brought down to 320 points.
        EXPECT_EQ(static_cast<std::size_t>(std::count(list.begin(), list.end(), ' ')) + 1, 320u);
        ++polylines;
    }
    EXPECT_EQ(polylines, 2u);
}

}  // namespace
