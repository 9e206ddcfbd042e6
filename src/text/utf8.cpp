/*
 * Turns one character code into its one to four UTF-8 bytes, lead byte first, and appends them to
 * a string.
 */
#include "text/utf8.h"

void append_utf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
        return;
    }
    // U+4E38 takes three bytes: E4, B8, B8.
    const int length = code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    const unsigned char leads[] = {0, 0, 0xC0, 0xE0, 0xF0};
    text += static_cast<char>(leads[length] | (code >> (6 * (length - 1))));
    for (int i = length - 2; i >= 0; --i) {
        text += static_cast<char>(0x80 | ((code >> (6 * i)) & 0x3F));
    }
}
