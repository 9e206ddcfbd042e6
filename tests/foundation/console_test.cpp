/*
 * Pins how the console's readers take bytes, by running them on scripted input and looking at what
 * is left of it. They skip blanks, take one number, word or key and leave the rest for the next
 * read, so the remaining bytes matter as much as the value. A number that cannot be read marks the
 * input as failed, and ask_number clears that and asks again. Input that runs out before anything
 * is taken throws input_ended, and a line that cannot be written throws output_failed.
 */
#include <gtest/gtest.h>

#include "support/transcript.h"

namespace {

struct number_case {
    std::string input;
    bool read;
    int value;             // the value read, or the target's old value kept on failure
    std::string left;      // what the next read sees first
};

// Digits are decimal even after a leading 0, so "0x1F" reads as 0 and stops at x. A number out of
// range is taken to its last digit though it fails, while letters stay unread. A sign is taken
// before the byte after it is judged, so "+x" fails with only x left. Full-width digits do not
// count as digits.
TEST(read_number, takes_only_the_number_and_leaves_the_rest) {
    const number_case cases[] = {
        {"  12\n", true, 12, "\n"},
        {"+7\n", true, 7, "\n"},
        {"-3\n", true, -3, "\n"},
        {"007\n", true, 7, "\n"},
        {"010\n", true, 10, "\n"},
        {"0x1F\n", true, 0, "x1F\n"},
        {"12abc\n", true, 12, "abc\n"},
        {"1,000\n", true, 1, ",000\n"},
        {"\n\n  \t 5 6\n", true, 5, " 6\n"},
        {"-2147483648\n", true, -2147483648, "\n"},
        {"2147483647", true, 2147483647, ""},
        {"2147483648\n", false, 99, "\n"},
        {"-2147483649 x\n", false, 99, " x\n"},
        {"99999999999999999999999\n", false, 99, "\n"},
        {"abc\n", false, 99, "abc\n"},
        {"-\n", false, 99, "\n"},
        {"+x\n", false, 99, "x\n"},
        {"-", false, 99, ""},
        {"１２\n"_cp932, false, 99, "１２\n"_cp932},
    };
    for (const number_case& c : cases) {
        scripted_console console_under_test(c.input);
        int target = 99;
        EXPECT_EQ(read_number(console_under_test.io, target), c.read) << c.input;
        EXPECT_EQ(target, c.value) << c.input;
        EXPECT_EQ(console_under_test.io.in.failed, !c.read) << c.input;
        EXPECT_EQ(console_under_test.rest_of_input(), c.left) << c.input;
        EXPECT_EQ(console_under_test.out.bytes, "") << c.input;
    }
}

// The failed mark from the first read makes the second give up before it touches a byte.
TEST(read_number, fails_at_once_on_a_failed_stream_taking_nothing) {
    scripted_console console_under_test("abc 5\n");
    int target = 1;
    ASSERT_FALSE(read_number(console_under_test.io, target));
    EXPECT_FALSE(read_number(console_under_test.io, target));
    EXPECT_EQ(target, 1);
    EXPECT_EQ(console_under_test.rest_of_input(), "abc 5\n");
}

TEST(read_number, end_of_input_before_any_sign_or_digit_ends_the_program) {
    for (const std::string input : {"", "   ", "\n\n\t"}) {
        scripted_console console_under_test(input);
        int target = 0;
        EXPECT_THROW(read_number(console_under_test.io, target), input_ended) << input;
    }
}

// The first recovery drops "abc 7" whole, so the 7 never serves as an answer. The empty line is
// skipped as blank, 2147483648 is out of range and brings the second recovery, and 42 is then read
// with the rest of its line kept.
TEST(ask_number, recovers_by_discarding_the_bad_line_and_writing_the_retry_lines) {
    scripted_console console_under_test("abc 7\n\n2147483648\n  42 rest\n");
    EXPECT_EQ(ask_number(console_under_test.io, {"retry one", "", "retry two"}), 42);
    const std::string recovery =
        lines({"正しい入力では、ありません!!"_cp932, "retry one", "", "retry two"});
    EXPECT_EQ(console_under_test.out.bytes, recovery + recovery);
    EXPECT_EQ(console_under_test.rest_of_input(), " rest\n");
}

// A lone sign counts as a failed number, not as ended input, so one round of retry lines is
// written before the next read finds nothing.
TEST(ask_number, a_sign_before_the_end_recovers_once_then_ends_the_program) {
    scripted_console console_under_test("-");
    EXPECT_THROW(ask_number(console_under_test.io, {"again"}), input_ended);
    EXPECT_EQ(console_under_test.out.bytes, lines({"正しい入力では、ありません!!"_cp932, "again"}));
}

TEST(read_word, takes_one_word_of_any_bytes_and_leaves_the_rest) {
    const std::pair<std::string, std::string> cases[] = {
        {"\n  ABC def\n", "ABC"},
        {"丸　店 x"_cp932, "丸　店"_cp932},  // the full-width space is part of the word
        {"\xff\x80\x01z\n", "\xff\x80\x01z"},
        {"last", "last"},
    };
    for (const auto& [input, word] : cases) {
        scripted_console console_under_test(input);
        std::string target = "old";
        ASSERT_TRUE(read_word(console_under_test.io, target, 100));
        EXPECT_EQ(target, word);
    }
}

// The false result tells that the word was cut: "abc" is kept, "def" is lost and the next read
// starts at the space.
TEST(read_word, keeps_at_most_the_limit_and_reads_the_rest_of_the_word_away) {
    scripted_console console_under_test("abcdef gh\n");
    std::string target = "old";
    EXPECT_FALSE(read_word(console_under_test.io, target, 3));
    EXPECT_EQ(target, "abc");
    EXPECT_EQ(console_under_test.rest_of_input(), " gh\n");
}

TEST(read_word, end_of_input_before_any_byte_ends_the_program) {
    scripted_console console_under_test(" \n\t\r\n");
    std::string target = "old";
    EXPECT_THROW(read_word(console_under_test.io, target, 100), input_ended);
    EXPECT_EQ(target, "old");
}

TEST(wait_for_key, writes_the_prompt_and_takes_one_non_blank_byte) {
    scripted_console console_under_test("\n  ab\n");
    wait_for_key(console_under_test.io, "prompt");
    EXPECT_EQ(console_under_test.out.bytes, "prompt\n");
    EXPECT_EQ(console_under_test.rest_of_input(), "b\n");
}

// A key is one byte, so the second byte of あ stays as input for whatever reads next.
TEST(wait_for_key, takes_only_the_first_byte_of_a_double_byte_character) {
    scripted_console console_under_test("あ\n"_cp932);
    wait_for_key(console_under_test.io, "prompt");
    EXPECT_EQ(console_under_test.rest_of_input(), std::string("あ"_cp932).substr(1) + "\n");
}

TEST(wait_for_key, end_of_input_ends_the_program_after_the_prompt) {
    scripted_console console_under_test("  \n");
    EXPECT_THROW(wait_for_key(console_under_test.io, "prompt"), input_ended);
    EXPECT_EQ(console_under_test.out.bytes, "prompt\n");
}

// The last number is beyond 32 bits, and the call with no pieces writes just a line end.
TEST(write_line, writes_pieces_with_nothing_between_and_numbers_in_plain_decimal) {
    scripted_console console_under_test("");
    write_line(console_under_test.io, "a", -250, "b", 1000000, std::int64_t{-21474836480});
    write_line(console_under_test.io);
    EXPECT_EQ(console_under_test.out.bytes, "a-250b1000000-21474836480\n\n");
}

TEST(write_line, a_line_that_cannot_be_written_ends_the_program) {
    struct refusing_output : console_output {
        bool write_bytes(std::string_view) override { return false; }  // takes no byte
    };
    refusing_output refusing;
    string_input in("");
    console io{in, refusing};
    EXPECT_THROW(write_line(io, "a"), output_failed);
}

}  // namespace
