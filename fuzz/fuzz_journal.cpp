// A journal of any bytes: read as the front end and the game read one, then, when it reads,
// played again as a replay plays it, which asks nothing of the file system or the clock.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/string_console.h"
#include "game/entry.h"
#include "journal/game_journal.h"
#include "journal/journal_format.h"

namespace {

// The game's input as the program's main reads it: byte by byte through the journal.
class journal_input : public console_input {
protected:
    int read_byte() override { return journal_input_byte([] { return -1; }, [] { return true; }); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    journal_contents journal;
    std::string problem;
    journal_is_finished(text);
    if (!read_journal(text, journal, problem)) return 0;
    start_replaying(std::move(journal));
    journal_input in;
    string_output out;
    try {
        play_marutebo(in, out, [] { return journal_clock([] { return std::int64_t{0}; }); });
        finish_journal();
    } catch (const journal_differs&) {
    } catch (const journal_played_out&) {
    }
    return 0;
}
