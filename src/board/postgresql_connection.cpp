// The board's database in PostgreSQL, through libpq: every parameter sent apart from the
// statement, as text, the server taking each one's type from where it stands.
#include <libpq-fe.h>

#include "board/sql_connection.h"

namespace {

class postgresql_connection : public sql_connection {
public:
    explicit postgresql_connection(PGconn* connection) : connection_(connection) {}
    ~postgresql_connection() override { PQfinish(connection_); }

    bool run(std::string_view statement, const std::vector<sql_value>& parameters, sql_rows& rows,
             std::string& problem) override {
        rows.clear();
        std::vector<std::string> texts;
        for (const sql_value& value : parameters) {
            const auto* number = std::get_if<std::int64_t>(&value);
            texts.push_back(number ? std::to_string(*number) : std::get<std::string>(value));
        }
        std::vector<const char*> values;
        for (const std::string& text : texts) values.push_back(text.c_str());
        // A connection the server dropped (a restart) is made again once before the statement.
        if (PQstatus(connection_) != CONNECTION_OK) PQreset(connection_);
        PGresult* result = PQexecParams(connection_, std::string(statement).c_str(), static_cast<int>(values.size()),
                                        nullptr, values.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        const bool done = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!done) {
            problem = PQresultErrorMessage(result);
            if (problem.empty()) problem = PQerrorMessage(connection_);
            while (!problem.empty() && problem.back() == '\n') problem.pop_back();
        }
        for (int row = 0; done && row < PQntuples(result); ++row) {
            std::vector<std::string>& fields = rows.emplace_back();
            for (int column = 0; column < PQnfields(result); ++column) {
                fields.emplace_back(PQgetvalue(result, row, column),
                                    static_cast<std::size_t>(PQgetlength(result, row, column)));
            }
        }
        PQclear(result);
        return done;
    }

    std::string kind() const override { return "postgresql"; }
    std::string begin_writing() const override { return "BEGIN"; }
    // Two boards starting at once on one database: the second waits, then finds the schema made.
    std::string schema_lock() const override { return "SELECT pg_advisory_xact_lock(8040)"; }

private:
    PGconn* connection_;
};

}  // namespace

std::unique_ptr<sql_connection> open_postgresql(const std::string& uri, std::string& problem) {
    PGconn* connection = PQconnectdb(uri.c_str());
    if (connection == nullptr || PQstatus(connection) != CONNECTION_OK) {
        problem = connection == nullptr ? "out of memory" : PQerrorMessage(connection);
        while (!problem.empty() && problem.back() == '\n') problem.pop_back();
        PQfinish(connection);
        return nullptr;
    }
    // The server's notices ("relation ... already exists, skipping") are no news to the
    // operator: libpq would print each on standard error.
    PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
    return std::make_unique<postgresql_connection>(connection);
}
