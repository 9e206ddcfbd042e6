// A submission of any bytes, checked as the board checks one: read, played again, and judged
// as a game of the day, at a fixed "now" (the day of the corpus's daily journal).
#include <cstddef>
#include <cstdint>
#include <string>

#include "board/submission.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string journal(reinterpret_cast<const char*>(data), size);
    board_game game;
    std::string refusal;
    constexpr std::int64_t noon_of_the_corpus_day = 1799064000;  // 2027-01-04 12:00 UTC
    check_submission(journal, noon_of_the_corpus_day, game, refusal);
    return 0;
}
