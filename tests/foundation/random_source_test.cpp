/*
 * Pins the generator and the values scaled from it to exact numbers, starting from chosen states
 * or a fixed clock. Any change in the step, the scaling or the number of draws shows up here.
 */
#include <gtest/gtest.h>

#include "foundation/random_source.h"

namespace {

// States whose next draw is 0 and 32767, found by inverting one generator step.
constexpr std::uint32_t state_before_draw_0 = 2708534849u;
constexpr std::uint32_t state_before_draw_32767 = 4028364353u;

TEST(random_source, from_state_1_draws_the_known_sequence) {
    random_source random;
    for (int expected : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(next_draw(random), expected);
}

// Seeding with 1 gives the draws 41 and 18467. The price comes from the second: 18467 * 51 / 32768
// is 28, and 30 + 28 = 58.
TEST(random_source, a_clock_reading_of_1_rolls_a_share_price_of_58) {
    random_source random{1, [] { return std::int64_t{1}; }};
    int share_price = 0;
    roll_share_price(random, share_price, 30, 80);
    EXPECT_EQ(share_price, 58);
    EXPECT_EQ(next_draw(random), 6334);  // the roll took exactly two draws after seeding
}

// The reading is 2^32 + 1, so 1 remains; starting from 7 proves that the state was replaced.
TEST(random_source, the_seed_is_the_low_32_bits_of_the_clock) {
    random_source wide{7, [] { return std::int64_t{0x1'0000'0001}; }};
    seed_from_clock(wide);
    EXPECT_EQ(wide.state, 1u);
}

struct scaled_case {
    std::uint32_t state;
    int span;
    int value;
};

// Draw 41 with a span of -10000 gives -12.5, cut to -12; rounding down would give -13. The largest
// spans need a product wider than 32 bits.
TEST(draw_scaled, takes_the_high_part_of_the_product_truncated_toward_zero) {
    const scaled_case cases[] = {
        {state_before_draw_0, 51, 0},           {state_before_draw_32767, 51, 50},
        {state_before_draw_0, 10, 0},           {state_before_draw_32767, 10, 9},
        {state_before_draw_32767, 5, 4},        {state_before_draw_32767, 251, 250},
        {state_before_draw_32767, 1, 0},        {state_before_draw_32767, 0, 0},
        {state_before_draw_32767, -10, -9},     {state_before_draw_0, -10, 0},
        {state_before_draw_32767, 32768, 32767},
        {1, 50, 0},                              // draw 41
        {1, 10000, 12},                          // draw 41: 410000 / 32768
        {1, -10000, -12},
        {state_before_draw_32767, 2147483647, 2147418111},
        {state_before_draw_32767, -2147483647 - 1, -2147418112},
    };
    for (const scaled_case& c : cases) {
        random_source random{c.state, {}};
        EXPECT_EQ(draw_scaled(random, c.span), c.value) << c.state << " " << c.span;
    }
}

}  // namespace
