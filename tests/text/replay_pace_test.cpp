// Watching a recorded game: the keys of the pace and how the dialogue is cut into lines.
#include <gtest/gtest.h>

#include <string>

#include "text/replay_pace.h"

namespace {

// Feeds key strings and dialogue to a replay_pace and checks the resulting state and the sizes of
// the pieces cut. Keys go through take_replay_key one at a time, and next_replay_piece then reads
// the same pace, so an Enter taken earlier changes how later text is cut. Each row below holds the
// keys and the whole state expected after them, starting from a 40 ms step.
struct pace_case {
    std::string keys;
    int step_ms;
    bool paused, at_once, stopped;
};

TEST(ReplayPace, KeysChangeThePaceWithinItsBounds) {
    // One + halves the step (40 to 20) and one - doubles it (40 to 80); eight of either must stop
    // at the bound. A second space undoes the first, and unknown keys, capital Q among them,
    // change nothing.
    const pace_case cases[] = {
        {"", 40, false, false, false},
        {"+", 20, false, false, false},
        {"-", 80, false, false, false},
        {"++++++++", fastest_replay_step_ms, false, false, false},
        {"--------", slowest_replay_step_ms, false, false, false},
        {"  ", 40, false, false, false},
        {" ", 40, true, false, false},
        {"\r", 40, false, true, false},
        {"\n", 40, false, true, false},
        {"q", 40, false, false, true},
        {"xQ1", 40, false, false, false},
    };
    for (const pace_case& c : cases) {
        replay_pace pace;
        for (char key : c.keys) take_replay_key(pace, key);
        EXPECT_EQ(pace.step_ms, c.step_ms) << c.keys;
        EXPECT_EQ(pace.paused, c.paused) << c.keys;
        EXPECT_EQ(pace.at_once, c.at_once) << c.keys;
        EXPECT_EQ(pace.stopped, c.stopped) << c.keys;
    }
}

TEST(ReplayPace, ShowsALineAtATimeUntilTheRestIsAskedFor) {
    replay_pace pace;
    // The line break belongs to its piece: two three-byte characters and \r\n make 8 bytes.
    EXPECT_EQ(next_replay_piece("一月\r\n二月\n", pace), std::string("一月\r\n").size());
    EXPECT_EQ(next_replay_piece("\n\n", pace), 1u);
    // Text with no line break, such as a prompt, is shown whole rather than held back.
    EXPECT_EQ(next_replay_piece("何をしますか？", pace), std::string("何をしますか？").size());
    take_replay_key(pace, '\r');
    EXPECT_EQ(next_replay_piece("一月\n二月\n", pace), std::string("一月\n二月\n").size());
}

// At once, a long dialogue goes in pieces of whole lines, none longer than the bound.
TEST(ReplayPace, ShowsTheRestAtOnceInBoundedPiecesOfWholeLines) {
    replay_pace pace;
    take_replay_key(pace, '\r');
    const std::string line(99, 'x');
    std::string dialogue;
    while (dialogue.size() < 3 * longest_replay_piece) dialogue += line + "\n";
    std::size_t shown = 0;
    while (shown < dialogue.size()) {
        const std::size_t piece = next_replay_piece(std::string_view(dialogue).substr(shown), pace);
        // An empty piece would leave shown where it is and loop forever, so this has to end the
        // test.
        ASSERT_GT(piece, 0u);
        EXPECT_LE(piece, longest_replay_piece);
        EXPECT_TRUE(dialogue[shown + piece - 1] == '\n') << shown;
        shown += piece;
    }
    EXPECT_EQ(shown, dialogue.size());
    const std::string one_long_line(longest_replay_piece + 10, 'y');
    EXPECT_EQ(next_replay_piece(one_long_line, pace), longest_replay_piece);
    // 一 is three bytes: a cut that would fall inside one falls before it.
    const std::string kanji = std::string(longest_replay_piece - 1, 'y') + "一" + "y";
    EXPECT_EQ(next_replay_piece(kanji, pace), longest_replay_piece - 1);
}

}  // namespace
