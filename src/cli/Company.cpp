// zor-cli company: the company's journal on its PostgreSQL server. init
// creates or upgrades the server's schema (the administrator's role runs
// it), status tells where the server is and what waits to be sent, sync
// sends it and takes the company's records back. journal --company lists
// the company's records from the server.

#include "cli/Commands.h"

#include "cli/ExitCode.h"
#include "company/Schema.h"
#include "company/ServerRecords.h"
#include "company/Sync.h"
#include "journal/JournalStore.h"
#include "runtime/Utf8Path.h"

#include <filesystem>

namespace zor::cli {

namespace {

// The connection: the one given, else the one the tool keeps with the
// journal, else (empty) libpq's environment.
std::string Conninfo(const Options& options, const journal::JournalStore* store)
{
    if (options.server)
        return *options.server;
    return store ? store->CompanyValue("conninfo") : std::string();
}

int Refused(std::ostream& err, const std::string& reason)
{
    err << "zor-cli: журнал предприятия: " << reason << '\n';
    return kServer;
}

int Status(company::Server& server, journal::JournalStore* store, Output& out)
{
    const journal::JournalStore::SyncCounts counts = store ? store->Counts() : journal::JournalStore::SyncCounts {};
    const int version = server.Connected() ? company::ServerVersion(server) : -1;
    Record r { { "server", server.Connected() ? nlohmann::json(server.Where()) : nlohmann::json() },
        { "role", server.Connected() ? nlohmann::json(server.Role()) : nlohmann::json() },
        { "schema", version >= 0 ? nlohmann::json(version) : nlohmann::json() }, { "unsent", counts.unsent },
        { "sent", counts.sent }, { "changed_after_sent", counts.changed.size() }, { "refused", counts.refused },
        { "state", server.Connected() ? "доступен" : "недоступен: " + server.Reason() } };
    out.Add(r);
    return server.Connected() ? kDone : kServer;
}

} // namespace

std::optional<std::vector<journal::JournalRecord>> CompanyRecords(
    const Options& options, Platform& platform, std::ostream& err, int& status)
{
    const std::string path = options.journalPath.value_or(platform.journalPath);
    std::unique_ptr<journal::JournalStore> store;
    if (std::filesystem::exists(Utf8Path(path)))
        store = journal::JournalStore::Open(path, platform.clock).store;
    company::Server server(Conninfo(options, store.get()), platform.askPassword);
    std::optional<std::vector<journal::JournalRecord>> records;
    if (server.Connected())
        records = company::CompanyRecords(server, options.serial);
    if (!records)
        status = Refused(err, server.Reason());
    return records;
}

int RunCompany(const Options& options, Platform& platform, Output& out, std::ostream& err)
{
    const std::string path = options.journalPath.value_or(platform.journalPath);
    // init needs no journal here; status and sync read the one there is
    // (sync makes none).
    std::unique_ptr<journal::JournalStore> store;
    if (std::filesystem::exists(Utf8Path(path))) {
        journal::JournalStore::Opened opened = journal::JournalStore::Open(path, platform.clock);
        if (!opened.message.empty())
            err << "zor-cli: " << opened.message << '\n';
        store = std::move(opened.store);
    }
    if (options.file == "sync" && !store) {
        err << "zor-cli: no journal at " << path << '\n';
        return kFailed;
    }
    company::Server server(Conninfo(options, store.get()), platform.askPassword);
    if (options.file == "status")
        return Status(server, store.get(), out);
    if (!server.Connected())
        return Refused(err, server.Reason());
    if (options.file == "init") {
        std::string told;
        if (!company::InitSchema(server, told))
            return Refused(err, told);
        err << "zor-cli: " << told << '\n';
        return kDone;
    }
    // What comes back, as set with the journal (as the window takes it).
    company::SyncOptions scope;
    company::SetScope(*store, scope);
    const company::SyncReport report = company::Exchange(server, *store, scope);
    const journal::JournalStore::SyncCounts counts = store->Counts();
    out.Add({ { "sent", report.sent }, { "received", report.received }, { "unsent", counts.unsent },
        { "changed_after_sent", counts.changed.size() }, { "refused", counts.refused },
        { "state", company::StatusWord(report, counts.unsent, counts.refused) } });
    return report.ok ? kDone : Refused(err, report.reason);
}

} // namespace zor::cli
