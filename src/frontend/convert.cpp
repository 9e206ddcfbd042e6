// The two directions of conversion. The structure of CP932 and of UTF-8 is checked here, byte
// by byte; the C library's converter then gives each whole character its code in the other set.
#include "frontend/convert.h"

#include <cerrno>
#include <cstdio>

namespace {

const iconv_t none = reinterpret_cast<iconv_t>(-1);
constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

bool is_lead_byte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool is_trail_byte(unsigned char byte) {
    return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

bool is_half_width_katakana(unsigned char byte) { return byte >= 0xA1 && byte <= 0xDF; }

// Converts one whole character; false, with nothing added, when the converter has no code
// for it.
bool convert_character(iconv_t converter, std::string_view character, std::string& out) {
    char* in = const_cast<char*>(character.data());
    std::size_t in_left = character.size();
    char buffer[16];
    char* to = buffer;
    std::size_t to_left = sizeof buffer;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);  // no shift state carries over
    if (iconv(converter, &in, &in_left, &to, &to_left) == static_cast<std::size_t>(-1) ||
        iconv(converter, nullptr, nullptr, &to, &to_left) == static_cast<std::size_t>(-1)) {
        return false;
    }
    out.append(buffer, to);
    return true;
}

// Valid UTF-8 in a set of the terminal's, '?' for what that set lacks.
void utf8_to_terminal(iconv_t converter, std::string_view utf8, std::string& out) {
    char* in = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    char buffer[4096];
    while (in_left > 0) {
        char* to = buffer;
        std::size_t to_left = sizeof buffer;
        const std::size_t result = iconv(converter, &in, &in_left, &to, &to_left);
        out.append(buffer, to);
        if (result == static_cast<std::size_t>(-1) && errno == EILSEQ) {
            out += '?';
            const auto lead = static_cast<unsigned char>(*in);
            const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            in += length;
            in_left -= length;
        }
    }
}

// The CP932 bytes as UTF-8; gives how many were used (all but a lead byte left waiting).
std::size_t cp932_to_utf8(const converters& c, std::string_view bytes, bool at_end,
                          std::string& utf8) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x80) {
            if ((byte >= 0x20 && byte < 0x7F) || byte == '\n' || byte == '\t') {
                utf8 += static_cast<char>(byte);
            } else {
                utf8 += '^';
                utf8 += static_cast<char>(byte ^ 0x40);  // ESC is ^[, CR ^M, DEL ^?
            }
            ++at;
        } else if (is_lead_byte(byte)) {
            if (at + 1 == bytes.size() && !at_end) break;
            const bool whole = at + 1 < bytes.size() &&
                               is_trail_byte(static_cast<unsigned char>(bytes[at + 1])) &&
                               convert_character(c.cp932_to_utf8, bytes.substr(at, 2), utf8);
            if (whole) {
                at += 2;
            } else {
                utf8 += replacement;  // the next byte is looked at on its own
                ++at;
            }
        } else {
            if (!is_half_width_katakana(byte) ||
                !convert_character(c.cp932_to_utf8, bytes.substr(at, 1), utf8)) {
                utf8 += replacement;
            }
            ++at;
        }
    }
    return at;
}

// The length of the UTF-8 character that starts with these bytes: 0 when they cannot start
// one (a stray or overlong byte, a surrogate, past U+10FFFF), -1 when more bytes are needed.
int utf8_character_length(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return 1;
    unsigned char low = 0x80, high = 0xBF;
    int length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    else return 0;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    for (int i = 1; i < length; ++i) {
        if (static_cast<std::size_t>(i) >= bytes.size()) return -1;
        const auto next = static_cast<unsigned char>(bytes[i]);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

// A line for standard error: which character the game could not be given.
void notice_missing_character(std::string_view character, std::string& notices) {
    char32_t code = static_cast<unsigned char>(character[0]) & (0xFF >> (character.size() + 1));
    for (std::size_t i = 1; i < character.size(); ++i) {
        code = (code << 6) | (static_cast<unsigned char>(character[i]) & 0x3F);
    }
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
    notices += "marutebo-play: 「";
    notices += character;
    notices += "」(";
    notices += number;
    notices += ") は CP932 にないため ? として送りました (not in CP932; sent as ?)\n";
}

// Typed UTF-8 as CP932; gives how many bytes were used (all but an incomplete last character).
std::size_t utf8_to_cp932(const converters& c, std::string_view bytes, bool at_end,
                          std::string& sent, std::string& notices) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const int length = utf8_character_length(bytes.substr(at));
        if (length < 0 && !at_end) break;
        if (length <= 0) {
            sent += '?';
            ++at;
            continue;
        }
        const std::string_view character = bytes.substr(at, static_cast<std::size_t>(length));
        if (length == 1) {
            sent += character;
        } else if (!convert_character(c.utf8_to_cp932, character, sent)) {
            sent += '?';
            notice_missing_character(character, notices);
        }
        at += static_cast<std::size_t>(length);
    }
    return at;
}

