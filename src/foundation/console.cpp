// Reading from the player. Each read takes only the bytes it needs, so several answers may
// stand on one line and a read that finds its answer waiting does not wait.
#include "foundation/console.h"

#include "foundation/field_arithmetic.h"
#include "text/game_text.h"

#include <cstdint>
#include <string>

namespace {

bool is_white_space(int byte) {
    return byte >= 0 && byte <= 0xFF && ends_a_word(static_cast<unsigned char>(byte));
}

bool is_digit(int byte) { return byte >= '0' && byte <= '9'; }

// Skips blanks and line breaks and gives the next byte without taking it. A read that
// needs a byte and finds the input ended stops the program: every read would fail from here
// on, and a recovery loop would otherwise repeat its lines forever.
int skip_white_space(console_input& input) {
    int byte = input.peek_byte();
    while (is_white_space(byte)) {
        input.take_byte();
        byte = input.peek_byte();
    }
    if (byte == end_of_input) throw input_ended{};
    return byte;
}

void discard_rest_of_line(console_input& input) {
    int byte = input.take_byte();
    while (byte != end_of_input && byte != '\n') byte = input.take_byte();
}

// Takes the byte looked at and looks at the one after it.
int take_and_look_on(console_input& input) {
    input.take_byte();
    return input.peek_byte();
}

}  // namespace

bool read_number(console& io, int& target) {
    if (io.in.failed) return false;
    int byte = skip_white_space(io.in);
    const bool negative = byte == '-';
    if (byte == '+' || byte == '-') byte = take_and_look_on(io.in);

    // Every digit is taken, even past the range, so a too-long number fails as a whole.
    std::int64_t magnitude = 0;
    bool any_digit = false;
    for (; is_digit(byte); byte = take_and_look_on(io.in)) {
        any_digit = true;
        if (magnitude <= -field_min) magnitude = magnitude * 10 + (byte - '0');
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (!any_digit || !fits_in_field(value)) {
        io.in.failed = true;
        return false;
    }
    target = static_cast<int>(value);
    return true;
}

int ask_number(console& io, std::initializer_list<const char*> retry_lines) {
    int value = 0;
    while (!read_number(io, value)) {
        io.in.failed = false;
        discard_rest_of_line(io.in);
        write_line(io, "正しい入力では、ありません!!"_cp932);
        for (const char* line : retry_lines) write_line(io, line);
    }
    return value;
}

bool read_word(console& io, std::string& word, std::size_t longest) {
    if (io.in.failed) {
        word.clear();
        return true;
    }
    int byte = skip_white_space(io.in);
    word.clear();
    bool whole = true;
    for (; byte != end_of_input && !is_white_space(byte); byte = take_and_look_on(io.in)) {
        if (word.size() < longest) {
            word.push_back(static_cast<char>(byte));
        } else {
            whole = false;
        }
    }
    return whole;
}

void wait_for_key(console& io, const char* prompt) {
    write_line(io, prompt);
    if (io.in.failed) return;
    skip_white_space(io.in);
    io.in.take_byte();
}
