#pragma once
// A connection to the company's PostgreSQL server, as libpq makes it: the
// tool's connection string (or service name) when it has one, else libpq's
// environment (PGHOST, PGPORT, PGDATABASE, PGUSER, PGSERVICE, PGSSLMODE,
// ~/.pgpass) as psql takes it. A password is never kept by the tool: it
// comes from ~/.pgpass, or is asked and used for this connection only.
// Each failure is told in Russian words a technician can pass on to the
// company's administrator.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace zor::company {

// A query's result; null when it failed.
struct ResultFree {
    void operator()(pg_result* r) const;
};
using Result = std::unique_ptr<pg_result, ResultFree>;

class Server {
public:
    // Asked for the password of a role when the server wants one that
    // ~/.pgpass does not give; none: the technician declined.
    using AskPassword = std::function<std::optional<std::string>(const std::string& role)>;

    // Connects; on failure Reason() says why and Connected() is false.
    explicit Server(const std::string& conninfo, const AskPassword& ask = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool Connected() const;
    // Why the last thing failed, in Russian; empty after a success.
    const std::string& Reason() const { return reason_; }
    // When the last failure was the server refusing the rows by a rule of
    // the journal's schema (SQLSTATE ZR001, sql/company/002.sql), the
    // rule's words (its message and hint); empty for any other failure
    // (the connection, the rights, another constraint).
    const std::string& Refusal() const { return refusal_; }
    // The role this connection acts as, and where it is (host:port/db).
    std::string Role() const;
    std::string Where() const;

    // Runs a statement with text parameters; true when it did what it
    // should (a command, or rows). A failure is noted in Reason().
    bool Run(const std::string& sql, const std::vector<std::optional<std::string>>& params = {});
    // The same, keeping the rows.
    Result Query(const std::string& sql, const std::vector<std::optional<std::string>>& params = {});
    // A statement of several commands without parameters (a schema file).
    bool Script(const std::string& sql);

private:
    Result Exec(const std::string& sql, const std::vector<std::optional<std::string>>& params);
    void NoteConnectFailure();
    bool NoteResult(const pg_result* r);

    pg_conn* conn_ = nullptr;
    std::string reason_;
    std::string refusal_;
};

// The text of one field of a row of a result.
std::string Text(const Result& r, int row, int col);
int Rows(const Result& r);

} // namespace zor::company
