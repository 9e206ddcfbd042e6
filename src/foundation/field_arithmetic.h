// Sums and products of fields are formed in 64 bits, so they are exact; these decide what
// happens when such a result does not fit back into a 32-bit field.
#pragma once

#include <cstdint>
#include <limits>

constexpr std::int64_t field_min = std::numeric_limits<int>::min();
constexpr std::int64_t field_max = std::numeric_limits<int>::max();

constexpr bool fits_in_field(std::int64_t value) {
    return value >= field_min && value <= field_max;
}

// The settlement cannot refuse, so its bookings stop at the nearest limit instead of wrapping
// around (a wrapped sum would turn a huge loss into a gain).
constexpr int saturate_to_field(std::int64_t value) {
    if (value < field_min) return static_cast<int>(field_min);
    if (value > field_max) return static_cast<int>(field_max);
    return static_cast<int>(value);
}
