// The board's games, kept in its database: every game taken once, under an id of its journal,
// and each player's best game of each day, which is what a day's board lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One game on the board, as its replay found it.
struct board_game {
    std::string id;             // of its journal's bytes
    std::string player;         // the SHA-256 of its player's token, hexadecimal
    std::string day;            // YYYY-MM-DD
    std::int64_t score = 0;
    std::int64_t months = 0;    // settlements
    std::string ending;         // quit, over, input
    std::string name;           // the store's name, UTF-8
    std::int64_t submitted = 0; // milliseconds since 1970, when it was first taken
};

// A player's short public tag: enough to tell two players with one store name apart, and
// nothing to guess the token by.
std::string player_tag(const std::string& player);

enum class keep_result { kept, kept_already, another_players, failed };

// Connections to one database, each used by one thread at a time; the schema brought up to
// date when it opens.
class board_store {
public:
    ~board_store();
    // "sqlite" or "postgresql".
    std::string kind() const;
    // Takes the game in (or finds it taken already), and gives it as kept and its place among
    // that day's best games of every other player.
    keep_result keep_game(const board_game& game, const std::string& journal, board_game& kept,
                          std::size_t& place, std::string& problem);
    // The day's best game of each player, best first, at most count of them.
    bool day_board(const std::string& day, std::size_t count, std::vector<board_game>& games,
                   std::string& problem);
    // A game's journal; false when no game has that id (problem empty) or the database failed.
    bool journal_of(const std::string& id, std::string& journal, std::string& problem);

    struct pool;
    std::unique_ptr<pool> connections;
};

// Opens "sqlite:PATH" or a "postgresql://" (or "postgres://") URI with connections for as many
// threads, and applies the migrations it lacks. Null, with why in problem, when it cannot.
std::unique_ptr<board_store> open_board_store(const std::string& url, std::size_t threads, std::string& problem);
