// A recorded game's screen: the game's dialogue exactly as it was written, each typed line right
// after the question it answered; an unfinished game's is what a resume shows before it goes
// on, which the game, told the host has shown it, writes no more.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/cp932.h"
#include "support/recorded_game.h"
#include "verdict/replayed_screen.h"

namespace {

// A month, a pause answered with x, then quit: every kind of answer the game takes.
const std::string month_then_quit = "1\nABC\n10\nx\n0\n";

struct screen {
    std::string dialogue;                                     // every write, in order
    std::vector<std::pair<std::string, std::string>> answers; // the dialogue's last line before
                                                              // each typed line, and the line
};

// The last line the dialogue holds (its line end left out): what the player was looking at.
std::string last_line(const std::string& dialogue) {
    std::string text = dialogue;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text.substr(text.rfind('\n') + 1);
}

bool replayed(const std::string& journal, screen& seen, std::string& problem) {
    const screen_writer writer{[&](std::string_view bytes) { seen.dialogue += bytes; },
                               [&](std::string_view line) {
                                   seen.answers.emplace_back(last_line(seen.dialogue), std::string(line));
                               }};
    return replay_screen(journal, writer, problem);
}

thread_local std::string written;  // what the game wrote, in the test's thread

std::size_t keep_written(const char* bytes, std::size_t size) {
    written.append(bytes, size);
    return size;
}

// What the game wrote when it was played from the script, for comparison.
std::string played_dialogue(const std::string& script) {
    written.clear();
    recorded_journal_with_output(script, keep_written);
    return written;
}

// What the game writes when it resumes the journal, shown as said, and its player types nothing
// more.
std::string resumed_dialogue(const std::string& journal, resumed_part_shown shown) {
    journal_contents recorded;
    std::string problem;
    EXPECT_TRUE(read_journal(journal, recorded, problem)) << problem;
    written.clear();
    recorded_game_detail::script = "";
    recorded_game_detail::script_taken = 0;
    start_resuming(std::move(recorded), {[](std::string_view) {}, false, true}, shown);
    recorded_game_detail::script_input input;
    recorded_game_detail::journal_output_only output(keep_written);
    play_marutebo(input, output, [] { return journal_clock([] { return std::int64_t{1798962092}; }); });
    finish_journal();
    return written;
}

TEST(ReplayScreen, PutsEachTypedLineAfterItsQuestion) {
    const std::string journal = recorded_journal(month_then_quit, std::nullopt);
    screen seen;
    std::string problem;
    ASSERT_TRUE(replayed(journal, seen, problem)) << problem;
    EXPECT_EQ(seen.dialogue, played_dialogue(month_then_quit));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ゲームを始めますか?(y→1/n→2)"_cp932, "1"},
        {"はじめる店の名前を入力してください"_cp932, "ABC"},
        {"(ロード→9 何もしない→10)"_cp932, "10"},
        {"何か1文字を入力し、エンターキーを押してください。"_cp932, "x"},
        {"(ロード→9 何もしない→10)"_cp932, "0"},
    };
    EXPECT_EQ(seen.answers, expected);
}

TEST(ReplayScreen, IsWhatAResumeShowsBeforeItGoesOn) {
    std::string journal = recorded_journal(month_then_quit, std::nullopt);
    journal.erase(journal.rfind("i 0%0A"));  // cut off at the second month's menu
    screen seen;
    std::string problem;
    ASSERT_TRUE(replayed(journal, seen, problem)) << problem;
    EXPECT_EQ(last_line(seen.dialogue), "(ロード→9 何もしない→10)"_cp932);
    EXPECT_EQ(seen.answers.size(), 4u);
    EXPECT_EQ(resumed_dialogue(journal, resumed_part_shown::at_once), seen.dialogue);
    EXPECT_EQ(resumed_dialogue(journal, resumed_part_shown::answer_by_answer), seen.dialogue);
    EXPECT_EQ(resumed_dialogue(journal, resumed_part_shown::by_host), "");
}

TEST(ReplayScreen, RefusesAnEditedJournal) {
    std::string journal = recorded_journal(month_then_quit, std::nullopt);
    const std::size_t funds = journal.find(" 1000 ", journal.find("\nm "));
    ASSERT_NE(funds, std::string::npos);
    journal.replace(funds, 6, " 9000 ");
    screen seen;
    std::string problem;
    EXPECT_FALSE(replayed(journal, seen, problem));
    EXPECT_NE(problem.find("status record 1"), std::string::npos) << problem;
}

}  // namespace
