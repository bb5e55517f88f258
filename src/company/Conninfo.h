#pragma once
// The connection the window sets, field by field, as a libpq connection
// string and back. A password is never one of the fields.

#include <string>

namespace zor::company {

struct ConnFields {
    std::string host;
    std::string port;
    std::string dbname;
    std::string user;
    // libpq's sslmode: "prefer" (TLS where the server offers it),
    // "require", "verify-full" (the certificate checked against the name).
    std::string sslmode = "prefer";
    // A service of pg_service.conf, in place of the fields above.
    std::string service;
};

std::string Compose(const ConnFields& fields);
// The fields of a connection string; those it does not name are empty.
ConnFields Parse(const std::string& conninfo);

} // namespace zor::company
