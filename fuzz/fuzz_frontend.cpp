// The front end's conversion driven both ways by arbitrary bytes, split into arbitrary reads.
// What reaches the terminal must be valid UTF-8 with no control byte but LF and TAB, and how
// the bytes were split must never change the result. The same bytes are typed as keys into
// the line editor on a terminal of arbitrary width: it never fails, its line is always valid
// text of the set, and the lines it sends are too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <clocale>
#include <cwchar>

#include "frontend/convert.h"
#include "frontend/locale_characters.h"
#include "text/cp932.h"
#include "text/line_editor.h"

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
    c.typed_pending.clear();
    text_session session;
    results r;
    std::size_t at = 0;
    for (std::size_t piece : pieces) {
        show_game_bytes(c, session, bytes.substr(at, piece), false, r.shown);
        send_typed_bytes(c, bytes.substr(at, piece), false, r.sent, r.notices);
        at += piece;
    }
    show_game_bytes(c, session, {}, true, r.shown);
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

// Each glyph one whole printable character of its width, one that CP932 has (what the screen
// shows is what the game gets); the cursor inside the line.
bool is_valid_line(const line_editor& editor) {
    if (editor.cursor > editor.line.size()) return false;
    for (const glyph& g : editor.line) {
        std::mbstate_t state{};
        wchar_t character = 0;
        if (std::mbrtowc(&character, g.bytes.data(), g.bytes.size(), &state) != g.bytes.size() ||
            ::wcwidth(character) != g.width || g.width < 0 ||
            cp932_code_of(g.code) == no_cp932_code) {
            return false;
        }
    }
    return true;
}

bool is_valid_text(std::string_view text) {
    std::mbstate_t state{};
    while (!text.empty()) {
        wchar_t character = 0;
        const std::size_t length = std::mbrtowc(&character, text.data(), text.size(), &state);
        if (length == 0 || length > text.size() || ::wcwidth(character) < 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

void edit_in_pieces(std::string_view keys, unsigned seed) {
    line_editor editor;
    editor.set = locale_characters();
    editor.columns = 1 + static_cast<int>(seed % 100);
    std::string screen = show_line(editor, static_cast<int>(seed / 100 % 100));
    std::vector<std::string> entered;
    std::string notices;
    std::size_t at = 0;
    for (std::size_t piece : pieces_of(keys.size(), seed)) {
        take_keys(editor, keys.substr(at, piece), screen, entered, notices);
        at += piece;
        if (!is_valid_line(editor)) abort();
        if (piece % 3 == 0) resize_line(editor, 1 + static_cast<int>(piece * seed % 200));
        if (piece == 7) drop_pending_key(editor);
    }
    for (const std::string& line : entered) {
        if (!is_valid_text(line)) abort();
    }
    screen += hide_line(editor);
    static_cast<void>(column_after(editor.set, 0, screen, editor.columns));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) abort();
    return 0;
}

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
    edit_in_pieces(bytes, data[0]);
    return 0;
}
