/*
 * Keys change the pace, and the text left to show is cut into pieces by it. The cutting reads only
 * at_once; acting on the step, the pause and the stop is left to the caller.
 */
#include "text/replay_pace.h"

#include <algorithm>

void take_replay_key(replay_pace& pace, char key) {
    if (key == ' ') pace.paused = !pace.paused;
    // From 40 the steps go 20, 10, 5, 2 and stay at 2, so halving never reaches 0, which doubling
    // could not leave.
    if (key == '+') pace.step_ms = std::max(fastest_replay_step_ms, pace.step_ms / 2);
    if (key == '-') pace.step_ms = std::min(slowest_replay_step_ms, pace.step_ms * 2);
    if (key == '\r' || key == '\n') pace.at_once = true;
    if (key == 'q') pace.stopped = true;
}

std::size_t next_replay_piece(std::string_view rest, const replay_pace& pace) {
    if (pace.at_once) {
        // Beyond this, rest is longer than a piece, so rest[cut] below is in range.
        if (rest.size() <= longest_replay_piece) return rest.size();
        const std::size_t last_line_end = rest.substr(0, longest_replay_piece).rfind('\n');
        if (last_line_end != std::string_view::npos) return last_line_end + 1;
        // A line longer than a piece is cut before a character, never inside one (UTF-8).
        std::size_t cut = longest_replay_piece;
        while (cut > 1 && (static_cast<unsigned char>(rest[cut]) & 0xC0) == 0x80) --cut;
        return cut;
    }
    const std::size_t line_end = rest.find('\n');
    return line_end == std::string_view::npos ? rest.size() : line_end + 1;
}
