/*
 * Server wraps one libpq connection. The constructor connects, tries once more with a password it
 * asks for, and turns a failure into Russian words in reason_. Run, Query and Script run
 * statements, and NoteResult records each outcome in reason_ and refusal_, so a caller reads
 * Reason() or Refusal() after a false or null return. Result owns a pg_result freed with PQclear,
 * and Text and Rows read it.
 */
#include "company/Server.h"

#include "runtime/UserFiles.h"

#include <libpq-fe.h>

#include <cstring>
#include <optional>
#include <vector>

namespace zor::company {

namespace {

bool Holds(const char* text, const char* part)
{
    // Null text never holds anything.
    return text && std::strstr(text, part) != nullptr;
}

// The first line of libpq's message, without its "FATAL:  " and the like.
// What the journal's own rules on the server raise (sql/company/002.sql).
constexpr const char* kRuleRefusal = "ZR001";

// For example, "FATAL:  role \"x\" does not exist\nDETAIL: ..." gives role "x" does not exist. A
// prefix is removed only at the very start of the line, and null text gives an empty string.
std::string FirstLine(const char* text)
{
    std::string s = text ? text : "";
    if (const size_t nl = s.find('\n'); nl != std::string::npos)
        s.resize(nl);
    for (const char* level : { "FATAL:  ", "ERROR:  " })
        if (s.rfind(level, 0) == 0)
            s.erase(0, std::strlen(level));
    return s;
}

// The quoted texts of a message, in order.
std::vector<std::string> QuotedTexts(const std::string& text)
{
    std::vector<std::string> out;
    // Quotes are taken in pairs, and a last quote with no partner is dropped. For example, for "a"
    // does not match host name "b" gives {a, b}.
    for (size_t open = text.find('"'); open != std::string::npos;) {
        const size_t close = text.find('"', open + 1);
        if (close == std::string::npos)
            break;
        out.push_back(text.substr(open + 1, close - open - 1));
        open = text.find('"', close + 1);
    }
    return out;
}

// libpq's "server certificate for "a" does not match host name "b"" (or
// "... and N other names ...") in words: the name on the certificate and
// the server as set.
std::optional<std::string> CertificateNames(const char* message)
{
    if (!Holds(message, "does not match host name"))
        return std::nullopt;
    // After "connection to server at "host", port N failed: ".
    const std::string line = FirstLine(message);
    // The search starts at "server certificate for" so that the host quoted earlier, in the
    // "connection to server at" part, is not taken as one of the names.
    const size_t at = line.find("server certificate for");
    const std::vector<std::string> names
        = at == std::string::npos ? std::vector<std::string> {} : QuotedTexts(line.substr(at));
    // With fewer than two names the caller falls through to its general TLS wording.
    if (names.size() < 2)
        return std::nullopt;
    return "сертификат сервера выдан на имя " + names.front() + ", а сервер задан как " + names.back()
        + " (администратору: задать сервер по имени из сертификата или выдать сертификат на это имя)";
}

pg_conn* Connect(const std::string& conninfo, const std::string* password)
{
    // The connection string (or a service name in it) as the base; the
    // environment fills what it leaves out, as for psql.
    std::vector<const char*> keys { "connect_timeout", "application_name" };
    // The connect timeout is ten seconds.
    std::vector<const char*> values { "10", "zor-tool" };
    if (!conninfo.empty()) {
        // The whole string is passed as dbname, and the last argument of PQconnectdbParams (1)
        // makes libpq expand it into its keywords. With no string, libpq takes everything from its
        // environment.
        keys.push_back("dbname");
        values.push_back(conninfo.c_str());
    }
    if (password) {
        keys.push_back("password");
        values.push_back(password->c_str());
    }
    // PQconnectdbParams reads both arrays up to a null keyword. The value pointers point into
    // conninfo and the password, which outlive the call.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    return PQconnectdbParams(keys.data(), values.data(), 1);
}

} // namespace

Server::Server(const std::string& conninfo, const AskPassword& ask)
{
    // The first attempt carries no password, so libpq uses ~/.pgpass if it has one. The technician
    // is asked only when the server wants a password and ask is set.
    conn_ = Connect(conninfo, nullptr);
    if (conn_ && PQstatus(conn_) != CONNECTION_OK && PQconnectionNeedsPassword(conn_) && ask) {
        const std::string role = PQuser(conn_) ? PQuser(conn_) : "";
        // When the technician declines, the failed connection stays and is reported as needing a
        // password.
        if (const std::optional<std::string> password = ask(role)) {
            PQfinish(conn_);
            // The password is used only for this call and is not kept in the object.
            conn_ = Connect(conninfo, &*password);
        }
    }
    if (!Connected())
        NoteConnectFailure();
    else
        // The server's notices ("already exists, skipping") are not the
        // technician's business.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
}

Server::~Server()
{
    PQfinish(conn_);
}

bool Server::Connected() const
{
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

std::string Server::Role() const
{
    return conn_ && PQuser(conn_) ? PQuser(conn_) : "";
}

std::string Server::Where() const
{
    if (!conn_)
        return {};
    const char* host = PQhost(conn_);
    // A host starting with '/' is a Unix socket directory and is shown as localhost.
    const std::string h = host && host[0] != '/' ? host : "localhost";
    return h + ":" + (PQport(conn_) ? PQport(conn_) : "") + "/" + (PQdb(conn_) ? PQdb(conn_) : "");
}

void Server::NoteConnectFailure()
{
    if (!conn_) {
        reason_ = "нет памяти для соединения";
        return;
    }
    const char* m = PQerrorMessage(conn_);
    const std::string role = Role();
    // The order of the tests matters. The certificate-name case must come before the general
    // "certificate"/"SSL" test that would also match it, and "SSL support is not compiled in" must
    // also precede that test.
    if (PQconnectionNeedsPassword(conn_))
        reason_ = "нужен пароль роли " + role + " (в " + PasswordFileShown() + " или по запросу программы)";
    else if (Holds(m, "password authentication failed") || Holds(m, "authentication failed"))
        reason_ = "неверный пароль роли " + role;
    else if (const std::optional<std::string> names = CertificateNames(m))
        reason_ = "защищённое соединение (TLS) не установлено: " + *names;
    else if (Holds(m, "SSL support is not compiled in"))
        // The Windows build's libpq has no OpenSSL: sslmode=require and
        // verify-* cannot be met there.
        reason_ = "защищённое соединение (TLS) эта сборка программы не поддерживает, а подключение к серверу его "
                  "требует (sslmode): пусть администратор разрешит подключение без TLS, или подключайтесь из "
                  "программы для Linux";
    else if (Holds(m, "certificate") || Holds(m, "SSL") || Holds(m, "TLS"))
        reason_ = "защищённое соединение (TLS) не установлено, сертификат сервера не подтверждён: " + FirstLine(m);
    else if (Holds(m, "does not exist") && Holds(m, "database"))
        reason_ = "на сервере нет базы " + std::string(PQdb(conn_) ? PQdb(conn_) : "");
    else if (Holds(m, "does not exist") && Holds(m, "role"))
        reason_ = "на сервере нет роли " + role;
    else if (Holds(m, "pg_hba.conf"))
        reason_ = "сервер не принимает роль " + role + " с этого компьютера (pg_hba.conf)";
    else if (Holds(m, "Connection refused") || Holds(m, "could not connect") || Holds(m, "timeout expired")
        || Holds(m, "No such file or directory") || Holds(m, "could not translate host name"))
        reason_ = "сервер не отвечает (" + Where() + ")";
    else
        reason_ = FirstLine(m);
}

bool Server::NoteResult(const pg_result* r)
{
    // A null result, as when there is no connection, counts as a fatal error.
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    // Cleared on every result, so Refusal() always concerns the last statement only.
    refusal_.clear();
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        reason_.clear();
        return true;
    }
    // A lost connection reads the same whatever SQLSTATE came with it.
    if (!Connected()) {
        reason_ = "связь с сервером прервана";
        return false;
    }
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const std::string code = state ? state : "";
    const std::string message = FirstLine(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_));
    // 42501 is insufficient_privilege, 3F000 and 42P01 are a missing schema and a missing table,
    // class 08 covers connection exceptions, and 57P01 to 57P03 are server shutdowns or a server
    // not yet accepting connections.
    if (code == "42501")
        reason_ = "у роли " + Role() + " нет прав на журнал предприятия (ей нужна роль zor_technician): " + message;
    else if (code == "3F000" || code == "42P01")
        reason_ = "журнал предприятия на сервере не создан (администратору: zor-cli company init)";
    else if (code.rfind("08", 0) == 0 || code == "57P01" || code == "57P02" || code == "57P03")
        reason_ = "связь с сервером прервана";
    else
        reason_ = "сервер отказал: " + message;
    // Set in addition to reason_, as the primary message with the hint in parentheses: "msg
    // (hint)".
    if (code == kRuleRefusal) {
        const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        const char* hint = PQresultErrorField(r, PG_DIAG_MESSAGE_HINT);
        refusal_ = std::string(primary ? primary : message.c_str()) + (hint ? std::string(" (") + hint + ")" : "");
    }
    return false;
}

