#include "text/replay_pace.h"

#include <algorithm>

void take_replay_key(replay_pace& pace, char key) {
    if (key == ' ') pace.paused = !pace.paused;
    if (key == '+') pace.step_ms = std::max(fastest_replay_step_ms, pace.step_ms / 2);
    if (key == '-') pace.step_ms = std::min(slowest_replay_step_ms, pace.step_ms * 2);
    if (key == '\r' || key == '\n') pace.at_once = true;
    if (key == 'q') pace.stopped = true;
}

std::size_t next_replay_piece(std::string_view rest, const replay_pace& pace) {
    const std::size_t line_end = rest.find('\n');
    if (pace.at_once || line_end == std::string_view::npos) return rest.size();
    return line_end + 1;
}
