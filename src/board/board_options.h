// The board's command line.
#pragma once

#include <string>
#include <vector>

struct board_options {
    std::string host = "127.0.0.1";
    int port = 8040;              // 0: a free port
    std::string database;         // a URL; empty: the default SQLite file
    std::vector<std::string> allowed_origins;
    int submissions_per_minute = 30;  // from one player; ten times as many from one address
};

// False, with what is wrong, for an argument that is none of the board's.
bool read_board_options(int argc, char** argv, board_options& options, std::string& problem);

// sqlite:board.sqlite in the folder systemd gives ($STATE_DIRECTORY), else in
// $XDG_STATE_HOME/marutebo/ (~/.local/state/marutebo/), the folder made where missing.
bool default_database(std::string& url, std::string& problem);

inline constexpr const char board_usage[] =
    "usage: marutebo-board [--listen HOST:PORT] [--database URL] [--allow-origin ORIGIN]...\n"
    "                      [--submissions-per-minute N]\n";
