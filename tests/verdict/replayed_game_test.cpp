// A game's verdict is the replay's: the figures the game shows when played again, whatever the
// journal's own records say, and a journal that would not play again as recorded is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/recorded_game.h"
#include "verdict/replayed_game.h"

namespace {

constexpr std::int64_t new_year_2027 = 1798761600;  // 2027-01-01 00:00:00 UTC
// Typed lines in order: 1 starts the game, ABC names the store, each 10 and x pair plays one month
// through its pause, and 0 quits.
const std::string two_months_then_quit = "1\nABC\n10\nx\n10\nx\n0\n";

// Changes the first occurrence only. A missing text fails the test but does not stop it, and the
// text comes back unchanged, so a forgery that changed nothing is reported here by what it looked
// for.
std::string replace_once(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The line of the journal that begins with the given start.
std::string line_starting(const std::string& journal, const std::string& start) {
    // The newline in front ties the match to a line's beginning, so the same letters inside a line
    // don't count, and neither does the journal's very first line. The + 1 steps past that
    // newline.
    const std::size_t at = journal.find("\n" + start) + 1;
    return journal.substr(at, journal.find('\n', at) - at);
}

TEST(ReplayGame, TakesTheFiguresFromThePlayAgain) {
    const std::string journal = recorded_journal(two_months_then_quit, new_year_2027);
    replayed_game game;
    std::string problem;
    ASSERT_TRUE(replay_game(journal, game, problem)) << problem;
    journal_contents recorded;
    ASSERT_TRUE(read_journal(journal, recorded, problem));
    EXPECT_EQ(game.journal.months, recorded.months);
    // One record more than the two months the summary counts.
    EXPECT_EQ(game.journal.months.size(), 3u);
    EXPECT_EQ(game.summary.months, 2u);
    EXPECT_EQ(game.summary.ended, game_ending::quit);
    EXPECT_EQ(game.summary.daily_date, "2027-01-01");
    EXPECT_EQ(game.summary.last.store_name, "ABC");
    EXPECT_EQ(game.summary.score, net_worth(recorded.months.back()));

    // A link's journal holds no months: the replay gives them all the same.
    replayed_game from_link;
    ASSERT_TRUE(replay_game(journal_without_months(journal), from_link, problem)) << problem;
    EXPECT_EQ(from_link.journal.months, recorded.months);
    EXPECT_EQ(from_link.summary.score, game.summary.score);
}

TEST(ReplayGame, GivesAnUnfinishedGameAsFarAsItWent) {
    std::string journal = recorded_journal(two_months_then_quit, new_year_2027);
    // A typed line is kept with its line end as %0A. The search is from the end and "i 10%0A" does
    // not match it, so this finds the final 0; erasing from there also drops the ending record,
    // which leaves summary.ended empty.
    journal.erase(journal.rfind("i 0%0A"));  // cut off where its player was asked what to do
    replayed_game game;
    std::string problem;
    ASSERT_TRUE(replay_game(journal, game, problem)) << problem;
    EXPECT_EQ(game.summary.ended, std::nullopt);
    EXPECT_EQ(game.summary.months, 2u);
}

TEST(ReplayGame, RefusesAJournalThatWouldNotPlayAgainAsRecorded) {
    const std::string journal = recorded_journal(two_months_then_quit, new_year_2027);
    const std::string first_clock = line_starting(journal, "c ");
    const std::string first_month = line_starting(journal, "m ");
    // The problem is a part of the expected message. An empty one is found in any message, so for
    // those entries only the refusal is checked.
    struct forgery {
        const char* what;
        std::string journal;
        const char* problem;
    };
    // Each entry spoils one thing. The funds are changed within the first month's line before that
    // line is put back, so an equal number elsewhere stays untouched. The clock keeps all that
    // follows its reading, because the search from 2 skips the space after "c". The digest entry
    // takes 15 characters, "e quit", a space and eight digits, so the ending's word stays right
    // and only the digest differs.
    const std::vector<forgery> forgeries = {
        {"a month's funds", replace_once(journal, first_month, replace_once(first_month, " 1000 ", " 9000 ")),
         "shows other numbers than its status record 1"},
        {"an input", replace_once(journal, "i 10%0A", "i 3%0A"), "the game as played again"},
        {"the day's clock", replace_once(journal, first_clock, "c " + std::to_string(new_year_2027 + 77) +
                                                                  first_clock.substr(first_clock.find(' ', 2))),
         "clock reading 1 is not the day's"},
        {"its ending", replace_once(journal, "e quit", "e over"), "ends otherwise"},
        {"the output's digest", replace_once(journal, journal.substr(journal.rfind("e quit"), 15), "e quit 00000000"),
         "ends otherwise"},
        {"cut in half", journal.substr(0, journal.size() / 2), ""},
        {"no journal", "hello\n", ""},
    };
    for (const forgery& forged : forgeries) {
        replayed_game game;
        std::string problem;
        EXPECT_FALSE(replay_game(forged.journal, game, problem)) << forged.what;
        EXPECT_NE(problem.find(forged.problem), std::string::npos) << forged.what << ": " << problem;
    }
}

TEST(ReplayGame, ChecksGamesInManyThreadsAtOnce) {
    std::vector<std::string> journals;
    for (int day = 0; day < 8; ++day) {
        // Each journal has its own store name and day, 86400 seconds apart, so replays that shared
        // state could show up as differing figures.
        journals.push_back(recorded_journal("1\nT" + std::to_string(day) + "\n10\nx\n3\n1\n10\nx\n0\n",
                                            new_year_2027 + day * 86400));
    }
    // The games replayed one at a time are the yardstick. Both vectors get their full size first,
    // so each thread writes to its own element and needs no lock.
    std::vector<replayed_game> alone(journals.size()), together(journals.size());
    std::string problem;
    for (std::size_t i = 0; i < journals.size(); ++i) ASSERT_TRUE(replay_game(journals[i], alone[i], problem));
    std::vector<std::thread> threads;
    std::vector<int> replayed(journals.size());
    for (std::size_t i = 0; i < journals.size(); ++i) {
        // The index is captured by value because the loop goes on changing it; what is captured by
        // reference outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            std::string thread_problem;
            for (int again = 0; again < 20; ++again) {
                replayed[i] += replay_game(journals[i], together[i], thread_problem) ? 1 : 0;
            }
        });
    }
    // Results are read only after every join, and together[i] then holds the last of its 20
    // replays.
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < journals.size(); ++i) {
        EXPECT_EQ(replayed[i], 20);
        EXPECT_EQ(together[i].journal.months, alone[i].journal.months);
        EXPECT_EQ(together[i].summary.score, alone[i].summary.score);
    }
}

}  // namespace
