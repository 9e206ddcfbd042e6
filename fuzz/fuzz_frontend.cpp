// The front end's conversion driven both ways by arbitrary bytes, split into arbitrary reads.
// What reaches the terminal must be valid UTF-8 with no control byte but LF and TAB, and how
// the bytes were split must never change the result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/convert.h"

namespace {

// Piece lengths of 1 to 8 bytes, from a seed.
std::vector<std::size_t> pieces_of(std::size_t size, unsigned seed) {
    std::vector<std::size_t> pieces;
    while (size > 0) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t piece = std::min<std::size_t>(size, 1 + (seed >> 16) % 8);
        pieces.push_back(piece);
        size -= piece;
    }
    return pieces;
}

struct results {
    std::string shown, sent, notices;
};

results convert_in_pieces(converters& c, std::string_view bytes,
                          const std::vector<std::size_t>& pieces) {
    c.game_pending.clear();
    c.typed_pending.clear();
    results r;
    std::size_t at = 0;
    for (std::size_t piece : pieces) {
        show_game_bytes(c, bytes.substr(at, piece), false, r.shown);
        send_typed_bytes(c, bytes.substr(at, piece), false, r.sent, r.notices);
        at += piece;
    }
    show_game_bytes(c, {}, true, r.shown);
    send_typed_bytes(c, {}, true, r.sent, r.notices);
    return r;
}

// Checked here on its own terms, not with the front end's decoder.
bool is_valid_utf8_without_controls(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            if ((lead < 0x20 && lead != '\n' && lead != '\t') || lead == 0x7F) return false;
            ++at;
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (length == 0 || at + length > text.size()) return false;
        std::uint32_t code = lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
            (code >= 0x80 && code < 0xA0)) {
            return false;
        }
        at += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static converters c = [] {
        converters opened{};
        if (!open_converters("UTF-8", opened)) abort();
        return opened;
    }();
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const results whole = convert_in_pieces(c, bytes, {bytes.size()});
    const results split = convert_in_pieces(c, bytes, pieces_of(bytes.size(), data[0]));
    if (whole.shown != split.shown || whole.sent != split.sent || whole.notices != split.notices) {
        abort();
    }
    if (!is_valid_utf8_without_controls(whole.shown)) abort();
    return 0;
}
