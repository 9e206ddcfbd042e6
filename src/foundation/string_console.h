// A console over bytes in memory: the input a string, the output appended to a string. For
// playing the game from bytes already at hand (the tests, the fuzz targets).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/console.h"

class string_input : public console_input {
public:
    explicit string_input(std::string bytes) : bytes_(std::move(bytes)) {}
    // How many bytes the reads have taken, and what they left.
    std::size_t taken() const { return given_ - (holds_a_byte() ? 1 : 0); }
    std::string rest() const { return bytes_.substr(taken()); }

protected:
    int read_byte() override {
        if (given_ == bytes_.size()) return end_of_input;
        return static_cast<unsigned char>(bytes_[given_++]);
    }

private:
    std::string bytes_;
    std::size_t given_ = 0;
};

class string_output : public console_output {
public:
    std::string bytes;  // everything written, in order

    bool write_bytes(std::string_view more) override {
        bytes += more;
        return true;
    }
};
