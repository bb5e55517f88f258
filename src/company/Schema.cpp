/*
 * Reads the version recorded in zor.schema_version and brings the server up to the number of
 * schema texts built into the program. Each missing version is applied in order and recorded, all
 * inside one transaction that InitSchema opens under a table lock.
 */
#include "company/Schema.h"

#include "company/ServerSchema001.h"
#include "company/ServerSchema002.h"

#include <iterator>
#include <string_view>

namespace zor::company {

namespace {

// The schema's versions, in order: each file the package ships under
// sql/company, applied once.
constexpr std::string_view kVersions[] { kServerSchema001, kServerSchema002 };

} // namespace

int KnownVersion()
{
    // The versions count from 1, and version v is kVersions[v - 1], so the newest version is the
    // array's length.
    return static_cast<int>(std::size(kVersions));
}

int ServerVersion(Server& server)
{
    // to_regclass gives NULL for a table that does not exist, so "t" means the table is there. A
    // failed query gives -1 with the reason left in the server.
    Result exists = server.Query("SELECT to_regclass('zor.schema_version') IS NOT NULL");
    if (!exists)
        return -1;
    if (Text(exists, 0, 0) != "t")
        return 0;
    Result v = server.Query("SELECT COALESCE(MAX(version), 0) FROM zor.schema_version");
    // COALESCE makes an existing but empty table read as version 0.
    return v ? std::stoi(Text(v, 0, 0)) : -1;
}

bool InitSchema(Server& server, std::string& told)
{
    // One transaction for every version it takes: a server stopped half-way
    // keeps the schema it had. The lock keeps two administrators apart.
    if (!server.Script("BEGIN; CREATE SCHEMA IF NOT EXISTS zor; "
                       "CREATE TABLE IF NOT EXISTS zor.schema_version (version integer PRIMARY KEY, "
                       "applied timestamptz NOT NULL DEFAULT now()); "
                       "LOCK TABLE zor.schema_version IN EXCLUSIVE MODE")) {
        told = server.Reason();
        server.Script("ROLLBACK");
        return false;
    }
    // Read only after the lock is held, so an upgrade that another administrator has committed is
    // seen and not applied twice.
    const int from = ServerVersion(server);
    if (from < 0 || from > KnownVersion()) {
        const std::string why = from < 0 ? server.Reason()
                                         : "схема журнала на сервере (версия " + std::to_string(from)
                + ") новее этой программы (версия " + std::to_string(KnownVersion()) + ")";
        server.Script("ROLLBACK");
        told = why;
        return false;
    }
    // Starting from version 1 with KnownVersion() 2, only kVersions[1] runs and only version 2 is
    // inserted. When from equals KnownVersion(), the loop does nothing and the empty transaction
    // is committed.
    for (int v = from + 1; v <= KnownVersion(); ++v) {
        if (!server.Script(std::string(kVersions[v - 1]))
            || !server.Run("INSERT INTO zor.schema_version (version) VALUES ($1)", { std::to_string(v) })) {
            told = server.Reason();
            server.Script("ROLLBACK");
            return false;
        }
    }
    if (!server.Script("COMMIT")) {
        told = server.Reason();
        return false;
    }
    // The words depend on where the server started: already current, created from nothing, or
    // upgraded from an older version.
    told = from == KnownVersion() ? "схема журнала предприятия уже версии " + std::to_string(from)
        : from == 0               ? "схема журнала предприятия создана (версия " + std::to_string(KnownVersion()) + ")"
                                  : "схема журнала предприятия обновлена с версии " + std::to_string(from) + " до "
            + std::to_string(KnownVersion());
    return true;
}

} // namespace zor::company
