/*
 * Stores games and each player's best of a day through a fixed set of database connections shared
 * by the worker threads. open_board_store opens the connections and has migrate bring the schema
 * up to date on the first one before the store is handed out. After that, each query method takes
 * a connection for its whole run through borrowed, waiting while none is idle, and gives it back
 * on return. Writes go through one transaction that fills both tables or neither; reads are single
 * statements. Failures come back as a result and a text in problem.
 */
#include "board/board_store.h"

#include <condition_variable>
#include <mutex>

#include "board/sql_connection.h"
#include "journal/journal_format.h"

// The schema, one migration after another: a board applies those its database lacks, in one
// transaction, and never changes one that has been applied. The statements are the SQL that
// SQLite and PostgreSQL both take.
namespace {

// An entry's index plus one is its version, so a new migration goes at the end: inserting one
// earlier would shift the versions that databases have already recorded.
const std::vector<std::vector<std::string>> migrations = {
    {
        "CREATE TABLE games ("
        " id TEXT PRIMARY KEY, player TEXT NOT NULL, day TEXT NOT NULL, score BIGINT NOT NULL,"
        " months BIGINT NOT NULL, ending TEXT NOT NULL, name TEXT NOT NULL, submitted BIGINT NOT NULL,"
        " journal TEXT NOT NULL)",
        // A player's best game of a day, ranked as the hall of fame ranks games: a bankrupt
        // game below every other, then the higher score, the longer game, the earlier sent.
        "CREATE TABLE bests ("
        " day TEXT NOT NULL, player TEXT NOT NULL, bankrupt INTEGER NOT NULL, score BIGINT NOT NULL,"
        " months BIGINT NOT NULL, submitted BIGINT NOT NULL, game TEXT NOT NULL REFERENCES games (id),"
        " PRIMARY KEY (day, player))",
        "CREATE INDEX bests_by_rank ON bests (day, bankrupt, score DESC, months DESC, submitted, game)",
    },
};

}  // namespace

// A connection is either in idle or held by one borrowed object. The mutex guards idle; kind is
// written while the store opens and only read afterwards, so it is read without the lock.
struct board_store::pool {
    std::mutex mutex;
    std::condition_variable returned;
    std::vector<std::unique_ptr<sql_connection>> idle;
    std::string kind;
};

