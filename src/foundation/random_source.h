// The game's one random generator: a 15-bit linear congruential generator, reseeded from the
// clock at every month start and every load. Its exact arithmetic is part of the game: every
// chance quantity is one draw scaled to a span.
#pragma once

#include <cstdint>
#include <functional>

// Whole seconds since 1970-01-01 00:00:00 UTC.
using clock_source = std::function<std::int64_t()>;

struct random_source {
    std::uint32_t state = 1;  // the game always seeds before its first draw
    clock_source clock;
};

void seed_from_clock(random_source& random);

// One draw, 0 to 32767.
int next_draw(random_source& random);

// draw × span / 32768, truncated toward zero: small draws give small values.
int draw_scaled(random_source& random, int span);

// Seeds from the clock, skips one draw and sets the month's price from the next.
void roll_share_price(random_source& random, int& share_price, const int& share_price_low,
                      const int& share_price_high);
