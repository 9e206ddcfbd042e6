// The generator's step and scaling, exact in integers: every formula of the game divides a
// draw by 32768, so no floating point may enter.
#include "foundation/random_source.h"

#include <cstdint>

void seed_from_clock(random_source& random) {
    random.state = static_cast<std::uint32_t>(random.clock());  // the low 32 bits
}

int next_draw(random_source& random) {
    random.state = random.state * 214013u + 2531011u;  // unsigned: wraps modulo 2^32
    return static_cast<int>((random.state >> 16) & 0x7FFFu);
}

int draw_scaled(random_source& random, int span) {
    const std::int64_t product = std::int64_t{next_draw(random)} * span;
    return static_cast<int>(product / 32768);  // C++ division truncates toward zero
}

void roll_share_price(random_source& random, int& share_price, const int& share_price_low,
                      const int& share_price_high) {
    seed_from_clock(random);
    next_draw(random);  // the first draw after seeding is thrown away
    const std::int64_t span = std::int64_t{share_price_high} - share_price_low + 1;
    share_price = share_price_low + draw_scaled(random, static_cast<int>(span));
}
