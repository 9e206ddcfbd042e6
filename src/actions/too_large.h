// The refusal shared by every action whose carrying out would push a field past 32 bits.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "foundation/console.h"
#include "foundation/field_arithmetic.h"

// True, after telling the player, when any of the new values would not fit in a field.
// Checked after an action's own tests and right before its confirmation line.
inline bool refuse_if_too_large(console& io, std::initializer_list<std::int64_t> new_values) {
    for (std::int64_t value : new_values) {
        if (!fits_in_field(value)) {
            write_line(io, "数値が大きすぎます!!"_cp932);
            return true;
        }
    }
    return false;
}