namespace {

// One connection of the pool, taken for as long as it lives.
class borrowed {
public:
    // Blocks until a connection is idle. A thread that already holds one must not borrow again:
    // with SQLite's single connection it would wait for itself forever.
    explicit borrowed(board_store::pool& pool) : pool_(pool) {
        std::unique_lock lock(pool_.mutex);
        // The condition is tested under the lock before sleeping and after each wake, so a
        // connection returned earlier is not missed and a spurious wake cannot reach back() on an
        // empty vector.
        pool_.returned.wait(lock, [this] { return !pool_.idle.empty(); });
        connection_ = std::move(pool_.idle.back());
        pool_.idle.pop_back();
    }
    ~borrowed() {
        {
            std::lock_guard lock(pool_.mutex);
            pool_.idle.push_back(std::move(connection_));
        }
        // Notified after the lock is released, so the woken thread need not wait for this one to
        // let go of the mutex.
        pool_.returned.notify_one();
    }
    // Declaring these also rules out moves, after which the destructor would put a null connection
    // into idle.
    borrowed(const borrowed&) = delete;
    borrowed& operator=(const borrowed&) = delete;
    sql_connection& operator*() { return *connection_; }

private:
    board_store::pool& pool_;
    std::unique_ptr<sql_connection> connection_;
};

bool run(sql_connection& connection, const std::string& statement, const std::vector<sql_value>& parameters,
         sql_rows& rows, std::string& problem) {
    return connection.run(statement, parameters, rows, problem);
}

// For statements whose rows don't matter: the rows go to a local, so those the caller holds from
// an earlier query stay as they were.
bool run(sql_connection& connection, const std::string& statement, std::string& problem) {
    sql_rows rows;
    return connection.run(statement, {}, rows, problem);
}

// Ends a transaction that failed, keeping the first failure's words.
bool roll_back(sql_connection& connection) {
    std::string ignored;
    run(connection, "ROLLBACK", ignored);
    // Always false, so that a caller can return it directly as its own failure.
    return false;
}

// Runs every step in one transaction, so a failure part way leaves neither tables nor a version
// behind. With one migration known, a new database reads version 0, runs migrations[0] and records
// 1; a database at 1 skips the loop and commits; one at 2 is refused, since its tables may not fit
// these queries.
bool migrate(sql_connection& connection, std::string& problem) {
    sql_rows rows;
    if (!run(connection, connection.begin_writing(), problem)) return false;
    const std::string lock = connection.schema_lock();
    if ((!lock.empty() && !run(connection, lock, {}, rows, problem)) ||
        !run(connection, "CREATE TABLE IF NOT EXISTS board_schema (version BIGINT NOT NULL)", problem) ||
        !run(connection, "SELECT COALESCE(MAX(version), 0) FROM board_schema", {}, rows, problem)) {
        return roll_back(connection);
    }
    const std::size_t applied = std::stoul(rows.at(0).at(0));
    if (applied > migrations.size()) {
        problem = "the database's schema (version " + std::to_string(applied) +
                  ") is newer than this board knows (" + std::to_string(migrations.size()) + ")";
        return roll_back(connection);
    }
    for (std::size_t version = applied + 1; version <= migrations.size(); ++version) {
        for (const std::string& statement : migrations[version - 1]) {
            if (!run(connection, statement, problem)) return roll_back(connection);
        }
        if (!run(connection, "INSERT INTO board_schema (version) VALUES ($1)",
                 {static_cast<std::int64_t>(version)}, rows, problem)) {
            return roll_back(connection);
        }
    }
    return run(connection, "COMMIT", problem) || roll_back(connection);
}

std::int64_t number_of(const std::string& field) { return field.empty() ? 0 : std::stoll(field); }

// Reads columns by position, so every SELECT passed here must list them in the order of
// game_fields, as day_board does with its g. prefixes.
board_game game_of(const std::vector<std::string>& row) {
    return {row.at(0), row.at(1), row.at(2), number_of(row.at(3)), number_of(row.at(4)), row.at(5), row.at(6),
            number_of(row.at(7))};
}

const std::string game_fields = "id, player, day, score, months, ending, name, submitted";

}  // namespace

// Defined here, where pool is a complete type: the unique_ptr to it could not be destroyed from
// the header's forward declaration.
board_store::~board_store() = default;

std::string board_store::kind() const { return connections->kind; }

keep_result board_store::keep_game(const board_game& game, const std::string& journal, board_game& kept,
                                   std::size_t& place, std::string& problem) {
    borrowed connection(*connections);
    sql_connection& database = *connection;
    sql_rows rows;
    // Compared first in the ranking, so 1 puts a bankrupt game with 900 points below a game of 100
    // that ended otherwise.
    const std::int64_t bankrupt = game.ending == ending_name(game_ending::over) ? 1 : 0;
    if (!run(database, database.begin_writing(), problem) ||
        !run(database,
             "INSERT INTO games (" + game_fields + ", journal) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)"
             " ON CONFLICT (id) DO NOTHING RETURNING id",
             {game.id, game.player, game.day, game.score, game.months, game.ending, game.name, game.submitted,
              journal},
             rows, problem)) {
        roll_back(database);
        return keep_result::failed;
    }
    // RETURNING gives a row only when the insert took place; an id already stored gives none.
    const bool new_game = !rows.empty();
    // Read back rather than copied from game, so a game sent twice keeps the name and submission
    // time of its first arrival.
    if (!run(database, "SELECT " + game_fields + " FROM games WHERE id = $1", {game.id}, rows, problem) ||
        rows.empty()) {
        roll_back(database);
        return keep_result::failed;
    }
    kept = game_of(rows.at(0));
    // The same journal sent by a second player changes nothing. kept then holds the first player's
    // game, and place is not set.
    if (kept.player != game.player) {
        roll_back(database);
        return keep_result::another_players;
    }
    // Rows compare left to right and the smaller ranks higher, so score and months are negated:
    // 900 beats 700 because -900 < -700. A game sent again equals its own row, is not smaller, and
    // leaves it alone. The count applies the same order to other players' bests.
    if (!run(database,
             "INSERT INTO bests (day, player, bankrupt, score, months, submitted, game)"
             " VALUES ($1, $2, $3, $4, $5, $6, $7)"
             " ON CONFLICT (day, player) DO UPDATE SET bankrupt = excluded.bankrupt, score = excluded.score,"
             " months = excluded.months, submitted = excluded.submitted, game = excluded.game"
             " WHERE (excluded.bankrupt, -excluded.score, -excluded.months, excluded.submitted, excluded.game)"
             " < (bests.bankrupt, -bests.score, -bests.months, bests.submitted, bests.game)",
             {kept.day, kept.player, bankrupt, kept.score, kept.months, kept.submitted, kept.id}, rows, problem) ||
        !run(database,
             "SELECT COUNT(*) FROM bests WHERE day = $1 AND player <> $2"
             " AND (bankrupt, -score, -months, submitted, game) < ($3, $4, $5, $6, $7)",
             {kept.day, kept.player, bankrupt, -kept.score, -kept.months, kept.submitted, kept.id}, rows,
             problem) ||
        !run(database, "COMMIT", problem)) {
        roll_back(database);
        return keep_result::failed;
    }
    // The rows are still the count's, as COMMIT ran through the overload that keeps its own. A
    // game of 500 points and 12 months, against others' 700, 500 in 10 months and 300, none
    // bankrupt, has one above it and takes place 2.
    place = static_cast<std::size_t>(number_of(rows.at(0).at(0))) + 1;
    return new_game ? keep_result::kept : keep_result::kept_already;
}

