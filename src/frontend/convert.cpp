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
    notices += "marutebo: 「";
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

// Converts through the C library, '?' for each character it cannot take: one whole character
// of valid UTF-8 that the terminal's set lacks, or one undecodable byte typed in another set.
// Gives how many bytes were used: the start of a character whose rest is still to come
// waits, unless at_end.
std::size_t convert_or_question_mark(iconv_t converter, std::string_view bytes, bool from_utf8,
                                     bool at_end, std::string& out) {
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char buffer[4096];
    while (in_left > 0) {
        char* to = buffer;
        std::size_t to_left = sizeof buffer;
        const std::size_t result = iconv(converter, &in, &in_left, &to, &to_left);
        out.append(buffer, to);
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        if (errno == EINVAL && !at_end) break;
        out += '?';
        const int length = from_utf8 ? utf8_character_length(std::string_view(in, in_left)) : 1;
        const std::size_t skipped = length > 0 ? static_cast<std::size_t>(length) : 1;
        in += skipped;
        in_left -= skipped;
    }
    return bytes.size() - in_left;
}

}  // namespace

void show_front_end_text(const converters& c, std::string_view utf8, std::string& out) {
    if (c.utf8_to_terminal == none) {
        out += utf8;
    } else {
        convert_or_question_mark(c.utf8_to_terminal, utf8, true, true, out);
    }
}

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
    std::string utf8;
    c.game_pending = waiting.substr(cp932_to_utf8(c, waiting, at_end, utf8));
    show_front_end_text(c, utf8, shown);
}

void send_typed_bytes(converters& c, std::string_view bytes, bool at_end, std::string& sent,
                      std::string& notices) {
    // Whatever the terminal's set, only the first step of the way can leave a character
    // waiting: a character of another set comes out of its converter as whole UTF-8.
    std::string typed = std::move(c.typed_pending) + std::string(bytes);
    c.typed_pending.clear();
    if (c.terminal_to_utf8 != none) {
        std::string utf8;
        c.typed_pending = typed.substr(convert_or_question_mark(c.terminal_to_utf8, typed,
                                                                false, at_end, utf8));
        typed = std::move(utf8);
    }
    std::string notes;
    c.typed_pending += typed.substr(utf8_to_cp932(c, typed, at_end, sent, notes));
    show_front_end_text(c, notes, notices);
}
