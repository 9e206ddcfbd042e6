// The console dialogue: whole lines out, each flushed at once; numbers, words and single
// characters in, all taken byte by byte from the one input stream.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "foundation/cp932.h"

struct console {
    std::istream& in;
    std::ostream& out;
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
    // Straight to the stream's buffer: nothing here needs the stream's formatting state.
    const auto size = static_cast<std::streamsize>(io.line.size());
    if (io.out.rdbuf()->sputn(io.line.data(), size) != size || io.out.rdbuf()->pubsync() != 0) {
        throw output_failed{};
    }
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
