// The memory floor: the smallest C++ program that talks through iostreams as the game does,
// reading its input and writing a flushed line for each line read.
#include <iostream>
#include <string>

int main() {
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) std::cout << line << '\n' << std::flush;
}
