// A game played from a script in this thread with its journal recorded, as the game's program
// records one: for the tests of what stands on journals, without a program run for each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/console.h"
#include "game/entry.h"
#include "journal/game_journal.h"

namespace recorded_game_detail {

// The live side of the recording: the script's bytes, then the end of the input.
inline thread_local std::string_view script;
inline thread_local std::size_t script_taken = 0;

inline int script_byte() {
    return script_taken < script.size() ? static_cast<unsigned char>(script[script_taken++]) : end_of_input;
}
inline bool never_waiting() { return false; }
inline std::size_t nowhere(const char*, std::size_t size) { return size; }

class script_input : public console_input {
protected:
    int read_byte() override { return journal_input_byte(script_byte, never_waiting); }
};

class journal_output_only : public console_output {
public:
    explicit journal_output_only(std::size_t (*write)(const char*, std::size_t)) : write_(write) {}
    bool write_bytes(std::string_view bytes) override {
        return journal_output(bytes.data(), bytes.size(), write_) == bytes.size();
    }

private:
    std::size_t (*write_)(const char*, std::size_t);
};

}  // namespace recorded_game_detail

// The journal of the game the script plays, its dialogue handed to write as the game writes
// it: of the day that begins at daily_first_second, or an ordinary game whose clock reads
// clock_seconds. The end of the script finishes the game.
inline std::string recorded_journal_with_output(std::string_view script, std::size_t (*write)(const char*, std::size_t),
                                                std::optional<std::int64_t> daily_first_second = std::nullopt,
                                                std::int64_t clock_seconds = 1798962092) {
    namespace detail = recorded_game_detail;
    detail::script = script;
    detail::script_taken = 0;
    std::string journal;
    start_recording({[&journal](std::string_view records) { journal += records; }, false, true}, "test",
                    daily_first_second);
    detail::script_input input;
    detail::journal_output_only output(write);
    play_marutebo(input, output, [clock_seconds] { return journal_clock([clock_seconds] { return clock_seconds; }); });
    finish_journal();
    return journal;
}

// The same, its dialogue seen by nobody.
inline std::string recorded_journal(std::string_view script, std::optional<std::int64_t> daily_first_second,
                                    std::int64_t clock_seconds = 1798962092) {
    return recorded_journal_with_output(script, recorded_game_detail::nowhere, daily_first_second, clock_seconds);
}
