/*
 * Converts a ConnFields into a libpq keyword=value connection string and back. Compose writes each
 * non-empty field in libpq quoting, and Parse reads a string back through libpq's own parser.
 */
#include "company/Conninfo.h"

#include <libpq-fe.h>

#include <utility>

namespace zor::company {

namespace {

// A value quoted as libpq reads it: 'it''s' is written 'it\'s'.
std::string Quoted(const std::string& v)
{
    std::string out = "'";
    for (char c : v) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

} // namespace

std::string Compose(const ConnFields& f)
{
    std::string out;
    // Fields go in the order service, host, port, dbname, user, each separated by one space, and
    // an empty field is left out.
    for (const auto& [key, value] : { std::pair<const char*, const std::string*> { "service", &f.service },
             { "host", &f.host }, { "port", &f.port }, { "dbname", &f.dbname }, { "user", &f.user } })
        if (!value->empty())
            out += (out.empty() ? "" : " ") + std::string(key) + "=" + Quoted(*value);
    // sslmode is written only beside another field and only when it is not "prefer". For example,
    // host "db" with sslmode "require" gives host='db' sslmode='require', while all fields empty
    // gives an empty string.
    if (!out.empty() && !f.sslmode.empty() && f.sslmode != "prefer")
        out += " sslmode=" + Quoted(f.sslmode);
    return out;
}

ConnFields Parse(const std::string& conninfo)
{
    ConnFields f;
    // Cleared so that a string naming no sslmode shows up as empty here, then becomes "prefer"
    // after the loop.
    f.sslmode.clear();
    char* error = nullptr;
    // A string libpq cannot parse gives null options, so the loop does nothing and every field
    // stays empty except sslmode "prefer". The error text is freed unread.
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    PQfreemem(error);
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        if (!o->val)
            continue;
        const std::string key = o->keyword;
        for (auto [name, field] : { std::pair<const char*, std::string*> { "host", &f.host }, { "port", &f.port },
                 { "dbname", &f.dbname }, { "user", &f.user }, { "sslmode", &f.sslmode }, { "service", &f.service } })
            if (key == name)
                *field = o->val;
    }
    PQconninfoFree(options);
    if (f.sslmode.empty())
        f.sslmode = "prefer";
    return f;
}

} // namespace zor::company