// games is emptied first, so a failure leaves it empty. The order must stay the one keep_game
// compares by, or a place it reports would disagree with the list.
bool board_store::day_board(const std::string& day, std::size_t count, std::vector<board_game>& games,
                            std::string& problem) {
    borrowed connection(*connections);
    sql_rows rows;
    games.clear();
    if (!run(*connection,
             "SELECT g.id, g.player, g.day, g.score, g.months, g.ending, g.name, g.submitted"
             " FROM bests b JOIN games g ON g.id = b.game WHERE b.day = $1"
             " ORDER BY b.bankrupt, b.score DESC, b.months DESC, b.submitted, b.game LIMIT $2",
             {day, static_cast<std::int64_t>(count)}, rows, problem)) {
        return false;
    }
    for (const std::vector<std::string>& row : rows) games.push_back(game_of(row));
    return true;
}

bool board_store::journal_of(const std::string& id, std::string& journal, std::string& problem) {
    borrowed connection(*connections);
    sql_rows rows;
    // Cleared so that an empty problem after false means an unknown id, whatever the caller's
    // string held before.
    problem.clear();
    if (!run(*connection, "SELECT journal FROM games WHERE id = $1", {id}, rows, problem) || rows.empty()) {
        return false;
    }
    journal = rows.at(0).at(0);
    return true;
}

std::string player_tag(const std::string& player) { return player.substr(0, 8); }

// With PostgreSQL, threads must be at least 1, or the pool stays empty and every borrower waits
// forever.
std::unique_ptr<board_store> open_board_store(const std::string& url, std::size_t threads, std::string& problem) {
    auto store = std::make_unique<board_store>();
    store->connections = std::make_unique<board_store::pool>();
    const bool sqlite = url.starts_with("sqlite:");
    const bool postgresql = url.starts_with("postgresql://") || url.starts_with("postgres://");
    if (!sqlite && !postgresql) {
        problem = "the database is named sqlite:PATH or postgresql://...";
        return nullptr;
    }
    // SQLite writes one transaction at a time: one connection serves them in turn without
    // the waits of a busy file; PostgreSQL takes a connection for each thread.
    const std::size_t count = sqlite ? 1 : threads;
    for (std::size_t i = 0; i < count; ++i) {
        // Drops the seven characters of the prefix: sqlite:board.db opens board.db. PostgreSQL
        // gets the whole URI.
        std::unique_ptr<sql_connection> connection =
            sqlite ? open_sqlite(url.substr(7), problem) : open_postgresql(url, problem);
        if (!connection) return nullptr;
        // Only the first connection migrates, and it has committed before the next one is opened.
        if (i == 0 && !migrate(*connection, problem)) return nullptr;
        store->connections->kind = connection->kind();
        store->connections->idle.push_back(std::move(connection));
    }
    return store;
}