Result Server::Exec(const std::string& sql, const std::vector<std::optional<std::string>>& params)
{
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params)
        values.push_back(p ? p->c_str() : nullptr);
    // Null parameter types let the server infer them from the casts in the SQL, and the final 0
    // asks for results in text form.
    pg_result* r = conn_
        ? PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0)
        : nullptr;
    return Result(r);
}

bool Server::Run(const std::string& sql, const std::vector<std::optional<std::string>>& params)
{
    return static_cast<bool>(Query(sql, params));
}

Result Server::Query(const std::string& sql, const std::vector<std::optional<std::string>>& params)
{
    Result r = Exec(sql, params);
    // On failure the result is freed and a null Result is returned, so null always means failed.
    if (!NoteResult(r.get()))
        return Result();
    return r;
}

bool Server::Script(const std::string& sql)
{
    // PQexec runs several commands without parameters and returns the last command's result, or
    // the error that stopped the string.
    Result r(conn_ ? PQexec(conn_, sql.c_str()) : nullptr);
    return NoteResult(r.get());
}

void ResultFree::operator()(pg_result* r) const
{
    PQclear(r);
}

std::string Text(const Result& r, int row, int col)
{
    // A NULL field reads as empty text, the same as an empty string.
    return PQgetisnull(r.get(), row, col) ? std::string() : std::string(PQgetvalue(r.get(), row, col));
}

int Rows(const Result& r)
{
    // A failed (null) Result counts as zero rows.
    return r ? PQntuples(r.get()) : 0;
}

} // namespace zor::company
