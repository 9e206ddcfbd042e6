/*
 * Finds the CP932 code of a character at run time by binary search in a list sorted by character.
 * The first lookup that needs the list builds it by decoding every possible two-byte code, and it
 * is kept for the rest of the run. ASCII and characters above U+FFFF are answered without it.
 */
#include "text/cp932.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Every character CP932 writes, with its code, sorted by character: made once from the table
// of pairs, less the codes only read, with the characters only written.
const std::vector<cp932_code>& codes_by_character() {
    static const std::vector<cp932_code> codes = [] {
        std::vector<cp932_code> made;
        // Half-width katakana lie in one unbroken run, so byte 0xB1 becomes U+FF71.
        for (unsigned byte = 0xA1; byte <= 0xDF; ++byte) {
            made.push_back({static_cast<char16_t>(0xFF61 + byte - 0xA1),
                            static_cast<std::uint16_t>(byte)});
        }
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!is_cp932_lead_byte(static_cast<unsigned char>(lead))) continue;
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                if (!is_cp932_trail_byte(static_cast<unsigned char>(trail))) continue;
                const auto code = static_cast<std::uint16_t>(lead << 8 | trail);
                const char32_t character = cp932_character_of(code);
                // The binary search needs cp932_codes_read_only in ascending order; a code it
                // missed would enter the list.
                if (character == 0 || std::binary_search(std::begin(cp932_codes_read_only),
                                                         std::end(cp932_codes_read_only), code)) {
                    continue;
                }
                made.push_back({static_cast<char16_t>(character), code});
            }
        }
        made.insert(made.end(), std::begin(cp932_codes_written_only),
                    std::end(cp932_codes_written_only));
        // std::sort sets no order among equal characters, so each must occur once for its code to
        // be definite.
        std::sort(made.begin(), made.end(),
                  [](const cp932_code& a, const cp932_code& b) { return a.unicode < b.unicode; });
        return made;
    }();
    return codes;
}

}  // namespace

std::uint16_t cp932_code_of(char32_t character) {
    if (character < 0x80) return static_cast<std::uint16_t>(character);
    if (character > 0xFFFF) return no_cp932_code;
    const std::vector<cp932_code>& codes = codes_by_character();
    // For an absent character this gives the next larger entry or the end, hence both tests below.
    const auto found = std::lower_bound(
        codes.begin(), codes.end(), character,
        [](const cp932_code& code, char32_t wanted) { return code.unicode < wanted; });
    return found != codes.end() && found->unicode == character ? found->bytes : no_cp932_code;
}

