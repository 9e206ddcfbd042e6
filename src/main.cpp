// Wires the console and the system clock to the game.
#include <ctime>
#include <iostream>

#include "game/entry.h"

int main() {
    // The game writes whole lines and flushes each; without the C stdio sync every line
    // reaches the terminal in one write.
    std::ios::sync_with_stdio(false);
    return play_marutebo(std::cin, std::cout, [] { return std::int64_t{std::time(nullptr)}; });
}
