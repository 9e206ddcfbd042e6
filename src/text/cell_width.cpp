#include "text/cell_width.h"

#include "text/cp932.h"
#include "text/nfc.h"

namespace {

struct range {
    char32_t first, last;
};

// East Asian wide characters, as the usual terminal rules (Unicode 6) have them.
constexpr range wide_ranges[] = {
    {0x1100, 0x115F}, {0x2329, 0x232A}, {0x2E80, 0x303E}, {0x3040, 0xA4CF}, {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF}, {0xFE10, 0xFE19}, {0xFE30, 0xFE6F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6},
    {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};

// Formatting characters that draw nothing: zero-width spaces and joiners, direction marks
// and overrides, invisible operators, the byte-order mark, tag characters.
constexpr range invisible_ranges[] = {
    {0x00AD, 0x00AD}, {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x206F}, {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB}, {0xE0000, 0xE007F}};

template <std::size_t count>
bool in_any(const range (&ranges)[count], char32_t character) {
    for (const range& r : ranges) {
        if (character >= r.first && character <= r.last) return true;
    }
    return false;
}

}  // namespace

bool draws_nothing(char32_t character) {
    return character < 0x20 || (character >= 0x7F && character < 0xA0) ||
           combining_class(character) != 0 || in_any(invisible_ranges, character);
}

int cp932_cell_width(char32_t character) {
    if (draws_nothing(character)) return 0;
    if (character < 0x80) return 1;
    const std::uint16_t code = cp932_code_of(character);
    if (code != no_cp932_code) return code > 0xFF ? 2 : 1;
    return in_any(wide_ranges, character) ? 2 : 1;
}
