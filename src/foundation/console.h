// The console dialogue: whole lines out, each flushed at once; numbers, words and single
// characters in, all taken byte by byte from the one input stream.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/cp932.h"

// What a read gives once the input has ended.
inline constexpr int end_of_input = -1;

// The one input stream: its bytes in order, each seen before it is taken, and its failed
// state. The host gives the bytes; nothing here buffers more than the one byte looked at.
// (Not a std::istream: the standard streams bring the whole locale machinery with them,
// which was most of the page's download of the game.)
class console_input {
public:
    virtual ~console_input() = default;

    // The next byte (0 to 255), left to be taken, or end_of_input. An ended input is asked
    // again at the next look, as a terminal may give more after an end of file.
    int peek_byte() {
        if (looked_at_ == end_of_input) looked_at_ = read_byte();
        return looked_at_;
    }
    // Takes the next byte and gives it, or end_of_input.
    int take_byte() {
        const int byte = peek_byte();
        looked_at_ = end_of_input;
        return byte;
    }

    bool failed = false;  // set by a read that fails; every read then fails at once

protected:
    // The host's next byte (0 to 255), taken, or end_of_input.
    virtual int read_byte() = 0;
    // Whether a byte the host gave is held, looked at but not yet taken.
    bool holds_a_byte() const { return looked_at_ != end_of_input; }

private:
    int looked_at_ = end_of_input;
};

// Where the game's lines go: each handed over whole.
class console_output {
public:
    virtual ~console_output() = default;
    // Writes all the bytes, or gives false when they could not all be written.
    virtual bool write_bytes(std::string_view bytes) = 0;
};

struct console {
    console_input& in;
    console_output& out;
    std::string line{};  // the line being put together, kept to reuse its storage
};

// Thrown by a read that needs a byte once the input has ended (or can no longer be read).
// The program then stops quietly; only the entry catches it.
struct input_ended {};

// Thrown by the first line that cannot be written whole: nobody sees the game any more, so it
// stops at once and reports failure. Only the entry catches it.
struct output_failed {};

inline void append_piece(std::string& line, std::string_view text) { line += text; }

// A literal's length is known when compiling: no need to count its bytes on every line.
template <std::size_t size>
void append_piece(std::string& line, const char (&literal)[size]) {
    line.append(literal, size - 1);
}

// Plain decimal: a minus sign when negative, no grouping, no padding.
inline void append_piece(std::string& line, std::int64_t number) {
    char digits[24];
    line.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// Writes the pieces one after the other, then the line break, then flushes, so every line is
// on the screen before the game waits for the player. The line is put together first and
// handed over whole: one write per line, however many pieces it has.
template <typename... Pieces>
void write_line(console& io, const Pieces&... pieces) {
    io.line.clear();
    (append_piece(io.line, pieces), ...);
    io.line += '\n';
    if (!io.out.write_bytes(io.line)) throw output_failed{};
}

// One integer, plain decimal, 32 bits. On failure the stream is left failed and the target
// unchanged; a stream already failed fails at once.
bool read_number(console& io, int& target);

// Reads an integer, recovering from anything that is not one: the rest of the line is
// discarded and the complaint and the retry lines are written before reading again.
int ask_number(console& io, std::initializer_list<const char*> retry_lines);

// One white-space-delimited word; it replaces the target's content. At most `longest` bytes
// of it are kept and the rest is read and thrown away, so memory stays small whatever
// arrives. Gives false when the word was cut.
bool read_word(console& io, std::string& word, std::size_t longest);

// Writes the prompt, then takes one non-blank byte and ignores it.
void wait_for_key(console& io, const char* prompt);