// Typed bytes of another set as UTF-8; gives how many were used.
std::size_t terminal_to_utf8(iconv_t converter, std::string_view bytes, bool at_end,
                             std::string& utf8) {
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char buffer[4096];
    while (in_left > 0) {
        char* to = buffer;
        std::size_t to_left = sizeof buffer;
        const std::size_t result = iconv(converter, &in, &in_left, &to, &to_left);
        utf8.append(buffer, to);
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        if (errno == EINVAL && !at_end) break;  // the rest of a character is still to come
        utf8 += '?';
        ++in;
        --in_left;
    }
    return bytes.size() - in_left;
}

}  // namespace

bool open_converters(const char* terminal_set, converters& c) {
    const std::string_view set = terminal_set;
    const bool terminal_is_utf8 = set == "UTF-8";
    c.cp932_to_utf8 = iconv_open("UTF-8", "CP932");
    c.utf8_to_cp932 = iconv_open("CP932", "UTF-8");
    c.utf8_to_terminal = terminal_is_utf8 ? none : iconv_open(terminal_set, "UTF-8");
    c.terminal_to_utf8 = terminal_is_utf8 ? none : iconv_open("UTF-8", terminal_set);
    const bool opened = c.cp932_to_utf8 != none && c.utf8_to_cp932 != none &&
                        (terminal_is_utf8 || (c.utf8_to_terminal != none &&
                                              c.terminal_to_utf8 != none));
    if (!opened) close_converters(c);
    return opened;
}

void close_converters(converters& c) {
    for (iconv_t* converter :
         {&c.cp932_to_utf8, &c.utf8_to_cp932, &c.utf8_to_terminal, &c.terminal_to_utf8}) {
        if (*converter != none) iconv_close(*converter);
        *converter = none;
    }
}

void show_game_bytes(converters& c, std::string_view bytes, bool at_end, std::string& shown) {
    const std::string waiting = std::move(c.game_pending) + std::string(bytes);
    c.game_pending.clear();
    std::string utf8;
    std::string& decoded = c.utf8_to_terminal == none ? shown : utf8;
    const std::size_t used = cp932_to_utf8(c, waiting, at_end, decoded);
    c.game_pending = waiting.substr(used);
    if (c.utf8_to_terminal != none) utf8_to_terminal(c.utf8_to_terminal, utf8, shown);
}

void send_typed_bytes(converters& c, std::string_view bytes, bool at_end, std::string& sent,
                      std::string& notices) {
    std::string typed = std::move(c.typed_pending) + std::string(bytes);
    c.typed_pending.clear();
    if (c.terminal_to_utf8 != none) {
        std::string utf8;
        c.typed_pending = typed.substr(terminal_to_utf8(c.terminal_to_utf8, typed, at_end, utf8));
        typed = std::move(utf8);
    }
    const std::string utf8 = std::move(c.utf8_pending) + typed;
    c.utf8_pending.clear();
    std::string notes;
    c.utf8_pending = utf8.substr(utf8_to_cp932(c, utf8, at_end, sent, notes));
    if (c.utf8_to_terminal != none) {
        utf8_to_terminal(c.utf8_to_terminal, notes, notices);
    } else {
        notices += notes;
    }
}
