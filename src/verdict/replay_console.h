// The console of a journal's game played again in this thread: every input byte from the
// record (no live byte is ever asked for), the output handed to write as the journal passes it
// on (a check's never is).
#pragma once

#include <cstddef>
#include <string_view>

#include "foundation/console.h"
#include "journal/game_journal.h"

namespace replay_console_detail {

inline int no_live_byte() { return end_of_input; }
inline bool never_waiting() { return false; }

}  // namespace replay_console_detail

class recorded_input : public console_input {
protected:
    int read_byte() override {
        return journal_input_byte(replay_console_detail::no_live_byte, replay_console_detail::never_waiting);
    }
};

class replayed_output : public console_output {
public:
    explicit replayed_output(std::size_t (*write)(const char*, std::size_t)) : write_(write) {}
    bool write_bytes(std::string_view bytes) override {
        return journal_output(bytes.data(), bytes.size(), write_) == bytes.size();
    }

private:
    std::size_t (*write_)(const char*, std::size_t);
};
