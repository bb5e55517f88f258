#pragma once
// The company's journal on the server: its schema created or brought up to
// date by the company's administrator, and the version a server has.

#include "company/Server.h"

#include <string>

namespace zor::company {

// The newest version of the server's schema this program knows.
int KnownVersion();
// The version the server's schema has: 0 when it has none yet, -1 when
// it cannot be read (server.Reason() says why).
int ServerVersion(Server& server);
// Creates the schema or upgrades it to KnownVersion(), each version in the
// transaction of the one statement that records it; the role zor_technician
// is created with it. told says what was done, or why the server refused
// (a role that may not create it, a newer schema than this program knows).
bool InitSchema(Server& server, std::string& told);

} // namespace zor::company
