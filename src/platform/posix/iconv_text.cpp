/*
 * Runs iconv through a 4096-byte buffer and steps over input it rejects, so that one bad character
 * does not end the conversion. convert_whole opens a converter for a single text, runs that loop
 * to the end, then flushes the shift state.
 */
#include "platform/posix/iconv_text.h"

#include <cerrno>

#include "text/utf8.h"

std::size_t convert_or_question_mark(iconv_t converter, std::string_view bytes, bool from_utf8,
                                     bool at_end, std::string& out, std::size_t* missing) {
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char buffer[4096];
    while (in_left > 0) {
        char* to = buffer;
        std::size_t to_left = sizeof buffer;
        const std::size_t result = iconv(converter, &in, &in_left, &to, &to_left);
        out.append(buffer, to);
        // E2BIG only means that buffer is full: in and in_left have already moved past what was
        // converted, so the next turn goes on from there.
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        if (errno == EINVAL && !at_end) break;
        out += '?';
        if (missing != nullptr) ++*missing;
        const std::size_t length =
            from_utf8 ? decode_utf8(std::string_view(in, in_left)).length : 1;
        // At least one byte is skipped, since a length of 0 would keep the loop on the same byte
        // for ever.
        const std::size_t skipped = length > 0 ? length : 1;
        in += skipped;
        in_left -= skipped;
    }
    return bytes.size() - in_left;
}

bool convert_whole(const std::string& to, const std::string& from, std::string_view text,
                   std::string& converted) {
    converted.clear();
    if (to == from) {
        converted = text;
        return true;
    }
    const iconv_t converter = iconv_open(to.c_str(), from.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    std::size_t missing = 0;
    convert_or_question_mark(converter, text, from == "UTF-8", true, converted, &missing);
    char block[64];  // a set with shift states ends in its initial state
    char* out = block;
    std::size_t out_left = sizeof block;
    if (iconv(converter, nullptr, nullptr, &out, &out_left) != static_cast<std::size_t>(-1)) {
        converted.append(block, out);
    }
    iconv_close(converter);
    return missing == 0;
}
