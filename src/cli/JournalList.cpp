// zor-cli journal: the service journal's records, oldest first, those of
// one serial number, site or technician and from one day on when asked (as
// the "Журнал" window's filter finds them); CSV as the window exports it.

#include "cli/Commands.h"

#include "cli/ExitCode.h"
#include "journal/JournalCsv.h"
#include "journal/JournalStore.h"
#include "runtime/Utf8Path.h"

#include <cstdio>
#include <filesystem>

namespace zor::cli {

namespace {

nlohmann::json Details(const journal::JournalRecord& r)
{
    nlohmann::json list = nlohmann::json::array();
    for (const journal::Detail& d : r.details)
        list.push_back({ { "label", d.label }, { "text", d.text } });
    return list;
}

nlohmann::json Values(const journal::JournalRecord& r)
{
    nlohmann::json list = nlohmann::json::array();
    for (const journal::Reading& v : r.readings) {
        list.push_back({ { "name", v.name }, { "found", v.found }, { "target", v.target }, { "left", v.left },
            { "changed", journal::MarkedChanged(r, v) } });
    }
    return list;
}

Record JournalRecordFields(const journal::JournalRecord& r, bool whole)
{
    // The text says a correction is one, as the window does; JSON names the
    // record it corrects below.
    const std::string operation = whole || r.corrects.empty() ? r.operation : r.operation + " (исправление записи)";
    Record record { { "id", r.id }, { "time", r.when }, { "technician", r.technician }, { "site", r.site },
        { "model", r.model }, { "serial", journal::SerialText(r.serial) }, { "address", r.address },
        { "operation", operation }, { "outcome", journal::OutcomeText(r) }, { "result", journal::ResultText(r) } };
    if (!r.sender.empty()) {
        // The company's records: whose, and when the server took it, in
        // place of this laptop's id.
        record.front() = { "uid", r.uid };
        record.insert(record.begin() + 3, { "sender", r.sender });
    }
    if (!whole)
        return record;
    record.insert(record.begin() + 2, { "unix_time", r.unixTime });
    if (!r.sender.empty())
        record.push_back({ "received_utc", r.received });
    // A correction names the record it corrects by that record's uid, which
    // the laptop's own records give here too.
    else if (!r.uid.empty())
        record.insert(record.begin() + 1, { "uid", r.uid });
    if (!r.corrects.empty())
        record.push_back({ "corrects", r.corrects });
    for (auto field : Record { { "firmware", r.firmware }, { "gas", r.gas }, { "unit", r.unit }, { "range", r.range },
             { "kind", r.kind }, { "stopped_at", r.stoppedAt }, { "confirmed", r.confirmed }, { "details", Details(r) },
             { "values", Values(r) } })
        record.push_back(std::move(field));
    return record;
}

// "2026-12-11" from either way a day is written, or nothing.
std::optional<std::string> IsoDay(const std::string& text)
{
    journal::Date d;
    if (!journal::ParseDate(text, d))
        return std::nullopt;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return std::string(buf);
}

int List(const std::vector<journal::JournalRecord>& records, const Options& options, Output& out)
{
    if (options.format == Format::Csv) {
        // The file the "Журнал" window exports, byte for byte.
        out.Raw(journal::JournalCsv(records));
        return kDone;
    }
    for (const journal::JournalRecord& r : records)
        out.Add(JournalRecordFields(r, options.format == Format::Json));
    return kDone;
}

} // namespace

int RunJournal(const Options& options, Platform& platform, Output& out, std::ostream& err)
{
    std::optional<std::string> since;
    if (options.since && !(since = IsoDay(*options.since))) {
        err << "zor-cli: --since: нужен день в виде ГГГГ-ММ-ДД или ДД.ММ.ГГГГ, а не «" << *options.since << "»\n";
        return kUsage;
    }
    journal::Filter filter;
    filter.serial = options.serial;
    filter.site = options.site.value_or("");
    filter.technician = options.technician.value_or("");
    std::vector<journal::JournalRecord> records;
    if (options.company) {
        int status = kDone;
        std::optional<std::vector<journal::JournalRecord>> all = CompanyRecords(options, platform, err, status);
        if (!all)
            return status;
        for (journal::JournalRecord& r : *all)
            if ((!since || r.when.substr(0, 10) >= *since) && journal::Matches(filter, r))
                records.push_back(std::move(r));
        return List(records, options, out);
    }
    const std::string path = options.journalPath.value_or(platform.journalPath);
    // Listing never makes a journal where there is none.
    if (!std::filesystem::exists(Utf8Path(path))) {
        err << "zor-cli: журнала нет: " << path << '\n';
        return kFailed;
    }
    journal::JournalStore::Opened opened = journal::JournalStore::Open(path, platform.clock);
    if (!opened.message.empty())
        err << "zor-cli: " << opened.message << '\n';
    if (!opened.store)
        return kFailed;
    std::vector<int64_t> ids = opened.store->Find(filter);
    for (auto id = ids.rbegin(); id != ids.rend(); ++id)
        if (std::optional<journal::JournalRecord> r = opened.store->Get(*id))
            // The day the record names is the technician's local day.
            if (!since || r->when.substr(0, 10) >= *since)
                records.push_back(std::move(*r));
    return List(records, options, out);
}

} // namespace zor::cli
