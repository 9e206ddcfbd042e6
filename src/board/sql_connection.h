// One connection to the board's database, SQLite's or PostgreSQL's, spoken to in the SQL the
// two share: statements with their parameters apart ($1, $2, ...), never spliced into the text,
// and every field of a result read back as text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using sql_value = std::variant<std::int64_t, std::string>;
using sql_rows = std::vector<std::vector<std::string>>;  // a NULL reads as ""

class sql_connection {
public:
    virtual ~sql_connection() = default;
    // Runs one statement; false, with the database's words in problem, when it fails.
    virtual bool run(std::string_view statement, const std::vector<sql_value>& parameters, sql_rows& rows,
                     std::string& problem) = 0;
    // "sqlite" or "postgresql".
    virtual std::string kind() const = 0;
    // The statement that begins a transaction that will write.
    virtual std::string begin_writing() const = 0;
    // A statement that holds every other board off the schema until this transaction ends,
    // or "" where the transaction's own lock does it.
    virtual std::string schema_lock() const = 0;
};

// Opens the SQLite file at path (made when missing), or the PostgreSQL database a libpq
// connection URI names; null, with why in problem, when it cannot be opened.
std::unique_ptr<sql_connection> open_sqlite(const std::string& path, std::string& problem);
std::unique_ptr<sql_connection> open_postgresql(const std::string& uri, std::string& problem);
