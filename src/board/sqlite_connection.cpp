// The board's database in one SQLite file, written ahead (WAL) so that readers never wait for
// a writer.
#include <sqlite3.h>

#include "board/sql_connection.h"

namespace {

class sqlite_connection : public sql_connection {
public:
    explicit sqlite_connection(sqlite3* database) : database_(database) {}
    ~sqlite_connection() override { sqlite3_close(database_); }

    bool run(std::string_view statement, const std::vector<sql_value>& parameters, sql_rows& rows,
             std::string& problem) override {
        rows.clear();
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(database_, statement.data(), static_cast<int>(statement.size()), &prepared,
                               nullptr) != SQLITE_OK) {
            problem = sqlite3_errmsg(database_);
            return false;
        }
        bool bound = true;
        for (std::size_t i = 0; i < parameters.size() && bound; ++i) {
            std::string name = "$";  // ("$" + to_string draws a false -Wrestrict from GCC 12 at -O3)
            name += std::to_string(i + 1);
            const int at = sqlite3_bind_parameter_index(prepared, name.c_str());
            if (at == 0) continue;  // a parameter the statement does not use
            if (const auto* number = std::get_if<std::int64_t>(&parameters[i])) {
                bound = sqlite3_bind_int64(prepared, at, *number) == SQLITE_OK;
            } else {
                const std::string& text = std::get<std::string>(parameters[i]);
                bound = sqlite3_bind_text(prepared, at, text.data(), static_cast<int>(text.size()),
                                          SQLITE_TRANSIENT) == SQLITE_OK;
            }
        }
        int step = bound ? SQLITE_ROW : SQLITE_ERROR;
        while (bound && (step = sqlite3_step(prepared)) == SQLITE_ROW) {
            std::vector<std::string>& row = rows.emplace_back();
            for (int column = 0; column < sqlite3_column_count(prepared); ++column) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(prepared, column));
                row.emplace_back(text == nullptr ? "" : std::string(text, static_cast<std::size_t>(
                                                                                  sqlite3_column_bytes(prepared, column))));
            }
        }
        const bool done = step == SQLITE_DONE;
        if (!done) problem = sqlite3_errmsg(database_);
        sqlite3_finalize(prepared);
        return done;
    }

    std::string kind() const override { return "sqlite"; }
    // The write lock taken at the start, so that two writers never meet halfway and fail.
    std::string begin_writing() const override { return "BEGIN IMMEDIATE"; }
    std::string schema_lock() const override { return ""; }  // BEGIN IMMEDIATE took it

private:
    sqlite3* database_;
};

}  // namespace

std::unique_ptr<sql_connection> open_sqlite(const std::string& path, std::string& problem) {
    sqlite3* database = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &database, flags, nullptr) != SQLITE_OK) {
        problem = database == nullptr ? "out of memory" : sqlite3_errmsg(database);
        sqlite3_close(database);
        return nullptr;
    }
    auto connection = std::make_unique<sqlite_connection>(database);
    // Another program on the same file (a backup, a second board) is waited for, not failed.
    sqlite3_busy_timeout(database, 5000);
    sql_rows rows;
    if (!connection->run("PRAGMA journal_mode=WAL", {}, rows, problem) ||
        !connection->run("PRAGMA foreign_keys=ON", {}, rows, problem)) {
        return nullptr;
    }
    return connection;
}
